#include "Views/Settings/SettingsForm.h"

#include "Views/Kit/Palette.h"
#include "Views/Settings/SettingsLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

constexpr qreal cardRadius = 8;
constexpr int rowSpacing = 1;

// The card behind a section's rows, with a hairline between each two visible rows.
class SectionCard final : public QWidget
{
public:
    explicit SectionCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
        painter.fillPath(path, Palette::withOpacity(Palette::primary(pal), 0.03));
        painter.setPen(QPen(Palette::subtleFill(pal), 1));
        painter.drawPath(path);
        bool first = true;
        const auto *column = layout();
        for (int at = 0; column && at < column->count(); ++at) {
            const QWidget *row = column->itemAt(at)->widget();
            if (!row || row->isHidden())
                continue;
            if (!first) {
                const qreal y = row->geometry().top() - 0.5;
                painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
            }
            first = false;
        }
    }
};

} // namespace

SettingsSection::SettingsSection(const QString &header, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = new SettingsLabel(header, 13, QFont::DemiBold, PaletteRole::primary, this);
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);
    m_card = new SectionCard(this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(rowSpacing);
    column->addWidget(m_card);
    m_footer = new SettingsLabel(QString(), 10, QFont::Normal, PaletteRole::secondary, this);
    m_footer->setWordWrap(true);
    m_footer->hide();
    column->addWidget(m_footer);
}

QWidget *SettingsSection::addRow(QWidget *row)
{
    auto *holder = new QWidget(m_card);
    auto *padding = new QHBoxLayout(holder);
    padding->setContentsMargins(12, 8, 12, 8);
    padding->addWidget(row);
    m_rows->addWidget(holder);
    return holder;
}

QWidget *SettingsSection::addLabeledRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget(m_card);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *title = new SettingsLabel(label, 13, QFont::Normal, PaletteRole::primary, row);
    title->setBuddy(control);
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(control);
    return addRow(row);
}

void SettingsSection::setHeader(const QString &header)
{
    m_header->setSourceText(header);
    m_header->setVisible(!header.isEmpty());
}

void SettingsSection::setFooter(const QString &footer)
{
    m_footer->setSourceText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus); // Tab goes through the controls, which scroll into view
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(this);
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(20, 16, 20, 20);
    m_sections->setSpacing(18);
    m_sections->addStretch(1);
    setWidget(m_content);
    // The form lies on the window's own background.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

SettingsSection *SettingsForm::addSection(const QString &header)
{
    auto *section = new SettingsSection(header, m_content);
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}

} // namespace Velmora::Views
