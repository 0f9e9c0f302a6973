/*
 * Paints a button that is nothing but a symbol; clicks, keys and signals come from
 * QAbstractButton. The colour is resolved from the palette at every paint, so nothing cached can
 * go stale. The focus handlers record whether focus came from the keyboard, and the paint code
 * draws the ring from that flag.
 */
#include "Views/Settings/SettingsIconButton.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"

#include <QFocusEvent>
#include <QPainter>
#include <QtMath>

namespace Velmora::Views {

SettingsIconButton::SettingsIconButton(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_side(side), m_colour(colour)
{
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsIconButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

QSize SettingsIconButton::sizeHint() const
{
    // Leaves 3 pixels on each side of the symbol: a side of 12.5 rounds up to 13 and gives 19.
    const int side = qCeil(m_side) + 6;
    return {side, side};
}

void SettingsIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Symbols::draw(painter, QRectF(rect()), m_symbol, m_side, m_colour.resolve(palette()));
    if (m_keyboardFocus && hasFocus()) {
        // The inset of 0.75 is half the pen width, which keeps the stroke inside the widget.
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(palette()), 0.6), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

void SettingsIconButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void SettingsIconButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace Velmora::Views
