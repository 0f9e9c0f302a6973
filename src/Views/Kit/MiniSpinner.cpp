/*
 * Draws a ring of eight fading spokes and advances it one spoke per timer tick. The timer runs
 * only while the widget is visible in a window that is not minimised, is set to turn, and motion
 * is enabled. setTurning and showEvent re-evaluate those conditions through updateTimer, and
 * hideEvent stops the timer outright. The current step survives a stop, so the ring resumes where
 * it stood.
 */
#include "Views/Kit/MiniSpinner.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace Velmora::Views {

void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &colour, int step)
{
    const int spokes = 8;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    const QPointF centre = rect.center();
    // Callers may pass a painter they go on using, so its pen and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        // Spoke 0 points straight up; y grows downwards, so later spokes follow clockwise and
        // spoke 2 points right.
        const qreal angle = (i * 360.0 / spokes - 90) * M_PI / 180;
        // The spoke at the current step is darkest, the ones behind it fade.
        const int age = (step - i + spokes) % spokes;
        // Each step of age takes off a tenth of the alpha: at step 1, spoke 1 keeps it all, spoke
        // 0 has 0.9 and spoke 2, with age 7, has 0.3.
        QColor c = colour;
        c.setAlphaF(float(colour.alphaF() * (1.0 - age * 0.1)));
        QPen pen(c, std::max(1.0, radius * 0.22), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + dir * radius * 0.45, centre + dir * radius * 0.9);
    }
    painter.restore();
}

MiniSpinner::MiniSpinner(QWidget *parent, qreal side) : QWidget(parent), m_side(side)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MiniSpinner::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QSize MiniSpinner::sizeHint() const
{
    return QSize(qCeil(m_side), qCeil(m_side));
}

void MiniSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    paintSpinner(p, QRectF(rect()), Palette::secondary(palette()), m_step);
}

void MiniSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    // Wraps at the number of spokes in paintSpinner; at 100 ms a step, a full turn takes 0.8 s.
    m_step = (m_step + 1) % 8;
    update();
}

void MiniSpinner::setTurning(bool turning)
{
    if (m_turning == turning)
        return;
    m_turning = turning;
    updateTimer();
}

void MiniSpinner::updateTimer()
{
    if (isVisible() && !window()->isMinimized() && m_turning && Motion::isEnabled()) {
        if (!m_timer.isActive())
            m_timer.start(100, this);
    } else {
        m_timer.stop();
    }
}

void MiniSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void MiniSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Also when its window is minimised: it stays "visible" then, but nothing of it can be seen.
    m_timer.stop();
}

} // namespace Velmora::Views
