/*
 * Draws a small plant whose stem and branches are traced as far as a growth fraction, with five
 * buds that light once the growth reaches their thresholds. Until the first show the displayed
 * growth is held at zero, unless motion is reduced, so the plant grows in when it appears.
 * setGrowth and the first showEvent both go through moveTo, which animates the line and the buds
 * or sets them at once. The animated values call update as they change, and paintEvent draws from
 * whatever they hold at that moment.
 */
#include "Views/Kit/GrowthMark.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace Velmora::Views {
namespace {

qreal polylineLength(const QPolygonF &poly)
{
    qreal length = 0;
    for (qsizetype i = 1; i < poly.size(); ++i)
        length += QLineF(poly[i - 1], poly[i]).length();
    return length;
}

} // namespace

GrowthMark::GrowthMark(qreal growth, qreal size, bool showsPotential, QWidget *parent)
    : QWidget(parent), m_growth(growth), m_size(size), m_showsPotential(showsPotential),
      m_progress(new AnimatedValue(effectiveGrowth(growth, Motion::isReduced(), false), this, [this] { update(); }))
{
    setFixedSize(sizeHint());
    setAccessibleName(QString());
    // The buds start in the state that matches the starting line, so under reduced motion a growth
    // of 0.8 begins with the first three lit, and otherwise none are.
    const qreal g = m_progress->value();
    for (int i = 0; i < 5; ++i)
        m_budScale[i] = new AnimatedValue(budLit(i, g) ? 1.0 : 0.0, this, [this] { update(); });
}

const std::array<GrowthMark::Bud, 5> &GrowthMark::buds()
{
    // x and y are fractions of the mark's size and repeat the end points of the strokes in
    // plantPath, the fifth being the tip of the stem. Moving a branch there means moving its bud
    // here.
    static const std::array<Bud, 5> table{{
        {0.235, 0.585, 0.46},
        {0.775, 0.455, 0.60},
        {0.29, 0.315, 0.74},
        {0.715, 0.23, 0.88},
        {0.5, 0.115, 0.99},
    }};
    return table;
}

qreal GrowthMark::effectiveGrowth(qreal growth, bool reduceMotion, bool appeared)
{
    return reduceMotion || appeared ? growth : 0.0;
}

bool GrowthMark::budLit(int index, qreal effectiveGrowth)
{
    return effectiveGrowth >= buds()[size_t(index)].threshold;
}

QPainterPath GrowthMark::plantPath(const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    auto pt = [&](qreal x, qreal y) { return QPointF(r.left() + x * w, r.top() + y * h); };
    QPainterPath path;
    // Each moveTo begins a separate stroke, and trimmedPlant uses them up in this order: the stem
    // from the ground upwards, then the branches from the lowest to the highest.
    path.moveTo(pt(0.5, 0.945));
    path.cubicTo(pt(0.575, 0.7), pt(0.435, 0.36), pt(0.5, 0.115));
    path.moveTo(pt(0.512, 0.735));
    path.quadTo(pt(0.36, 0.66), pt(0.235, 0.585));
    path.moveTo(pt(0.505, 0.605));
    path.quadTo(pt(0.66, 0.53), pt(0.775, 0.455));
    path.moveTo(pt(0.48, 0.455));
    path.quadTo(pt(0.365, 0.365), pt(0.29, 0.315));
    path.moveTo(pt(0.487, 0.345));
    path.quadTo(pt(0.62, 0.265), pt(0.715, 0.23));
    return path;
}

QList<QPolygonF> GrowthMark::trimmedPlant(const QRectF &rect, qreal progress)
{
    const qreal p = std::clamp(progress, 0.0, 1.0);
    const QList<QPolygonF> parts = plantPath(rect).toSubpathPolygons();
    qreal total = 0;
    for (const QPolygonF &poly : parts)
        total += polylineLength(poly);
    // Progress is a share of all strokes laid end to end, not of each one. With strokes of 100 and
    // 50, a progress of 0.8 leaves 120 to spend: the first is drawn whole and the second for 20.
    qreal remaining = p * total;
    QList<QPolygonF> out;
    for (const QPolygonF &poly : parts) {
        if (remaining <= 0)
            break;
        QPolygonF drawn;
        drawn << poly.first();
        for (qsizetype i = 1; i < poly.size() && remaining > 0; ++i) {
            const QLineF segment(poly[i - 1], poly[i]);
            if (segment.length() <= remaining) {
                drawn << poly[i];
                remaining -= segment.length();
            } else {
                // The line ends within this segment. Its length is greater than the remaining
                // amount, which is above zero, so the division is sound.
                drawn << segment.pointAt(remaining / segment.length());
                remaining = 0;
            }
        }
        if (drawn.size() > 1)
            out << drawn;
    }
    return out;
}

QSize GrowthMark::sizeHint() const
{
    return QSize(qCeil(m_size), qCeil(m_size));
}

void GrowthMark::setGrowth(qreal growth)
{
    // Kept even while the widget has not been shown, because the first showEvent takes its target
    // from here.
    m_growth = growth;
    moveTo(effectiveGrowth(growth, Motion::isReduced(), m_appeared));
}

void GrowthMark::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding the widget and showing it again does not replay the growth.
    if (m_appeared)
        return;
    m_appeared = true;
    moveTo(m_growth);
}

void GrowthMark::moveTo(qreal g)
{
    const bool animate = !Motion::isReduced();
    if (animate)
        m_progress->animateTo(g, 1100);
    else
        m_progress->setImmediately(g);
    for (int i = 0; i < 5; ++i) {
        // Judged by the target rather than by the line's present progress, so the buds are set
        // going together with the line and do not wait for it to reach them.
        const qreal target = budLit(i, g) ? 1.0 : 0.0;
        if (animate)
            m_budScale[size_t(i)]->springTo(target, 0.4, 0.6, i * 80);
        else
            m_budScale[size_t(i)]->setImmediately(target);
    }
}

void GrowthMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent(palette());
    const QRectF frame(0, 0, m_size, m_size);

    if (m_showsPotential) {
        const qreal lw = 0.018 * m_size;
        QPen pen(Palette::withOpacity(accent, 0.3), lw, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        // Dash lengths are in units of the line width: 1 point dashes, gaps growing with the size.
        pen.setDashPattern({1.0 / lw, 0.05 * m_size / lw});
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The whole plant is drawn faintly first, so the solid strokes below cover the part
        // already grown.
        p.drawPath(plantPath(frame));
    }

    p.setPen(QPen(accent, 0.026 * m_size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF &poly : trimmedPlant(frame, m_progress->value()))
        p.drawPolyline(poly);

    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const qreal s = m_budScale[size_t(i)]->value();
        if (s <= 0.001)
            continue;
        // Unlit buds sit at scale 0.2 and opacity 0; the spring carries both.
        const qreal scale = 0.2 + 0.8 * s;
        const qreal diameter = 0.05 * m_size * scale;
        const Bud &bud = buds()[size_t(i)];
        // A spring may overshoot: at 1.1 the scale is 0.2 + 0.88 = 1.08 and the bud swells past
        // its full size, but opacity has to stay within 0 and 1.
        p.setOpacity(std::clamp(s, 0.0, 1.0));
        p.setBrush(accent);
        p.drawEllipse(QPointF(bud.x * m_size, bud.y * m_size), diameter / 2, diameter / 2);
    }
    // Otherwise the ground would be painted with the opacity of the last bud drawn.
    p.setOpacity(1);

    // Never thinner than one point: a size of 50 would give 0.4 and gets 1, while 200 gives 1.6.
    const qreal groundHeight = std::max(0.008 * m_size, 1.0);
    const QRectF ground(0, 0.955 * m_size - groundHeight / 2, m_size, groundHeight);
    QLinearGradient gradient(ground.topLeft(), ground.topRight());
    gradient.setColorAt(0, Palette::withOpacity(accent, 0));
    gradient.setColorAt(0.5, Palette::withOpacity(accent, 0.45));
    gradient.setColorAt(1, Palette::withOpacity(accent, 0));
    p.fillRect(ground, gradient);
}

} // namespace Velmora::Views
