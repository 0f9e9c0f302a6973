/*
 * Draws a round button whose look follows its open, running, hovered and pressed states. The
 * setters and hover handlers record a change and ask for a repaint, and paintEvent draws
 * everything from the recorded state. While running, a 16 ms timer turns the time since the start
 * into an angle, which setSweep stores for the arc.
 */
#include "Views/Assistant/AgentBubbleButton.h"

#include "Views/Assistant/AgentMarks.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"

#include <QDateTime>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace Velmora::Views {

namespace {

constexpr qreal turnSeconds = 1.05;
// Room around the 44 face for its hover scale of 1.06.
constexpr int hoverRoom = 2;

} // namespace

AgentBubbleButton::AgentBubbleButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("assistantButton"));
    // At scale 1.06 the 44 face is 46.64 wide, 1.32 more on each side, which fits in the room of
    // 2.
    setFixedSize(diameter + 2 * hoverRoom, diameter + 2 * hoverRoom);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    refreshTexts();
}

void AgentBubbleButton::setOpen(bool open)
{
    if (open == m_isOpen)
        return;
    m_isOpen = open;
    refreshTexts();
    update();
}

void AgentBubbleButton::setRunning(bool running)
{
    // Without this return, a repeated call with true would reset the start time and make the arc
    // jump back to the top.
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    if (running) {
        m_arcStartedAt = QDateTime::currentMSecsSinceEpoch();
        // With reduced motion no timer runs, so the arc is still drawn but rests at angle 0.
        if (!Motion::isReduced())
            m_timer.start(16, this);
    } else {
        m_timer.stop();
        m_sweep = 0;
    }
    update();
}

void AgentBubbleButton::setSweep(qreal degrees)
{
    m_sweep = degrees;
    update();
}

void AgentBubbleButton::refreshTexts()
{
    setToolTip(m_isOpen ? tr("Close the assistant") : tr("Ask the assistant"));
    setAccessibleName(m_isOpen ? tr("Close assistant") : tr("Open assistant"));
}

// Limits clicks to the unscaled disc: the corner (0, 0) lies about 33.9 from the centre (24, 24),
// beyond the radius of 22, and misses.
bool AgentBubbleButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    return std::hypot(pos.x() - centre.x(), pos.y() - centre.y()) <= diameter / 2.0;
}

void AgentBubbleButton::timerEvent(QTimerEvent *event)
{
    // Timers of the base class arrive here too and must be passed on.
    if (event->timerId() != m_timer.timerId())
        return QAbstractButton::timerEvent(event);
    // Taken from the clock and not from a count of ticks, so late ticks do not slow the arc. After
    // 2.625 s it has made 2.5 turns, which gives 180 degrees.
    const qreal seconds = (QDateTime::currentMSecsSinceEpoch() - m_arcStartedAt) / 1000.0;
    setSweep(std::fmod(seconds / turnSeconds, 1.0) * 360);
}

void AgentBubbleButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AgentBubbleButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AgentBubbleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(hoverRoom, hoverRoom, diameter, diameter);
    const qreal scale = isDown() ? 0.94 : m_hovering ? 1.06 : 1.0;
    // Moving the centre to the origin and back makes the face scale about its middle.
    painter.translate(face.center());
    painter.scale(scale, scale);
    painter.translate(-face.center());

    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent(palette()));
    painter.drawEllipse(face);

    if (m_isRunning) {
        const QRectF arcRect = face.adjusted(2.5, 2.5, -2.5, -2.5);
        painter.setPen(QPen(Palette::withOpacity(Qt::white, 0.85), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Starts at the top and turns clockwise; Qt counts angles anticlockwise in 1/16 degrees.
        const int start = int((90 - m_sweep) * 16);
        // The negative span runs clockwise over 28% of the circle, 100.8 degrees. A sweep of 90
        // gives a start of 0, which is three o'clock.
        painter.drawArc(arcRect, start, int(-0.28 * 360 * 16));
    }

    if (m_isOpen) {
        const QRectF box(face.center().x() - 12, face.center().y() - 12, 24, 24);
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(agentChevronPath(QRectF(0, 0, 24, 24)).translated(box.topLeft()));
    } else {
        const QRectF box(face.center().x() - 11, face.center().y() - 11, 22, 22);
        painter.fillPath(ascendingBarsPath(QRectF(0, 0, 22, 22)).translated(box.topLeft()), Qt::white);
    }
}

} // namespace Velmora::Views
