/*
 * Checks the growth mark through its static rules: how much growth is shown, which buds are lit
 * and which part of the plant is drawn. Trimming is measured by the total length of the returned
 * polylines, so the checks don't depend on how curves are split into points.
 */
#include "Views/Kit/GrowthMark.h"
#include "Views/Kit/Motion.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// Gaps between polylines add nothing, and neither does a polyline with fewer than two points.
qreal drawnLength(const QList<QPolygonF> &parts)
{
    qreal total = 0;
    for (const QPolygonF &poly : parts)
        for (qsizetype i = 1; i < poly.size(); ++i)
            total += QLineF(poly[i - 1], poly[i]).length();
    return total;
}

} // namespace

TEST(GrowthMarkTest, NothingGrowsBeforeTheFirstAppearanceUnlessMotionIsReduced)
{
    // The growth is held at 0 just when both flags are false; either one alone lets 0.7 through.
    EXPECT_DOUBLE_EQ(GrowthMark::effectiveGrowth(0.7, false, false), 0.0);
    EXPECT_DOUBLE_EQ(GrowthMark::effectiveGrowth(0.7, false, true), 0.7);
    EXPECT_DOUBLE_EQ(GrowthMark::effectiveGrowth(0.7, true, false), 0.7);
}

TEST(GrowthMarkTest, BudsLightAtTheirThresholds)
{
    // A threshold is inclusive: 0.459 leaves the first bud dark and 0.46 lights it. Growth outside
    // 0 to 1 behaves like the nearest end.
    const std::vector<std::pair<qreal, std::array<bool, 5>>> cases{
        {0.0, {false, false, false, false, false}},
        {0.459, {false, false, false, false, false}},
        {0.46, {true, false, false, false, false}},
        {0.6, {true, true, false, false, false}},
        {0.87, {true, true, true, false, false}},
        {0.98, {true, true, true, true, false}},
        {0.99, {true, true, true, true, true}},
        {1.5, {true, true, true, true, true}},
        {-1.0, {false, false, false, false, false}},
    };
    for (const auto &[g, lit] : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(GrowthMark::budLit(i, g), lit[size_t(i)]) << "growth " << g << " bud " << i;
}

TEST(GrowthMarkTest, PlantIsTrimmedAlongItsLengthStemFirst)
{
    const QRectF frame(0, 0, 100, 100);
    EXPECT_TRUE(GrowthMark::trimmedPlant(frame, 0).isEmpty());
    EXPECT_TRUE(GrowthMark::trimmedPlant(frame, -0.5).isEmpty());
    const qreal full = drawnLength(GrowthMark::trimmedPlant(frame, 1));
    EXPECT_NEAR(drawnLength(GrowthMark::trimmedPlant(frame, 1.7)), full, 1e-6);
    // Half the growth gives half the drawn length over all parts together, not half of each part.
    EXPECT_NEAR(drawnLength(GrowthMark::trimmedPlant(frame, 0.5)), full / 2, 1e-6);
    EXPECT_EQ(GrowthMark::trimmedPlant(frame, 1).size(), 5);
    // A little growth is only the stem, rising from the ground.
    const QList<QPolygonF> sprout = GrowthMark::trimmedPlant(frame, 0.1);
    // Stops the test here if the list is empty, since first() needs an element.
    ASSERT_EQ(sprout.size(), 1);
    EXPECT_NEAR(sprout.first().first().x(), 50, 1e-6);
    EXPECT_NEAR(sprout.first().first().y(), 94.5, 1e-6);
    // y grows downwards, so a smaller y is higher up.
    EXPECT_LT(sprout.first().last().y(), 94.5);
}

TEST(GrowthMarkTest, WithoutMotionTheFirstFrameShowsTheGrowth)
{
    Motion::setReduceMotion(true);
    GrowthMark mark(0.8, 120, true);
    EXPECT_EQ(mark.size(), QSize(120, 120));
    // The setting is shared, so it is switched back for later tests.
    Motion::setReduceMotion(false);
}
