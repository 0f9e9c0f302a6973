/*
 * Pure arithmetic for the panel's size and for following the transcript's end; no state is kept
 * between calls.
 */
#include "Views/Assistant/AgentPanelRules.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

int clampedSide(qreal proposed, qreal minimum, qreal cap)
{
    // std::clamp needs an upper bound no lower than the lower one: a 390-wide window caps at 350,
    // so 360 wins.
    return int(std::round(std::clamp(proposed, minimum, std::max(minimum, cap))));
}

} // namespace

QSize AgentPanelSize::shown(QSizeF stored, QSizeF drag, QSizeF bounds)
{
    return {clampedSide(stored.width() + drag.width(), minimumWidth, bounds.width() - 40),
            clampedSide(stored.height() + drag.height(), minimumHeight, bounds.height() - 108)};
}

bool pinnedToBottom(const ScrollSample &previous, const ScrollSample &next, bool pinned)
{
    if (next == previous || next.content != previous.content || next.container != previous.container)
        return pinned;
    // With content 1000 and container 400, offset 576 pins and 575 does not.
    return next.container + next.offset >= next.content - 24;
}

} // namespace Velmora::Views
