/*
 * Draws one tickable row by hand and reports a left click or Space through a callback. The row
 * does not flip its own tick: after construction m_isSelected changes only through setSelected(),
 * so whoever handles the callback decides the new state. The detail's place comes from
 * detailWidth() by way of detailRect(), which painting and the tooltip's hit test share, so the
 * tip answers exactly where the detail is drawn. Hover and selection changes just store a flag and
 * schedule a repaint.
 */
#include "Views/Kit/SelectableKeywordRow.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 16;
constexpr qreal vPadding = 9;
constexpr qreal spacing = 12;
constexpr qreal circle = 16;
constexpr qreal detailIconSide = 9;
constexpr qreal lineHeight = 17;

QFont textFont() { return Typography::systemFont(13, QFont::Medium); }
QFont detailFont() { return Typography::systemFont(11, QFont::DemiBold); }

} // namespace

SelectableKeywordRow::SelectableKeywordRow(const QString &text, std::optional<QString> detailIcon,
                                           std::optional<QString> detail, std::optional<QString> detailHelp,
                                           bool isSelected, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), m_text(text), m_detailIcon(std::move(detailIcon)), m_detail(std::move(detail)),
      m_detailHelp(std::move(detailHelp)), m_isSelected(isSelected), m_onToggle(std::move(onToggle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 2 × 9 + 17 gives a fixed height of 35, which sizeHint() hands back through height().
    setFixedHeight(qCeil(2 * vPadding + lineHeight));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // The state is passed as a function, so it reads the tick at the moment it is asked for
    // instead of freezing the constructor's value.
    Accessibility::describe(this, QAccessible::ListItem, {},
                            [this] { return m_isSelected ? tr("Selected") : tr("Not selected"); });
}

void SelectableKeywordRow::setSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

std::optional<QString> SelectableKeywordRow::detailToolTip() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detailHelp.value_or(QString());
}

qreal SelectableKeywordRow::detailWidth() const
{
    if (!m_detail)
        return 0;
    // Measured with the same font and final argument as the drawText() call in paintEvent(); if
    // the two differ, the reserved width no longer fits the drawn detail.
    qreal w = Typography::textWidth(detailFont(), *m_detail, true);
    // The 4 is the gap after the icon. paintEvent() advances by the same 9 + 4 = 13.
    if (m_detailIcon)
        w += detailIconSide + 4;
    return w;
}

QRectF SelectableKeywordRow::detailRect() const
{
    const qreal w = detailWidth();
    // Set against the right padding: in a row 300 wide, a detail of 40 starts at 300 − 16 − 40 =
    // 244. Without a detail the rectangle has no width.
    return QRectF(width() - hPadding - w, vPadding, w, lineHeight);
}

QSize SelectableKeywordRow::sizeHint() const
{
    // Padding, circle and spacing take 2 × 16 + 16 + 12 = 60 beside the phrase; a detail adds
    // another 12 and its own width.
    const qreal w = 2 * hPadding + circle + spacing + Typography::textWidth(textFont(), m_text)
                    + (m_detail ? spacing + detailWidth() : 0);
    return QSize(qCeil(w), height());
}

bool SelectableKeywordRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto tip = detailToolTip();
        // Elsewhere on the row an open tip is hidden, so the help does not linger once the pointer
        // has left the detail.
        if (tip && !tip->isEmpty() && detailRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), *tip, this);
        else
            QToolTip::hideText();
        // Handled in both cases, so QWidget neither shows a tooltip of its own nor passes the
        // request on to the parent.
        return true;
    }
    return QWidget::event(event);
}

void SelectableKeywordRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The whole padded row is the hit area.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onToggle) {
        // The caller may rebuild its list and delete this row from the callback: run a copy,
        // and touch nothing of the row afterwards.
        event->accept();
        const std::function<void()> onToggle = m_onToggle;
        onToggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SelectableKeywordRow::keyPressEvent(QKeyEvent *event)
{
    // Space with a modifier, or without a callback, goes on to QWidget like other keys.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_onToggle) {
        event->accept();
        // As with a click, the callback may delete the row.
        const std::function<void()> onToggle = m_onToggle;
        onToggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectableKeywordRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void SelectableKeywordRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void SelectableKeywordRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), 0.04));
    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset of 2 keeps the outer half of the 1.5 wide pen inside the widget, where it is
        // not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
    }

    const QRectF line(hPadding, vPadding, width() - 2 * hPadding, lineHeight);
    Symbols::draw(p, QRectF(line.left(), line.top(), circle, line.height()),
                  m_isSelected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), circle,
                  m_isSelected ? Palette::accent(pal) : Palette::withOpacity(Palette::secondary(pal), 0.5));

    const qreal textLeft = line.left() + circle + spacing;
    const QRectF detail = detailRect();
    // The phrase stops one spacing before the detail, or at the right padding without one. With
    // the detail at 244 it runs from 16 + 16 + 12 = 44 to 232, and is elided beyond those 188
    // pixels.
    const qreal textRight = m_detail ? detail.left() - spacing : line.right();
    p.setFont(textFont());
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(textLeft, line.top(), textRight - textLeft, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(textFont(), m_text, textRight - textLeft));

    if (m_detail) {
        qreal x = detail.left();
        const QColor secondary = Palette::secondary(pal);
        if (m_detailIcon) {
            Symbols::draw(p, QRectF(x, line.top(), detailIconSide, line.height()), *m_detailIcon, detailIconSide,
                          secondary);
            x += detailIconSide + 4;
        }
        p.setFont(detailFont());
        p.setPen(secondary);
        Typography::drawText(p, QRectF(x, line.top(), detail.right() - x + 1, line.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, *m_detail, true);
    }
}

} // namespace Velmora::Views
