/*
 * Fills the whole widget with one translucent colour, so the line is as thick as the size fixed in
 * the constructor, and a layout can stretch it only lengthwise.
 */
#include "Views/Kit/HairlineDivider.h"

#include "Views/Kit/Palette.h"

#include <QPainter>

namespace Velmora::Views {

HairlineDivider::HairlineDivider(QWidget *parent, qreal opacity) : HairlineDivider(Qt::Horizontal, opacity, parent) {}

HairlineDivider::HairlineDivider(Qt::Orientation orientation, qreal opacity, QWidget *parent)
    : QWidget(parent), m_opacity(opacity)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void HairlineDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is worked out from the palette on each paint, so none is stored that could go
    // stale.
    p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), m_opacity));
}

} // namespace Velmora::Views
