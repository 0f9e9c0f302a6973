/*
 * Turns a table width into the column widths of the category overview, scaling the fixed columns
 * first and then giving the name column its share.
 */
#include "Views/Market/OverviewLayout.h"

#include "Services/MetricRounding.h"

#include <algorithm>

namespace Velmora::Views {

namespace {

constexpr double baseWidth = 1180;
constexpr double maxScale = 1.22;
// Padding, gaps and the trailing chevron column, which the columns share with nothing.
constexpr double chrome = 127;
constexpr int leastName = 158;

int scaled(double points, double scale)
{
    return int(Services::roundHalfAwayFromZero(points * scale));
}

} // namespace

OverviewLayout OverviewLayout::forWidth(double width)
{
    const double scale = std::clamp(width / baseWidth, 1.0, maxScale);
    OverviewLayout layout;
    layout.ring = scaled(86, scale);
    layout.compared = scaled(96, scale);
    layout.money = scaled(90, scale);
    layout.subs = scaled(104, scale);
    const double rest =
        std::max(0.0, width - chrome - (2 * layout.ring + layout.compared + 2 * layout.money + layout.subs));
    // At width 1180 the scale is 1 and the fixed columns take 552, so 501 is left after the chrome
    // and the name gets 276.
    layout.name = std::max(leastName, scaled(rest, 0.55));
    layout.appsMin = 120;
    return layout;
}

} // namespace Velmora::Views
