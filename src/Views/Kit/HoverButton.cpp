/*
 * Keeps two flags, pointer over and focus by keyboard, up to date from events and asks for a
 * repaint after each change. A subclass has to supply paintEvent, which QAbstractButton leaves
 * pure virtual, and call paintHoverBackground there for the tint and ring to appear.
 */
#include "Views/Kit/HoverButton.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"

#include <QEnterEvent>
#include <QFocusEvent>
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

void HoverButton::focusInEvent(QFocusEvent *event)
{
    // A click gives focus without a ring; Tab and Backtab show where the keyboard is.
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    update();
    QAbstractButton::focusInEvent(event);
}

void HoverButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void HoverButton::paintHoverBackground(QPainter &painter) const
{
    // Drawn ahead of the early return, so a focused button shows its ring without being hovered.
    if (hasFocus() && m_keyboardFocus)
        FocusRing::draw(painter, QRectF(rect()), 6, palette());
    if (!m_hovering && !isDown())
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Pressed wins over hovered: 0.1 against 0.06.
    painter.setBrush(Palette::withOpacity(Palette::primary(palette()), isDown() ? 0.1 : 0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.restore();
}

} // namespace Velmora::Views
