/*
 * Draws a tag as a tinted capsule and, on a removable chip, a glyph that runs the callback when
 * clicked. The size is fixed from the tag's text at construction. Painting places the glyph from
 * the left edge while removeRect measures from the right, so the two agree only while the chip
 * keeps the width sizeHint gave it. Mouse and keyboard end in the same callback.
 */
#include "Views/Kit/TagChip.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 6;
constexpr qreal vPadding = 2;
constexpr qreal spacing = 3;
constexpr qreal xmark = 7;

QFont tagFont() { return Typography::systemFont(9.5, QFont::DemiBold); }

} // namespace

TagChip::TagChip(const QString &tag, ThemeColor color, bool removable, std::function<void()> onRemove,
                 QWidget *parent)
    : QWidget(parent), m_tag(tag), m_color(color), m_removable(removable), m_onRemove(std::move(onRemove))
{
    // sizeHint reads m_tag and m_removable, which the initialiser list has already set.
    setFixedSize(sizeHint());
    setToolTip(QString());
    setAccessibleName(tag);
    // Only a chip that can be removed is a control.
    if (removable)
        setFocusPolicy(Qt::StrongFocus);
}

QSize TagChip::sizeHint() const
{
    qreal w = 2 * hPadding + Typography::textWidth(tagFont(), m_tag);
    if (m_removable)
        w += spacing + xmark;
    return QSize(qCeil(w), qCeil(2 * vPadding + QFontMetricsF(tagFont()).height()));
}

// For text 40 wide the chip is 62 wide: the glyph spans 49 to 56 and this rect 47 to 62, over the
// full height.
QRectF TagChip::removeRect() const
{
    if (!m_removable)
        return {};
    // A little larger than the glyph so the tiny button is easy to hit.
    return QRectF(width() - hPadding - xmark - 2, 0, xmark + hPadding + 2, height());
}

void TagChip::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is tested on release, so letting the button go outside the rect removes
    // nothing.
    if (event->button() == Qt::LeftButton && m_removable && removeRect().contains(event->position()) && m_onRemove) {
        // Removing a tag usually deletes its chip from inside the callback: run a copy, and
        // touch nothing of the chip afterwards.
        event->accept();
        // The local copy keeps the callback's captures alive when m_onRemove is destroyed along
        // with the chip during the call.
        const std::function<void()> onRemove = m_onRemove;
        onRemove();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TagChip::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_removable && m_onRemove && (key == Qt::Key_Space || key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        event->accept();
        // As with a click, the callback may delete the chip.
        const std::function<void()> onRemove = m_onRemove;
        onRemove();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_color.resolve(palette());
    const QRectF capsule(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(colour, 0.12));
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.setFont(tagFont());
    // The 0.12 has to match the opacity of the capsule's fill above, as the text colour is worked
    // out for that tint.
    p.setPen(Palette::textOnTint(colour, 0.12, palette()));
    const qreal textWidth = Typography::textWidth(tagFont(), m_tag);
    p.drawText(QRectF(hPadding, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_tag);
    if (m_removable)
        Symbols::draw(p, QRectF(hPadding + textWidth + spacing, 0, xmark, height()), QStringLiteral("xmark"), xmark,
                      colour);
    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(colour, 0.7), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole ring
        // inside the widget.
        const QRectF ring = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

} // namespace Velmora::Views
