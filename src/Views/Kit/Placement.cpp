/*
 * Plain rectangle arithmetic in which each placement ends in keptInside(). Only availableArea()
 * and placeBelow() touch widgets or screens. An empty available area means that no screen is
 * known, and the placements then skip their limits.
 */
#include "Views/Kit/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Velmora::Views {

QRect keptInside(QRect wanted, const QRect &available)
{
    if (available.isEmpty())
        return wanted;
    if (wanted.right() > available.right())
        wanted.moveRight(available.right());
    if (wanted.bottom() > available.bottom())
        wanted.moveBottom(available.bottom());
    // Left and top are checked last so that they win when the window is too large. With an area of
    // x 0 to 99 and a window 120 wide at 10, the right edge moves to 99, the left lands on -20,
    // then goes back to 0.
    if (wanted.left() < available.left())
        wanted.moveLeft(available.left());
    if (wanted.top() < available.top())
        wanted.moveTop(available.top());
    return wanted;
}

QRect sheetPlacement(const QRect &window, const QSize &sheet, const QRect &available)
{
    QRect placed(QPoint(0, 0), sheet);
    placed.moveCenter(window.center());
    return keptInside(placed, available);
}

QRect windowPlacement(const QSize &wanted, const QSize &least, const QRect &available, const QMargins &frame)
{
    if (available.isEmpty())
        return QRect(QPoint(0, 0), wanted.expandedTo(least));
    const QRect inside = available.marginsRemoved(frame);
    // The least size is applied last and so beats the area: wanted 1000, room 800, least 900 gives
    // 900.
    QRect placed(QPoint(0, 0), wanted.boundedTo(inside.size()).expandedTo(least));
    placed.moveCenter(inside.center());
    return keptInside(placed, inside);
}

QRect popoverPlacement(const QRect &anchor, const QSize &popover, const QRect &available, int gap)
{
    // QRect::bottom() is the last row inside, hence the + 1: an anchor at 100, 20 high, with a gap
    // of 4 puts the popover at 124.
    QRect placed(QPoint(anchor.center().x() - popover.width() / 2, anchor.bottom() + 1 + gap), popover);
    if (!available.isEmpty() && placed.bottom() > available.bottom()) {
        const QRect above = placed.translated(0, anchor.top() - gap - popover.height() - placed.top());
        // Where it fits neither way it stays below, and keptInside() then pushes it up, possibly
        // over the anchor.
        if (above.top() >= available.top())
            placed = above;
    }
    return keptInside(placed, available);
}

QRect availableArea(const QWidget *widget)
{
    QScreen *screen = widget ? widget->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void placeBelow(QWidget *popover, const QWidget *anchor, int gap)
{
    // The size must be settled first, since the placement is worked out from it.
    popover->adjustSize();
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // These are global coordinates, which move() takes only for a top-level window, so the popover
    // must be one.
    popover->move(popoverPlacement(global, popover->size(), availableArea(anchor), gap).topLeft());
}

} // namespace Velmora::Views
