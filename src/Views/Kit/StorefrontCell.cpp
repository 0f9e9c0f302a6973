/*
 * Paints a storefront card and reports clicks and Space without choosing itself: the owner answers
 * clicked by calling setSelected. Two animated values between 0 and 1 hold how far the card is
 * chosen and hovered; their changes call update(), and paintEvent blends the colours, border width
 * and tick from them. The stored flag switches at once and governs the font weight, while the rest
 * of the look catches up.
 */
#include "Views/Kit/StorefrontCell.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace Velmora::Views {
namespace {

// Moves each channel, alpha included, along a straight line: t = 0 gives a, t = 1 gives b. A
// border going from opacity 0.08 to 0.85 is at 0.465 halfway.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

} // namespace

// Both values start at rest, so a card built as chosen shows its tick without animating.
StorefrontCell::StorefrontCell(Model::Country country, bool isSelected, QWidget *parent)
    : QWidget(parent), m_country(std::move(country)), m_isSelected(isSelected),
      m_selected(new AnimatedValue(isSelected ? 1 : 0, this, [this] { update(); })),
      m_hover(new AnimatedValue(0, this, [this] { update(); }))
{
    setFixedHeight(cellHeight);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The suffix is looked up in StorefrontGrid's translation context, so its translations belong
    // there.
    setAccessibleName(m_country.name + QCoreApplication::translate("Velmora::Views::StorefrontGrid", " storefront"));
}

void StorefrontCell::setSelected(bool selected)
{
    // The grid calls this on each card after a choice; cards whose state stays the same start no
    // animation.
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    m_selected->animateTo(selected ? 1 : 0, 150);
    update();
}

void StorefrontCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off the card cancels the click. The base call below still uses this card, so a receiver must
    // not delete it directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_country);
    QWidget::mouseReleaseEvent(event);
}

void StorefrontCell::keyPressEvent(QKeyEvent *event)
{
    // A held key repeats; the repeats must not choose again.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit clicked(m_country);
        return;
    }
    QWidget::keyPressEvent(event);
}

void StorefrontCell::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A card reached with Tab scrolls into view in the grid.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest enclosing scroll area moves, keeping 6 pixels above or below the card;
        // without one nothing scrolls.
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(this, 0, 6);
            break;
        }
    }
    update();
}

void StorefrontCell::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void StorefrontCell::enterEvent(QEnterEvent *event)
{
    m_hover->animateTo(1, 120);
    QWidget::enterEvent(event);
}

void StorefrontCell::leaveEvent(QEvent *event)
{
    m_hover->animateTo(0, 120);
    QWidget::leaveEvent(event);
}

void StorefrontCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QColor accent = Palette::accent(pal);
    const QColor primary = Palette::primary(pal);
    const qreal s = m_selected->value();
    const qreal h = m_hover->value();

    const QColor idleFill = Palette::withOpacity(primary, 0.03 + 0.03 * h);
    const QColor fill = mix(idleFill, Palette::withOpacity(accent, 0.12), s);
    const QColor stroke = mix(Palette::withOpacity(primary, 0.08), Palette::withOpacity(accent, 0.85), s);
    const qreal lineWidth = 1 + 0.5 * s;
    const QRectF card(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(card, 9, 9);
    p.setPen(QPen(stroke, lineWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the outline is inset by half its width to stay inside the
    // card: 1.5 wide gives an inset of 0.75 and a radius of 8.25.
    p.drawRoundedRect(card.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), 9 - lineWidth / 2,
                      9 - lineWidth / 2);

    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(accent, 0.6), 2));
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 8, 8);
    }

    qreal x = 10;
    const QFont flagFont = Typography::emojiFont(19);
    const QString flag = Model::Country::flag(m_country.code);
    const qreal flagWidth = Typography::textWidth(flagFont, flag);
    p.setFont(flagFont);
    p.setPen(primary);
    p.drawText(QRectF(x, 0, flagWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, flag);
    x += flagWidth + 9;

    // The tick's space stays reserved until it has faded out, so the name never runs under it. In
    // a card 168 wide with x at 43, the text gets 98 with a tick and 111 without.
    const qreal checkSpace = m_isSelected || s > 0 ? 13 + 4 : 4;
    const qreal textWidth = std::max(0.0, width() - 10 - checkSpace - x);
    const QFont nameFont = Typography::systemFont(12.5, m_isSelected ? QFont::DemiBold : QFont::Normal);
    const QFont codeFont = Typography::monoFont(10, QFont::Medium);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal codeHeight = QFontMetricsF(codeFont).height();
    const qreal top = (height() - nameHeight - 1 - codeHeight) / 2;
    p.setFont(nameFont);
    p.drawText(QRectF(x, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(nameFont, m_country.name, textWidth));
    p.setFont(codeFont);
    p.setPen(Palette::secondary(pal));
    p.drawText(QRectF(x, top + nameHeight + 1, textWidth, codeHeight), Qt::AlignLeft | Qt::AlignVCenter,
               m_country.code.toUpper());

    if (s > 0.0001) {
        // The tick scales up from nothing about its centre while it fades in.
        const qreal side = 13 * s;
        // Symbols::draw centres the symbol in this fixed box, so the growing side spreads from the
        // middle.
        const QRectF tick(width() - 10 - 13, (height() - 13) / 2.0, 13, 13);
        p.setOpacity(s);
        Symbols::draw(p, tick, QStringLiteral("checkmark.circle.fill"), std::max(side, 0.5), accent);
        p.setOpacity(1);
    }
}

} // namespace Velmora::Views
