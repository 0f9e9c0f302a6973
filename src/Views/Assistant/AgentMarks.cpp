/*
 * Builds the assistant's emblem and chevron as paths, fills the emblem in a small tinted widget,
 * and animates a row of three dots. The dots keep their pulse as one phase: a timer derives it
 * from the time since the widget was shown, and painting turns it into each dot's size and
 * opacity. Showing restarts the sweep and hiding stops the timer.
 */
#include "Views/Assistant/AgentMarks.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"

#include <QDateTime>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace Velmora::Views {

QPainterPath ascendingBarsPath(const QRectF &rect)
{
    const qreal u = std::min(rect.width(), rect.height()) / 100;
    QPainterPath path;
    // Each bar ends at unit 78 (48 + 30, 35 + 43, 22 + 56), so the three share a baseline. The
    // radius of 8 is half the width of 16, which makes the ends fully round.
    for (const auto &[x, y, h] : {std::tuple{18.0, 48.0, 30.0}, {42.0, 35.0, 43.0}, {66.0, 22.0, 56.0}})
        path.addRoundedRect(QRectF(x * u, y * u, 16 * u, h * u), 8 * u, 8 * u);
    return path;
}

QPainterPath agentChevronPath(const QRectF &rect)
{
    const qreal u = std::min(rect.width(), rect.height()) / 100;
    QPainterPath path(QPointF(24 * u, 40 * u));
    path.lineTo(50 * u, 64 * u);
    path.lineTo(76 * u, 40 * u);
    return path;
}

AgentMark::AgentMark(qreal side, const QColor &tint, QWidget *parent) : QWidget(parent), m_tint(tint)
{
    // Rounded up so that a fractional side such as 10.2 still gets a whole widget, here 11.
    setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AgentMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ascendingBarsPath(rect()), m_tint);
}

TypingDots::TypingDots(QWidget *parent) : QWidget(parent)
{
    setFixedSize(3 * 4 + 2 * 4, 8);
}

qreal TypingDots::weight(qreal phase, int index)
{
    // At phase 1.25 dot 1 weighs 0.75, dot 2 weighs 0.25 and dot 0 weighs 0.
    const qreal d = std::abs(std::fmod(phase - index, 3.0));
    return std::max(0.0, 1 - d);
}

void TypingDots::setPhase(qreal phase)
{
    m_phase = phase;
    update();
}

void TypingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor colour = Palette::accent(palette());
    for (int i = 0; i < 3; ++i) {
        const qreal w = weight(m_phase, i);
        // A dot at rest is 2.4 wide with an opacity near 0.29; at its peak it is 4 wide with 0.65.
        const qreal side = 4 * (0.6 + 0.4 * w);
        const QPointF centre(2 + i * 7.5, height() / 2.0);
        colour.setAlphaF(0.65 * (0.45 + 0.55 * w));
        painter.setBrush(colour);
        painter.drawEllipse(centre, side / 2, side / 2);
    }
}

void TypingDots::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedAt;
    // 550 ms into a sweep gives phase 1.5. Using the clock instead of counting ticks keeps the
    // pace when ticks come late.
    setPhase(3.0 * double(elapsed % 1100) / 1100.0);
}

void TypingDots::showEvent(QShowEvent *)
{
    m_phase = 0;
    m_startedAt = QDateTime::currentMSecsSinceEpoch();
    // With motion off no timer runs, and phase 0 leaves the first dot at its peak.
    if (Motion::isEnabled())
        m_timer.start(33, this);
}

void TypingDots::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

} // namespace Velmora::Views
