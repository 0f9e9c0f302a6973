#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace Velmora::Views {

// Where a window of the size goes so that it lies wholly inside the available area: moved the
// least distance from wanted; when it is larger than the area its top-left corner stays inside.
QRect keptInside(QRect wanted, const QRect &available);

// A sheet centred over its window's rectangle, then kept inside the screen's available area.
QRect sheetPlacement(const QRect &window, const QSize &sheet, const QRect &available);

// A window opened without a remembered place: its wanted size held to the available area (but
// never below its least size), centred on that area. With the window manager's frame known, the
// frame too stays inside; the rectangle returned is the window's own, inside its frame.
QRect windowPlacement(const QSize &wanted, const QSize &least, const QRect &available, const QMargins &frame = {});

// A popover under the middle of its anchor (global rectangle), gap points below it; where there
// is no room below it goes above, and either way it is kept inside the available area.
QRect popoverPlacement(const QRect &anchor, const QSize &popover, const QRect &available, int gap = 4);

// The available area of the screen that holds the widget's window (the primary screen without one).
QRect availableArea(const QWidget *widget);

// Moves a shown or about-to-be-shown popover under its anchor, on the anchor's screen.
void placeBelow(QWidget *popover, const QWidget *anchor, int gap = 4);

} // namespace Velmora::Views
