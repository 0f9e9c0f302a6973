#pragma once

namespace Velmora::Views {

// Where the columns of the header and of every row sit across a given total width: padding 24,
// then the columns 14 apart with 1-point dividers after the keyword, signals and market columns.
struct KeywordColumns
{
    double rankX = 0;
    double keywordX = 0;
    double firstDividerX = 0;
    double signalsX = 0;
    double secondDividerX = 0;
    double marketX = 0;
    double thirdDividerX = 0;
    double appsX = 0;
    // The last column takes what is left, never less than fieldMin.
    double appsWidth = 0;
    bool operator==(const KeywordColumns &) const = default;
};

// The column widths shared by the keyword table's header and rows, so titles stand over their
// cells at every width. The fixed columns grow with the width up to a limit; the keyword column
// takes 56 % of what they leave.
struct KeywordLayout
{
    double rank = 66;
    double keyword = 344;
    double gauge = 54;
    double signalsWidth = 174;
    double money = 82;
    double market = 176;
    double fieldMin = 132;

    // The table never lays its content out narrower than this and scrolls sideways instead.
    static constexpr double minimumWidth = 917;
    // Space the header spends outside its columns: two paddings of 24, seven gaps of 14 and three
    // 1-point dividers.
    static constexpr double chromeWidth = 149;
    static constexpr double horizontalPadding = 24;
    static constexpr double columnSpacing = 14;

    // The layout for an available width; a pure function of it. The default value is the layout
    // for 1180.
    static KeywordLayout forWidth(double width);

    // The column positions of this layout across totalWidth.
    KeywordColumns columns(double totalWidth) const;

    bool operator==(const KeywordLayout &) const = default;
};

} // namespace Velmora::Views
