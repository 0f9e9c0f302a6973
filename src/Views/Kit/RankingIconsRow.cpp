/*
 * Lays out icons as child widgets from the left and paints a "+N" pill after the last visible one.
 * widthFor() gives the width of a row with a given number of icons, pill included; fitWidth() uses
 * it to choose how many to show, and paintEvent() draws the pill for that number. With
 * followParentWidth() the choice is made again at each resize of the parent.
 */
#include "Views/Kit/RankingIconsRow.h"

#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 6;

QFont pillFont() { return Typography::systemFont(12, QFont::DemiBold); }

} // namespace

RankingIconsRow::RankingIconsRow(const QStringList &icons, int total, qreal iconSize, QWidget *parent)
    : QWidget(parent), m_count(icons.size()), m_shown(icons.size()), m_total(total), m_iconSize(iconSize)
{
    qreal x = 0;
    for (const QString &url : icons) {
        auto *icon = new AppIconView(url, iconSize, 6, std::nullopt, this);
        icon->move(qRound(x), 0);
        m_icons.append(icon);
        // The position is kept unrounded, so rounding errors do not add up: icons of 22.5 land at
        // 0, 29 and 57.
        x += iconSize + spacing;
    }
    setFixedSize(sizeHint());
}

void RankingIconsRow::fitWidth(qreal available)
{
    // Counting down from all the icons each time lets hidden ones return when the width grows. One
    // icon stays even where it does not fit.
    qsizetype shown = m_count;
    while (shown > 1 && widthFor(shown) > available)
        --shown;
    if (shown == m_shown)
        return;
    m_shown = shown;
    for (qsizetype index = 0; index < m_icons.size(); ++index)
        m_icons[index]->setVisible(index < shown);
    // Not sizeHint(), which is the width with every icon shown.
    setFixedSize(qCeil(widthFor(shown)), qCeil(m_iconSize));
    update();
}

std::optional<QString> RankingIconsRow::overflowText(qsizetype shown, int total)
{
    const qint64 more = qint64(total) - shown;
    if (more < 1)
        return std::nullopt;
    return QStringLiteral("+") + QString::number(more);
}

void RankingIconsRow::followParentWidth()
{
    if (QWidget *parent = parentWidget()) {
        parent->installEventFilter(this);
        // The filter only hears later resizes, so the present width is fitted here.
        fitWidth(parent->contentsRect().width());
    }
}

bool RankingIconsRow::eventFilter(QObject *watched, QEvent *event)
{
    // The parent already has its new geometry when the event arrives. The event is passed on, so
    // the parent still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitWidth(parentWidget()->contentsRect().width());
    return QWidget::eventFilter(watched, event);
}

qreal RankingIconsRow::pillWidth(qsizetype shown) const
{
    const auto text = overflowText(shown, m_total);
    return text ? Typography::textWidth(pillFont(), *text, true) + 16 : 0;
}

qreal RankingIconsRow::widthFor(qsizetype shown) const
{
    // Five icons of 20 take 5 * 20 + 4 * 6 = 124. Hiding one can add a pill, so its width is
    // counted anew for each number tried.
    qreal w = shown * m_iconSize + std::max<qsizetype>(shown - 1, 0) * spacing;
    if (const qreal pill = pillWidth(shown); pill > 0)
        w += (shown > 0 ? spacing : 0) + pill;
    return w;
}

QSize RankingIconsRow::sizeHint() const
{
    return QSize(qCeil(widthFor(m_count)), qCeil(m_iconSize));
}

void RankingIconsRow::paintEvent(QPaintEvent *)
{
    const auto text = overflowText(m_shown, m_total);
    if (!text)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The same offset as in widthFor(): after four icons of 20 the pill starts at 4 * 26 = 104.
    const qreal x = m_shown * (m_iconSize + spacing);
    const QRectF pill(x, 0, pillWidth(m_shown), m_iconSize);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(pal));
    p.drawRoundedRect(pill, 6, 6);
    p.setFont(pillFont());
    p.setPen(Palette::secondary(pal));
    Typography::drawText(p, pill, Qt::AlignCenter, *text, true);
}

} // namespace Velmora::Views
