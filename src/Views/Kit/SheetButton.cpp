/*
 * Paints a push button in bordered, prominent or flat form, while QPushButton supplies the
 * clicking, the pressed state and the focus. inkColour() chooses one colour for symbol and title;
 * paintEvent() lays down the background, then the focus ring, then the content. sizeHint() adds up
 * the same symbol side, gap and text width that paintEvent() centres, so the two must change
 * together.
 */
#include "Views/Kit/SheetButton.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Velmora::Views {

namespace {

constexpr int controlHeight = 24;
constexpr int horizontalInset = 12;
constexpr qreal cornerRadius = 6;
constexpr qreal symbolGap = 6;

} // namespace

SheetButton::SheetButton(const QString &title, Look look, ThemeColor tint, QWidget *parent)
    : QPushButton(title, parent), m_look(look), m_tint(tint), m_font(Typography::systemFont(13))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Read as drawn: a title such as "Add 1 & Track" holds no shortcut mark. A symbol alone is read
    // by its tooltip.
    Accessibility::describe(this, QAccessible::Button, [this] { return text().isEmpty() ? toolTip() : text(); });
}

void SheetButton::setLabelFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

void SheetButton::setFillsWidth(bool fills)
{
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SheetButton::sizeHint() const
{
    qreal width = Typography::textWidth(m_font, text()) + 2 * horizontalInset;
    // pixelSize() is -1 for a font sized in points, so the symbol then falls back to 13.
    // paintEvent() repeats this rule.
    const qreal symbolSide = m_font.pixelSize() > 0 ? m_font.pixelSize() : 13;
    if (!m_symbol.isEmpty())
        width += symbolSide + symbolGap;
    // A positive padding replaces the control height of 24: a font height of 16 with a padding of
    // 6 gives 28.
    const int height = m_verticalPadding > 0 ? int(std::ceil(QFontMetricsF(m_font).height())) + 2 * m_verticalPadding
                                             : controlHeight;
    return {int(std::ceil(width)), height};
}

QSize SheetButton::minimumSizeHint() const
{
    // Counts once setFillsWidth(true) lets a layout shrink the button: it may go down to the two
    // insets, 24, and paintEvent() elides the title to fit.
    return {2 * horizontalInset, sizeHint().height()};
}

void SheetButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void SheetButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void SheetButton::focusInEvent(QFocusEvent *event)
{
    // Needs no reset when focus leaves, since paintEvent() also asks hasFocus().
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QPushButton::focusInEvent(event);
}

QColor SheetButton::inkColour() const
{
    const QPalette &pal = palette();
    if (!isEnabled())
        return Palette::tertiary(pal);
    // Flat is tested before the look, as in paintEvent(), so a flat button ignores whether it is
    // bordered or prominent.
    if (isFlat()) {
        const QColor tint = m_tint.resolve(pal);
        return m_rowTint ? Palette::textOnTint(tint, *m_rowTint, pal) : tint;
    }
    return m_look == Look::prominent ? QColor(Qt::white) : Palette::primary(pal);
}

void SheetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-pixel inset centres the 1 wide border on a row of pixels, which keeps it sharp and
    // inside the widget.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);

    QColor fill;
    if (isFlat()) {
        // Borderless: the tinted label alone, with a faint backing only while pressed.
        if (isDown())
            p.fillPath(shape, Palette::withOpacity(Palette::primary(pal), 0.08));
    } else if (m_look == Look::prominent && isEnabled()) {
        fill = Palette::fillForWhiteLabel(m_tint.resolve(pal));
        if (isDown())
            fill = fill.darker(115);
        else if (m_hovered)
            fill = fill.lighter(106);
        p.fillPath(shape, fill);
    } else {
        const bool dark = Palette::appearanceOf(pal) == Appearance::dark;
        fill = dark ? Palette::withOpacity(Palette::primary(pal), 0.14) : pal.color(QPalette::Base);
        // A disabled prominent button also lands in this branch and takes the track colour instead
        // of its tint.
        if (m_look == Look::prominent)
            fill = Palette::track(pal);
        if (isDown())
            fill = fill.darker(108);
        p.fillPath(shape, fill);
        p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), dark ? 0.12 : 0.18), 1));
        p.drawPath(shape);
    }
    const QColor ink = inkColour();
    // Only keyboard focus gets a ring; a button focused by a click or by opening its window does not.
    // On a prominent fill an accent ring would vanish: it is drawn in the label's white, inset.
    if (hasFocus() && m_keyboardFocus) {
        // The same condition that chose the prominent fill above. A disabled or flat button has no
        // such fill and gets the ordinary ring.
        const bool onAccent = m_look == Look::prominent && isEnabled() && !isFlat();
        FocusRing::draw(p, onAccent ? body.adjusted(1.5, 1.5, -1.5, -1.5) : body, cornerRadius - 1, pal, onAccent);
    }

    p.setFont(m_font);
    p.setPen(ink);
    const qreal textWidth = Typography::textWidth(m_font, text());
    const qreal symbolSide = m_font.pixelSize() > 0 ? m_font.pixelSize() : 13;
    const qreal contentWidth = textWidth + (m_symbol.isEmpty() ? 0 : symbolSide + symbolGap);
    // Centred, but never nearer the left edge than the inset. Content of 60 + 13 + 6 = 79 starts
    // at 20.5 in a width of 120; in a width of 90 it would start at 5.5, so 12 is used.
    qreal x = std::max<qreal>(horizontalInset, (width() - contentWidth) / 2);
    if (!m_symbol.isEmpty()) {
        Symbols::draw(p, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), m_symbol,
                      symbolSide, ink);
        x += symbolSide + symbolGap;
    }
    // Half an inset stays free on the right. In that width of 90 the title starts at 12 + 19 = 31
    // and has 90 − 31 − 6 = 53 pixels, so its 60 are elided.
    const QString shown = Typography::elided(m_font, text(), width() - x - horizontalInset / 2.0);
    Typography::drawText(p, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace Velmora::Views
