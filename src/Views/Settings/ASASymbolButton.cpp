/*
 * Sizes and paints a button with an optional symbol before its title. The look, fixed at
 * construction, picks the fill, border and ink, while the tint is resolved against the palette at
 * paint time, so no colour is cached. sizeHint and paintEvent both add up symbol, gap and text in
 * the same way; a change to one sum must be made in the other, or the content no longer fits the
 * size asked for. The focus handlers note how focus arrived, and painting reads that note for the
 * ring.
 */
#include "Views/Settings/ASASymbolButton.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace Velmora::Views {

namespace {

constexpr int framedHeight = 24;
constexpr int framedPadding = 11;
constexpr int symbolGap = 5;
constexpr qreal radius = 6;

} // namespace

ASASymbolButton::ASASymbolButton(const QString &title, const QString &symbol, Look look, ThemeColor tint,
                                 QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(look), m_tint(tint)
{
    setText(title);
    setFont(Typography::systemFont(13, look == Look::prominent ? QFont::Medium : QFont::Normal));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

// The size policy is fixed, so updateGeometry must tell the layout that the size hint has changed;
// update alone would repaint the new title in the old width.
void ASASymbolButton::setLabel(const QString &title, const QString &symbol, ThemeColor tint)
{
    setText(title);
    setAccessibleName(title);
    m_symbol = symbol;
    m_tint = tint;
    updateGeometry();
    update();
}

void ASASymbolButton::setTitleFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
}

qreal ASASymbolButton::symbolSide() const
{
    // A font of 13 pixels gives 13 * 0.95 = 12.35, rounded to 12. The 0 for an empty symbol also
    // tells the callers to leave out the gap.
    return m_symbol.isEmpty() ? 0 : std::round(font().pixelSize() * 0.95);
}

QSize ASASymbolButton::sizeHint() const
{
    const qreal side = symbolSide();
    const int content = qCeil(Typography::textWidth(font(), text()) + (side > 0 ? side + symbolGap : 0));
    if (m_look == Look::plain)
        return {content + 4, qCeil(std::max<qreal>(QFontMetricsF(font()).height(), side)) + 4};
    // With text 40 wide and a symbol of 12 the content is 40 + 12 + 5 = 57, so the framed button
    // is 57 + 22 = 79 wide.
    return {content + 2 * framedPadding, framedHeight};
}

void ASASymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Half a pixel inwards puts the centre of a 1 wide pen on the middle of the edge pixels, so
    // the hairline is neither blurred nor cut.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    const QColor tint = m_tint.resolve(pal);
    QColor ink = enabled ? tint : Palette::tertiary(pal);
    if (m_look == Look::prominent) {
        QColor fill = enabled ? tint : Palette::withOpacity(Palette::primary(pal), 0.1);
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
        ink = enabled ? QColor(Qt::white) : Palette::tertiary(pal);
    } else if (m_look == Look::bordered) {
        painter.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.14), 1));
        painter.setBrush(Palette::withOpacity(Palette::primary(pal), isDown() ? 0.14 : 0.07));
        painter.drawRoundedRect(bounds, radius, radius);
    } else if (isDown()) {
        ink = ink.darker(130);
    }
    if (m_keyboardFocus && hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 2));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const qreal side = symbolSide();
    const qreal textWidth = Typography::textWidth(font(), text());
    const qreal contentWidth = textWidth + (side > 0 ? side + symbolGap : 0);
    qreal x = (width() - contentWidth) / 2;
    if (side > 0) {
        Symbols::draw(painter, QRectF(x, (height() - side) / 2, side, side), m_symbol, side, ink);
        x += side + symbolGap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    // The spare pixel leaves room for rounding in the measured width.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ASASymbolButton::focusInEvent(QFocusEvent *event)
{
    // Set before the base handler, which asks for the repaint that shows or omits the ring.
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void ASASymbolButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace Velmora::Views
