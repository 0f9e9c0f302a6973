/*
 * Paints a configurable rounded background and a thin line along the bottom of a row, both with
 * colours taken from the widget's own palette.
 */
#include "Views/Rankings/ResearchPanels.h"

#include "Views/Kit/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

RoundedPanel::RoundedPanel(Look look, QWidget *parent) : QWidget(parent), m_look(std::move(look)) {}

void RoundedPanel::setLook(Look look)
{
    m_look = std::move(look);
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal radius = m_look.capsule ? height() / 2.0 : m_look.radius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(shape, Palette::withOpacity(m_look.fill.resolve(pal), m_look.fillOpacity));
    if (m_look.border) {
        QPainterPath inner;
        // A 1-point pen spreads half a point to each side of its path, so this inset keeps the
        // whole stroke inside the panel.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        p.setPen(QPen(Palette::withOpacity(m_look.border->resolve(pal), m_look.borderOpacity), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
    }
}

// It opens its own painter on the row, so call it from the row's paintEvent while no other painter
// is active there.
void paintBottomLine(QWidget *row, qreal height)
{
    QPainter p(row);
    p.fillRect(QRectF(0, row->height() - height, row->width(), height), Palette::subtleFill(row->palette()));
}

} // namespace Velmora::Views
