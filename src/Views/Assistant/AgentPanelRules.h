#pragma once

#include <QSize>
#include <QSizeF>

namespace Velmora::Views {

// The panel's size: what the user stored plus the drag in progress, held inside what the window
// leaves free (40 across, 108 down for the button and the margins), never below the minimum.
struct AgentPanelSize
{
    static constexpr qreal defaultWidth = 420;
    static constexpr qreal defaultHeight = 560;
    static constexpr qreal minimumWidth = 360;
    static constexpr qreal minimumHeight = 380;

    static QSize shown(QSizeF stored, QSizeF drag, QSizeF bounds);
};

// One look at the transcript's scroll geometry.
struct ScrollSample
{
    qreal offset = 0;
    qreal content = 0;
    qreal container = 0;

    bool operator==(const ScrollSample &) const = default;
};

// Whether the transcript keeps following its end after the geometry went from `previous` to
// `next`: only a move of the offset alone (the user scrolling) decides it, within 24 of the end.
bool pinnedToBottom(const ScrollSample &previous, const ScrollSample &next, bool pinned);

} // namespace Velmora::Views
