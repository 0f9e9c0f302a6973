#include "Views/Kit/HoverButton.h"

#include "Views/Kit/Palette.h"

#include <QEnterEvent>
#include <QPainter>

namespace Velmora::Views {

void HoverButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverButton::paintHoverBackground(QPainter &painter) const
{
    if (!m_hovering && !isDown())
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(Palette::primary(palette()), isDown() ? 0.1 : 0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.restore();
}

} // namespace Velmora::Views
