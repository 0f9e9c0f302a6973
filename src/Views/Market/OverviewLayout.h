#pragma once

namespace Velmora::Views {

// The column widths of the category overview, in points, shared by its header and every row.
struct OverviewLayout
{
    int name = 158;
    // Each of the demand and difficulty columns.
    int ring = 86;
    int compared = 96;
    // Each of the downloads and revenue columns.
    int money = 90;
    int subs = 104;
    // The least width of the top-apps column, which takes whatever is left.
    int appsMin = 120;

    bool operator==(const OverviewLayout &) const = default;

    // The widths for a table `width` points wide: the fixed columns grow with the width from 1180
    // up to 22 % larger, and the category column takes 55 % of what they leave, at least 158.
    static OverviewLayout forWidth(double width);
};

} // namespace Velmora::Views
