/*
 * Builds a dialog that shows a given list of apps under a title, an explanation and a close
 * button. The constructor takes over the entries and gives the list one row id per entry, which is
 * the entry's index. The list gets its rows from a factory and has them filled by a binder, which
 * looks the index up in the sheet's entries and hands the entry to the row. One row widget serves
 * different entries in turn, so filling it has to replace whatever the previous entry left.
 */
#include "Views/Rankings/AppRosterSheet.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QHBoxLayout>
#include <QHashFunctions>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// One numbered app of the roster; the list hands it another entry as it scrolls.
class RosterRow final : public QWidget
{
public:
    explicit RosterRow(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(10);
        m_number = new TextCell(QString(), Typography::systemFont(11, QFont::DemiBold), PaletteRole::secondary, this);
        m_number->setTabular(true);
        m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_number->setFixedWidth(26);
        row->addWidget(m_number);
        // A layout of its own keeps the icon's place between number and texts, so a replacement
        // icon can simply be appended to it.
        m_iconSlot = new QHBoxLayout;
        m_iconSlot->setContentsMargins(0, 0, 0, 0);
        row->addLayout(m_iconSlot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_name = new TextCell(QString(), Typography::systemFont(12.5, QFont::Medium), PaletteRole::primary, this);
        m_detail = new TextCell(QString(), Typography::systemFont(10.5), PaletteRole::secondary, this);
        // The stretches above and below centre the lines vertically, also when the detail is
        // hidden and the name stands alone.
        texts->addStretch();
        texts->addWidget(m_name);
        texts->addWidget(m_detail);
        texts->addStretch();
        row->addLayout(texts, 1);
        m_trailing = new TextCell(QString(), Typography::systemFont(10.5), PaletteRole::secondary, this);
        m_trailing->setTabular(true);
        row->addWidget(m_trailing);
    }

    // Places count from 0 but are shown from 1, so place 0 reads "1". Visibility is set in both
    // directions because an earlier entry may have hidden a label that this one needs.
    void showEntry(int place, const RosterEntry &entry)
    {
        m_number->setText(QString::number(place + 1));
        m_name->setText(entry.name);
        m_detail->setText(entry.detail);
        m_detail->setVisible(!entry.detail.isEmpty());
        m_trailing->setText(entry.trailing);
        m_trailing->setVisible(!entry.trailing.isEmpty());
        // The icon takes its URL and name when it is built, so a change of either calls for a new
        // one, while the same pair keeps the existing icon. On the first call m_icon is null and
        // the delete does nothing.
        if (!m_icon || m_icon->url() != entry.iconURL || m_iconName != entry.name) {
            delete m_icon;
            m_icon = new AppIconView(entry.iconURL, 26, 7, entry.name, this);
            m_iconName = entry.name;
            m_iconSlot->addWidget(m_icon);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
    }

private:
    TextCell *m_number = nullptr;
    QHBoxLayout *m_iconSlot = nullptr;
    AppIconView *m_icon = nullptr;
    QString m_iconName;
    TextCell *m_name = nullptr;
    TextCell *m_detail = nullptr;
    TextCell *m_trailing = nullptr;
};

} // namespace

// Hashes the same five fields that the defaulted operator== compares, so equal entries hash alike.
size_t qHash(const RosterEntry &entry, size_t seed)
{
    return qHashMulti(seed, entry.id, entry.name, entry.detail, entry.iconURL, entry.trailing);
}

AppRosterSheet::AppRosterSheet(const QString &title, const QString &subtitle, QList<RosterEntry> apps, QWidget *parent)
    : QDialog(parent), m_apps(std::move(apps))
{
    QVBoxLayout *layout = researchSheetColumn(this, title, sheetWidth, sheetHeight);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(title, 15, QFont::Bold, PaletteRole::primary, header));
    auto *explanation = new ThemedLabel(subtitle, 11, QFont::Normal, PaletteRole::secondary, header);
    explanation->setWordWrap(true);
    titles->addWidget(explanation);
    headerRow->addLayout(titles, 1);
    m_close = sheetCloseButton(header);
    // Escape closes the sheet through the dialog's own key, as the button does.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    layout->addWidget(header);
    layout->addWidget(new HairlineDivider(this));

    m_list = new LazyRowList(rowHeight, this);
    m_list->setAccessibleName(tr("Apps"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setFactory([](QWidget *parent) -> QWidget * { return new RosterRow(parent); });
    // The cast relies on the factory above making nothing but RosterRow. An id outside the entries
    // leaves the row as it was.
    m_list->setBinder([this](QWidget *row, LazyRowList::RowId id) {
        const int place = int(id);
        if (place >= 0 && place < m_apps.size())
            static_cast<RosterRow *>(row)->showEntry(place, m_apps.at(place));
    });
    // Rows are told apart by place, so equal entries still give a row each.
    QList<LazyRowList::RowId> ids;
    for (qsizetype place = 0; place < m_apps.size(); ++place)
        ids.append(place);
    m_list->setRowIds(ids);
    layout->addWidget(m_list, 1);
}

} // namespace Velmora::Views
