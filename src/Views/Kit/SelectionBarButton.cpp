/*
 * Paints a borderless button as a symbol and an optional title, both in the one colour that
 * shownColour() picks from the enabled, pressed and hover state. Clicking and the pressed state
 * come from QAbstractButton. sizeHint() and paintEvent() use the same symbol side, gap and title
 * font, so a layout change belongs in both.
 */
#include "Views/Kit/SelectionBarButton.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>
#include <QtMath>

namespace Velmora::Views {

namespace {
constexpr qreal gap = 5;

QFont titleFont()
{
    return Typography::systemFont(12, QFont::Medium);
}
} // namespace

SelectionBarButton::SelectionBarButton(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SelectionBarButton::setSymbolSize(qreal side, QFont::Weight)
{
    m_symbolSide = side;
    updateGeometry();
    update();
}

QSize SelectionBarButton::sizeHint() const
{
    qreal w = m_symbolSide;
    if (!text().isEmpty())
        w += gap + Typography::textWidth(titleFont(), text());
    // The 2 is one pixel on each side, as paintEvent() starts the symbol at x = 1. A symbol of 12
    // without a title is 14 wide.
    return QSize(qCeil(w) + 2, 24);
}

QColor SelectionBarButton::shownColour() const
{
    if (!isEnabled())
        return Palette::tertiary(palette());
    const QColor colour = m_tint ? m_tint->resolveText(palette()) : Palette::primary(palette());
    // Tested before hover because a button pressed with the mouse is normally hovered too.
    if (isDown())
        return Palette::withOpacity(colour, 0.6);
    if (m_hovered)
        return Palette::withOpacity(colour, 0.8);
    return colour;
}

void SelectionBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownColour();
    const qreal top = (height() - m_symbolSide) / 2;
    Symbols::draw(p, QRectF(1, top, m_symbolSide, m_symbolSide), m_symbol, m_symbolSide, colour);
    if (!text().isEmpty()) {
        p.setFont(titleFont());
        p.setPen(colour);
        p.drawText(QRectF(1 + m_symbolSide + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void SelectionBarButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SelectionBarButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace Velmora::Views
