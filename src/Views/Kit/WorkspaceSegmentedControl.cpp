/*
 * Draws a row of equal segments and keeps the value of the chosen one. The selection is held as a
 * value, not an index, so painting, keys and the accessible description find the segment by
 * comparing option values, and a value that matches no option leaves nothing highlighted. Clicks
 * and arrow keys store the new value, ask for a repaint and then emit the signal, so a slot that
 * calls selection() already gets the new value. Painting and hit testing share segmentRect, which
 * keeps the clickable areas in step with the drawn ones.
 */
#include "Views/Kit/WorkspaceSegmentedControl.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Velmora::Views {
namespace {

constexpr qreal padding = 2;
constexpr qreal spacing = 2;
constexpr int controlHeight = 34;

} // namespace

WorkspaceSegmentedControl::WorkspaceSegmentedControl(QList<Option> options, QVariant selection, qreal width,
                                                     QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_selection(std::move(selection)), m_width(width)
{
    setFixedSize(qRound(width), controlHeight);
    // Tab moves the focus here but a click does not, so choosing with the mouse leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    // Named by its owner, else by its choices; read with the chosen one.
    Accessibility::describe(
        this, QAccessible::PageTabList,
        [this] {
            QStringList labels;
            for (const Option &option : std::as_const(m_options))
                labels.append(option.label);
            return labels.join(QStringLiteral(", "));
        },
        [this] {
            for (const Option &option : std::as_const(m_options)) {
                if (option.value == m_selection)
                    return option.label;
            }
            return QString();
        });
}

void WorkspaceSegmentedControl::setSelection(const QVariant &value)
{
    m_selection = value;
    update();
}

bool WorkspaceSegmentedControl::isSegmentSelected(int index) const
{
    return index >= 0 && index < m_options.size() && m_options[index].value == m_selection;
}

QRectF WorkspaceSegmentedControl::segmentRect(int index) const
{
    // Counting at least one segment avoids a division by zero when there are no options.
    const qsizetype n = std::max<qsizetype>(m_options.size(), 1);
    const qreal inner = m_width - 2 * padding;
    // Three options in a width of 300: inner is 296, a segment is (296 - 4) / 3 = 97.33 wide, and
    // segment 1 starts at 2 + 99.33 = 101.33.
    const qreal segment = (inner - spacing * (n - 1)) / n;
    return QRectF(padding + index * (segment + spacing), padding, segment, controlHeight - 2 * padding);
}

int WorkspaceSegmentedControl::segmentAt(const QPointF &point) const
{
    // A point in the border or in the 2 px gap between two segments lies in no rectangle and gives
    // -1.
    for (int i = 0; i < m_options.size(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

void WorkspaceSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position());
    // Where the button is released decides the choice; the place of the press is not looked at.
    if (event->button() == Qt::LeftButton && index >= 0) {
        m_selection = m_options[index].value;
        update();
        emit selectionChanged(m_selection);
    }
    QWidget::mouseReleaseEvent(event);
}

void WorkspaceSegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up       ? -1
                     : event->key() == Qt::Key_Right || event->key() == Qt::Key_Down ? 1
                                                                                     : 0;
    if (step == 0 || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int selected = -1;
    for (int i = 0; i < m_options.size() && selected < 0; ++i)
        if (isSegmentSelected(i))
            selected = i;
    // With nothing selected either direction starts at the first option. Otherwise the step stops
    // at the ends: from index 2 of 3, Right gives clamp(3, 0, 2) = 2, so nothing changes and no
    // signal is sent.
    const int next = selected < 0 ? 0 : std::clamp(selected + step, 0, int(m_options.size()) - 1);
    // Accepted even at an end, so that the arrow key does not travel on to the parent widget.
    event->accept();
    if (next == selected)
        return;
    m_selection = m_options[next].value;
    update();
    emit selectionChanged(m_selection);
}

void WorkspaceSegmentedControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Remembered because the reason is known only in this event, while painting happens later.
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    update();
}

void WorkspaceSegmentedControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

void WorkspaceSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF r(0, 0, m_width, controlHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(Palette::primary(pal), 0.075));
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.08), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);

    const QFont font = Typography::systemFont(12, QFont::DemiBold);
    p.setFont(font);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = isSegmentSelected(i);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::fillForWhiteLabel(Palette::accent(pal)));
            p.drawRoundedRect(segment, 5, 5);
        }
        p.setPen(selected ? QColor(Qt::white) : Palette::primary(pal));
        // Taking 4 px off leaves a centred label at least about 2 px clear of each side of its
        // segment.
        p.drawText(segment, Qt::AlignCenter, Typography::elided(font, m_options[i].label, segment.width() - 4));
    }
    if (m_keyboardFocus && hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace Velmora::Views
