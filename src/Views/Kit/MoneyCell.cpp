/*
 * Shows a money or download figure as one short text, or a spinner while it is being computed.
 * RevenueCell and DownloadsCell each turn a summary and a loading flag into a MoneyCellContent
 * through their static contentFor, then hand it to the base class. The base derives font, colour,
 * size and spinner visibility from that content alone, so any change has to go through setContent.
 */
#include "Views/Kit/MoneyCell.h"

#include "Views/Kit/Format.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

const QString dash = QStringLiteral("—");

} // namespace

MoneyCell::MoneyCell(QWidget *parent) : QWidget(parent), m_spinner(new MiniSpinner(this))
{
    // Matches the default content, which has no spinner. An explicitly hidden child also stays
    // hidden when its parent is shown.
    m_spinner->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont MoneyCell::cellFont() const
{
    if (m_content.style == MoneyCellContent::Style::good)
        return Typography::systemFont(12, QFont::DemiBold);
    if (m_content.style == MoneyCellContent::Style::secondary)
        return Typography::systemFont(12, QFont::Medium);
    return Typography::systemFont(12);
}

void MoneyCell::setContent(MoneyCellContent content)
{
    m_content = std::move(content);
    // Showing or hiding the child also starts or stops its timer, through its own show and hide
    // events.
    m_spinner->setVisible(m_content.spinner);
    // The preferred width depends on the content, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void MoneyCell::setTurning(bool turning)
{
    m_spinner->setTurning(turning);
}

QSize MoneyCell::sizeHint() const
{
    // In this state the text is not drawn, so the spinner alone sets the width.
    if (m_content.spinner)
        return QSize(m_spinner->width(), 16);
    return QSize(qCeil(Typography::textWidth(cellFont(), m_content.text, true)) + 1, 16);
}

void MoneyCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres the spinner vertically again whenever the cell's size changes.
    m_spinner->move(0, (height() - m_spinner->height()) / 2);
}

void MoneyCell::paintEvent(QPaintEvent *)
{
    // The spinner is a child widget and paints itself.
    if (m_content.spinner)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    p.setFont(cellFont());
    switch (m_content.style) {
    case MoneyCellContent::Style::good: p.setPen(Palette::text(PaletteRole::good, pal)); break;
    case MoneyCellContent::Style::secondary: p.setPen(Palette::secondary(pal)); break;
    case MoneyCellContent::Style::tertiary: p.setPen(Palette::tertiary(pal)); break;
    }
    Typography::drawText(p, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_content.text,
                         m_content.style != MoneyCellContent::Style::tertiary);
}

RevenueCell::RevenueCell(std::optional<MonetizationFigures> summary, bool isComputing, QWidget *parent)
    : MoneyCell(parent)
{
    setState(summary, isComputing);
}

void RevenueCell::setState(std::optional<MonetizationFigures> summary, bool isComputing)
{
    setContent(contentFor(summary, isComputing));
}

MoneyCellContent RevenueCell::contentFor(const std::optional<MonetizationFigures> &summary, bool isComputing)
{
    using Style = MoneyCellContent::Style;
    // A summary takes precedence over the loading flag. An estimate is shown with a leading "~";
    // without one, a term that has apps shows a zero amount and a term without apps shows a dash.
    if (summary) {
        if (summary->estimatedMonthlyRevenue)
            return {false, QStringLiteral("~") + formatMoney(*summary->estimatedMonthlyRevenue, summary->currency),
                    Style::good, true};
        // A loaded read without an estimate is an answer, whatever the loading flag says.
        return {false, summary->hasApps ? formatMoney(0, summary->currency) : dash, Style::tertiary, false};
    }
    if (isComputing)
        return {true, {}, Style::tertiary, false};
    return {false, dash, Style::tertiary, false};
}

DownloadsCell::DownloadsCell(std::optional<MonetizationFigures> summary, bool isComputing, QWidget *parent)
    : MoneyCell(parent)
{
    setState(summary, isComputing);
}

void DownloadsCell::setState(std::optional<MonetizationFigures> summary, bool isComputing)
{
    setContent(contentFor(summary, isComputing));
}

MoneyCellContent DownloadsCell::contentFor(const std::optional<MonetizationFigures> &summary, bool isComputing)
{
    using Style = MoneyCellContent::Style;
    // Unlike in RevenueCell, a summary without an estimate does not settle the matter: it falls
    // through to the loading flag, so the cell shows the spinner while computing and the dash
    // afterwards.
    if (summary && summary->estimatedDailyDownloads)
        return {false, QStringLiteral("~") + formatCompactCount(*summary->estimatedDailyDownloads), Style::secondary,
                false};
    if (isComputing)
        return {true, {}, Style::tertiary, false};
    return {false, dash, Style::tertiary, false};
}

} // namespace Velmora::Views
