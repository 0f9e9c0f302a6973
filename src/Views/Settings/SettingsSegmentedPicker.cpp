/*
 * Paints a row of equally wide segments and keeps the chosen value rather than its index. Clicks
 * and arrow keys both end in choose(), which stores the value and reports it; setSelection only
 * stores and repaints. The index is looked up by value when needed, and segmentRect serves
 * painting and hit testing alike, so what is drawn is what is clicked.
 */
#include "Views/Settings/SettingsSegmentedPicker.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace Velmora::Views {
namespace {

constexpr int pickerHeight = 24;
constexpr int segmentPadding = 14;
constexpr qreal radius = 6;

} // namespace

SettingsSegmentedPicker::SettingsSegmentedPicker(const QString &accessibleName, QList<Choice> choices,
                                                 const QVariant &selection, QWidget *parent)
    : QWidget(parent), m_choices(std::move(choices)), m_selection(selection)
{
    setAccessibleName(accessibleName);
    // The text is made from the current selection inside a callback. With no matching choice the
    // index is -1, for which label() returns an empty string.
    Accessibility::describe(this, QAccessible::ComboBox, {}, [this] { return label(selectedIndex()); });
    setFocusPolicy(Qt::StrongFocus);
    setFont(Typography::systemFont(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SettingsSegmentedPicker::setSelection(const QVariant &value)
{
    // A value that matches no choice is accepted as well; then no segment is filled.
    m_selection = value;
    update();
}

// Compares by value, so the first of two choices with equal values wins; -1 means that none
// matches.
int SettingsSegmentedPicker::selectedIndex() const
{
    for (qsizetype at = 0; at < m_choices.size(); ++at)
        if (m_choices[at].value == m_selection)
            return int(at);
    return -1;
}

QSize SettingsSegmentedPicker::sizeHint() const
{
    qreal widest = 0;
    for (const Choice &choice : m_choices)
        widest = std::max(widest, Typography::textWidth(font(), choice.label));
    // Every segment gets the width of the widest label. Two labels 20.3 and 41.2 wide give 2 * (42
    // + 28) = 140.
    return {int(m_choices.size()) * (qCeil(widest) + 2 * segmentPadding), pickerHeight};
}

QRect SettingsSegmentedPicker::segmentRect(int index) const
{
    if (m_choices.isEmpty())
        return {};
    const qreal width = qreal(this->width()) / m_choices.size();
    // Rounds outwards to whole pixels, so neighbours can share a column: at a width of 100 with
    // three choices, the first covers columns 0 to 33 and the second starts at 33.
    return QRectF(index * width, 0, width, height()).toAlignedRect();
}

void SettingsSegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-pixel inset puts the one-pixel outline on whole pixels.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.12), 1));
    painter.setBrush(Palette::withOpacity(Palette::primary(pal), 0.05));
    painter.drawRoundedRect(bounds, radius, radius);
    const int selected = selectedIndex();
    painter.setFont(font());
    for (int at = 0; at < int(m_choices.size()); ++at) {
        const QRectF segment = QRectF(segmentRect(at)).adjusted(2, 2, -2, -2);
        if (at == selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isEnabled() ? Palette::fillForWhiteLabel(Palette::accent(pal)) : Palette::withOpacity(Palette::primary(pal), 0.12));
            painter.drawRoundedRect(segment, radius - 2, radius - 2);
        } else if (at > 0 && at - 1 != selected) {
            // A hairline on the segment's leading edge, left out on both sides of the filled
            // segment. With four choices and index 1 selected, only the line before index 3
            // remains. The offset of -2 undoes the inset made above.
            painter.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.12), 1));
            painter.drawLine(segment.topLeft() + QPointF(-2, 3), segment.bottomLeft() + QPointF(-2, -3));
        }
        QColor text = at == selected && isEnabled() ? QColor(Qt::white) : Palette::primary(pal);
        if (!isEnabled())
            text = Palette::tertiary(pal);
        painter.setPen(text);
        painter.drawText(segment, Qt::AlignCenter, m_choices[at].label);
    }
    if (m_keyboardFocus && hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 2));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

void SettingsSegmentedPicker::mouseReleaseEvent(QMouseEvent *event)
{
    // Tested from the left, so a column shared by two segments belongs to the left one.
    for (int at = 0; at < int(m_choices.size()); ++at) {
        if (segmentRect(at).contains(event->position().toPoint())) {
            choose(at);
            return;
        }
    }
}

void SettingsSegmentedPicker::keyPressEvent(QKeyEvent *event)
{
    // Without a selection the keys start from the first segment: Left chooses index 0 and Right
    // index 1.
    const int current = std::max(0, selectedIndex());
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) {
        choose(std::max(0, current - 1));
        return;
    }
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) {
        // At the last segment the index stays put and choose() does nothing. An empty list gives
        // -1, which choose() rejects.
        choose(std::min(int(m_choices.size()) - 1, current + 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsSegmentedPicker::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QWidget::focusInEvent(event);
    update();
}

void SettingsSegmentedPicker::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

void SettingsSegmentedPicker::choose(int index)
{
    // Clicks and keys rely on this check for the range and the enabled state.
    if (index < 0 || index >= m_choices.size() || !isEnabled())
        return;
    const QVariant value = m_choices[index].value;
    if (value == m_selection)
        return;
    // Stored before the signal, so a slot that reads selection() gets the new value. Choosing the
    // current value again returned above without a signal.
    m_selection = value;
    update();
    emit chosen(value);
}

} // namespace Velmora::Views
