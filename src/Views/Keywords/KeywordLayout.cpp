/*
 * Turns an available width into column widths, and those widths into x positions. forWidth scales
 * the fixed columns and gives the keyword column its share of the rest; columns then adds widths
 * and gaps from left to right. At 1180 the rest is 615, so keyword is 344, apps start at 885 and
 * get 271.
 */
#include "Views/Keywords/KeywordLayout.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

KeywordLayout KeywordLayout::forWidth(double width)
{
    double scale = width / 1180.0;
    // NaN fails both range comparisons, so it is tested by name and treated as the smallest scale.
    if (std::isnan(scale) || scale < 1)
        scale = 1;
    if (scale > 1.22)
        scale = 1.22;

    KeywordLayout layout;
    // std::round rounds halves away from zero.
    layout.rank = std::round(66 * scale);
    layout.gauge = std::round(54 * scale);
    layout.money = std::round(82 * scale);
    layout.signalsWidth = 3 * layout.gauge + 12;
    layout.market = 2 * layout.money + 12;
    double rest = width - chromeWidth - layout.rank - layout.signalsWidth - layout.market;
    if (std::isnan(rest) || rest < 0)
        rest = 0;
    // The floor of 220 applies once rest drops below about 393.
    layout.keyword = std::max(std::round(0.56 * rest), 220.0);
    layout.fieldMin = 132;
    return layout;
}

KeywordColumns KeywordLayout::columns(double totalWidth) const
{
    KeywordColumns c;
    c.rankX = horizontalPadding;
    c.keywordX = c.rankX + rank + columnSpacing;
    c.firstDividerX = c.keywordX + keyword + columnSpacing;
    c.signalsX = c.firstDividerX + 1 + columnSpacing;
    c.secondDividerX = c.signalsX + signalsWidth + columnSpacing;
    c.marketX = c.secondDividerX + 1 + columnSpacing;
    c.thirdDividerX = c.marketX + market + columnSpacing;
    c.appsX = c.thirdDividerX + 1 + columnSpacing;
    c.appsWidth = std::max(fieldMin, totalWidth - horizontalPadding - c.appsX);
    return c;
}

} // namespace Velmora::Views
