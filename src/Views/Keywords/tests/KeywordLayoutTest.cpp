/*
 * Pins the arithmetic that divides a table's width among the keyword columns. forWidth() chooses
 * the column widths, and columns() then places them as x positions for a given width. The tests
 * combine exact rows, relations that hold at many widths, and the two ends where a minimum takes
 * over.
 */
#include "Views/Keywords/KeywordLayout.h"

#include <gtest/gtest.h>
#include <limits>

using Velmora::Views::KeywordLayout;

namespace {

struct LayoutCase
{
    double width;
    KeywordLayout expected;
};

class KeywordLayoutWidths : public ::testing::TestWithParam<LayoutCase>
{};

TEST_P(KeywordLayoutWidths, GivesTheColumnWidths)
{
    const LayoutCase &c = GetParam();
    EXPECT_EQ(KeywordLayout::forWidth(c.width), c.expected) << "width " << c.width;
}

// rank, keyword, gauge, signals, money, market, fieldMin
INSTANTIATE_TEST_SUITE_P(
    Widths, KeywordLayoutWidths,
    ::testing::Values(LayoutCase{917, {66, 220, 54, 174, 82, 176, 132}},   // the floor of the keyword column
                      LayoutCase{1000, {66, 244, 54, 174, 82, 176, 132}},
                      LayoutCase{1180, {66, 344, 54, 174, 82, 176, 132}},
                      LayoutCase{1300, {73, 390, 59, 189, 90, 192, 132}},
                      LayoutCase{1440, {81, 441, 66, 210, 100, 212, 132}}, // fixed columns stop growing
                      LayoutCase{2000, {81, 755, 66, 210, 100, 212, 132}},
                      LayoutCase{600, {66, 220, 54, 174, 82, 176, 132}},
                      LayoutCase{std::numeric_limits<double>::quiet_NaN(), {66, 220, 54, 174, 82, 176, 132}}));

TEST(KeywordLayout, DefaultIsTheLayoutFor1180)
{
    EXPECT_EQ(KeywordLayout{}, KeywordLayout::forWidth(1180));
}

TEST(KeywordLayout, InvariantsHoldAcrossWidths)
{
    // The fractional step also feeds in widths that are not whole pixels, and the range starts
    // well below the minimum width.
    for (double width = 0; width <= 2600; width += 7.5) {
        const KeywordLayout l = KeywordLayout::forWidth(width);
        // Three gauges with two gaps of 6 each fit the total: at the smallest size 3 × 54 + 12 =
        // 174.
        EXPECT_EQ(l.signalsWidth, 3 * l.gauge + 12) << width;
        EXPECT_EQ(l.market, 2 * l.money + 12) << width;
        EXPECT_GE(l.keyword, 220) << width;
        EXPECT_EQ(l.fieldMin, 132) << width;
    }
}

TEST(KeywordLayout, ColumnsFillTheMinimumWidthExactly)
{
    const KeywordLayout l = KeywordLayout::forWidth(KeywordLayout::minimumWidth);
    const auto c = l.columns(KeywordLayout::minimumWidth);
    EXPECT_EQ(c.rankX, 24);
    EXPECT_EQ(c.keywordX, 24 + 66 + 14);
    // The gap between columns is 14, a line of 1, and 14 again, so the signals start at 104 + 220
    // + 29 = 353.
    EXPECT_EQ(c.signalsX, c.keywordX + 220 + 14 + 1 + 14);
    EXPECT_EQ(c.appsWidth, 132);
    EXPECT_EQ(c.appsX + c.appsWidth + 24, KeywordLayout::minimumWidth);
}

TEST(KeywordLayout, LastColumnTakesTheRestButNeverLessThanFieldMin)
{
    const KeywordLayout wide = KeywordLayout::forWidth(1440);
    // The fixed parts leave 1440 − 149 − 81 − 210 − 212 = 788. The keyword column takes 441 of it
    // and the last column 347, close to 0.44 × 788 = 346.72.
    const auto c = wide.columns(1440);
    EXPECT_EQ(c.appsX + c.appsWidth + 24, 1440);
    // 44 % of what the fixed columns leave, give or take the rounding of the keyword column.
    EXPECT_NEAR(c.appsWidth, 0.44 * (1440 - 149 - 81 - 210 - 212), 1);
    // At 800 the fixed columns already need more than there is, so the last column keeps its
    // minimum and the row runs past the given width.
    EXPECT_EQ(KeywordLayout::forWidth(917).columns(800).appsWidth, 132);
}

} // namespace
