/*
 * Assembles the dialog that lists the apps ranking for one term, with a header above the scrolling
 * list and a footer of two buttons below. followStorefront reads the store's selected country and
 * hands it to both the chip and the list, once at construction and again at each country change.
 * The track button schedules its own work and then calls back to close the sheet. The workspace is
 * held by reference, so it must outlive the sheet.
 */
#include "Views/Rankings/TermRankingSheet.h"

#include "Model/Country.h"
#include "Store/AppStore.h"
#include "Store/KeywordClipboard.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

// The storefront the list reads: its flag and code on a quaternary capsule.
class TermStorefrontChip final : public QWidget
{
public:
    explicit TermStorefrontChip(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

    void setCode(const QString &code)
    {
        m_flag = Model::Country::flag(code);
        // Upper case is for display only; followStorefront gives the list the code as the store
        // has it.
        m_code = code.toUpper();
        // A new flag or code can change the chip's width, so the layout is told as well as the
        // painter.
        updateGeometry();
        update();
    }
    QString flag() const { return m_flag; }
    QString code() const { return m_code; }

    QSize sizeHint() const override
    {
        // The 9-point ends and 5-point gap must match the offsets in paintEvent. A flag 15 wide
        // and a code 17 wide give 9 + 15 + 5 + 17 + 9 = 55.
        const qreal width = 9 + flagWidth() + 5 + Typography::textWidth(codeFont(), m_code) + 9;
        return QSize(int(std::ceil(width)), int(std::ceil(QFontMetricsF(codeFont()).height())) + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
        p.fillPath(capsule, Palette::quaternary(palette()));
        p.setPen(Palette::secondary(palette()));
        p.setFont(Typography::emojiFont(12));
        p.drawText(QRectF(9, 0, flagWidth(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_flag);
        p.setFont(codeFont());
        // The rectangle runs past the right edge, which does no harm because the text is
        // left-aligned and sizeHint made room for it.
        Typography::drawText(p, QRectF(9 + flagWidth() + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_code);
    }

private:
    static QFont codeFont() { return Typography::systemFont(12, QFont::DemiBold); }
    // Measured with the same emoji font that paintEvent draws with, or the code would start in the
    // wrong place.
    qreal flagWidth() const { return QFontMetricsF(Typography::emojiFont(12)).horizontalAdvance(m_flag); }

    QString m_flag;
    QString m_code;
};

namespace {

// The header's chart symbol on a tinted rounded square.
class ChartTile final : public QWidget
{
public:
    explicit ChartTile(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(tile, Palette::withOpacity(Palette::attention(), 0.12));
        // The icon set has no chart on a page turned sideways; its chart on a page is the nearest.
        const QString chart = QStringLiteral("chart.bar.doc.horizontal");
        Symbols::draw(p, QRectF(rect()), Symbols::iconFile(chart).isEmpty() ? QStringLiteral("file.bar.graph") : chart, 17,
                      Palette::attention());
    }
};

// The footer's band, a faint tint standing in for the bar material.
class FooterBand final : public QWidget
{
public:
    explicit FooterBand(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.03));
    }
};

} // namespace

TermRankingSheet::TermRankingSheet(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                                   const QString &term, Model::TrackedApp *app, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_term(term)
{
    // The parts are added from top to bottom. The header has to be built and the list created
    // before followStorefront runs at the end, since it uses m_chip and m_list without checking
    // them.
    QVBoxLayout *layout = researchSheetColumn(this, term, sheetWidth, sheetHeight);
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Apps ranking for this term"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which suits a list that has no horizontal scroll
    // bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    // The clipboard is moved into the list here, so the parameter must not be used after this
    // line.
    m_list = new RankedAppsList(workspace, std::move(clipboard), term, workspace.store.selectedCountry().code, app, content);
    column->addWidget(m_list);
    // The stretch takes up spare height, so a short list stays at the top.
    column->addStretch();
    scroll->setWidget(content);
    // The stretch factor gives the scroll area the height that the header and footer leave over.
    layout->addWidget(scroll, 1);

    layout->addWidget(new HairlineDivider(this));
    layout->addWidget(buildFooter(app));

    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &TermRankingSheet::followStorefront);
    // The signal reports later changes only, so the first call is made by hand to fill the chip.
    followStorefront();
}

QWidget *TermRankingSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new ChartTile(header), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new TextCell(m_term, Typography::systemFont(16, QFont::Bold), PaletteRole::primary, header));
    titles->addWidget(new TextCell(tr("Apps ranking for this term right now."), Typography::systemFont(12),
                                   PaletteRole::secondary, header));
    row->addLayout(titles, 1);
    m_chip = new TermStorefrontChip(header);
    row->addWidget(m_chip, 0, Qt::AlignTop);
    return header;
}

QWidget *TermRankingSheet::buildFooter(Model::TrackedApp *app)
{
    auto *footer = new FooterBand(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    row->addStretch();
    m_done = new SheetButton(tr("Done"), SheetButton::Look::bordered, PaletteRole::accent, footer);
    // In a dialog an auto-default button takes over Return while it has focus; turning that off
    // leaves Return with the track button, which makes itself the default.
    m_done->setAutoDefault(false);
    // Done ends the dialog as rejected and tracking ends it as accepted, so the result tells the
    // caller which one happened.
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_done);
    m_track = new TrackTermButton(m_workspace.store, m_term, app, TrackTermButton::Style::prominent, footer);
    m_track->setHovering(true);
    // The sheet closes at the click; the term is added just after, without it.
    m_track->setOnTrack([self = QPointer<TermRankingSheet>(this)] {
        // The addition is already queued on the store when this runs, so closing the sheet does
        // not cancel it. The guarded pointer covers a sheet that is already gone.
        if (self)
            self->accept();
    });
    row->addWidget(m_track);
    return footer;
}

// One reading of the country serves both widgets, so the chip names the storefront the list is
// asked for. The track button is left out because it listens to the same signal itself.
void TermRankingSheet::followStorefront()
{
    const QString code = m_workspace.store.selectedCountry().code;
    m_chip->setCode(code);
    m_list->setSubject(m_term, code);
}

QString TermRankingSheet::storefrontFlag() const
{
    return m_chip->flag();
}

QString TermRankingSheet::storefrontCode() const
{
    return m_chip->code();
}

} // namespace Velmora::Views
