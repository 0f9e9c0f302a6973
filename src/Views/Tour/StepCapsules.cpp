/*
 * Draws a step indicator whose wide capsule moves when the step changes. setCurrent keeps the old
 * and the new index and runs one shared progress value from 0 to 1; the callback given to that
 * value requests repaints, and paintEvent blends the widths from it. Colours take no part in the
 * blend: they follow the new step from the first repaint.
 */
#include "Views/Tour/StepCapsules.h"

#include "Views/Kit/Motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace Velmora::Views {

StepCapsules::StepCapsules(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_progress(new AnimatedValue(1.0, this, [this] { update(); }))
{
    setFixedSize(sizeHint());
}

QSize StepCapsules::sizeHint() const
{
    // Gaps count only between capsules: with the defaults, 28 + 2 * (10 + 6) = 60 wide and 6 high.
    const qreal width = m_style.currentWidth + (m_style.count - 1) * (m_style.otherWidth + m_style.spacing);
    return {qCeil(width), qCeil(m_style.height)};
}

StepCapsules::Place StepCapsules::placeOf(int index, int current)
{
    if (index < current)
        return Place::before;
    return index == current ? Place::current : Place::after;
}

void StepCapsules::setCurrent(int step)
{
    if (step == m_current)
        return;
    // Saved before m_current is overwritten, because paintEvent starts its blend from the old
    // index.
    m_previous = m_current;
    m_current = step;
    if (m_style.animationMs > 0 && !Motion::isReduced()) {
        m_progress->setImmediately(0.0);
        m_progress->animateTo(1.0, m_style.animationMs);
    } else {
        m_progress->setImmediately(1.0);
    }
    update();
}

qreal StepCapsules::capsuleWidth(int index) const
{
    return index == m_current ? m_style.currentWidth : m_style.otherWidth;
}

QColor StepCapsules::capsuleColour(int index) const
{
    return m_style.colour ? m_style.colour(placeOf(index, m_current), palette()) : QColor();
}

void StepCapsules::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_progress->value();
    qreal x = 0;
    for (int i = 0; i < m_style.count; ++i) {
        const qreal from = i == m_previous ? m_style.currentWidth : m_style.otherWidth;
        // Going from step 0 to 1 at t = 0.25, capsule 0 is 23.5 wide and capsule 1 is 14.5, so the
        // row still totals 60.
        const qreal width = from + (capsuleWidth(i) - from) * t;
        QPainterPath path;
        path.addRoundedRect(QRectF(x, 0, width, m_style.height), m_style.height / 2, m_style.height / 2);
        p.fillPath(path, capsuleColour(i));
        x += width + m_style.spacing;
    }
}

} // namespace Velmora::Views
