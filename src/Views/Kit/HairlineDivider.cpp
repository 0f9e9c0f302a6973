#include "Views/Kit/HairlineDivider.h"

#include "Views/Kit/Palette.h"

#include <QPainter>

namespace Velmora::Views {

HairlineDivider::HairlineDivider(QWidget *parent, qreal opacity) : QWidget(parent), m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HairlineDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), m_opacity));
}

} // namespace Velmora::Views
