/*
 * Tests the arithmetic behind the history chart without painting it. Snapshots are first reduced
 * to dated points for a line, a value range is fitted around the values, and yFor maps a value in
 * that range to a height in the plot. The last test checks that the plot leaves room for the axis
 * labels beside it.
 */
#include "KeywordDetailTestSupport.h"
#include "Views/Keywords/HistoryChart.h"

#include <gtest/gtest.h>

using namespace Velmora;
using KeywordDetailTestSupport::attachSnapshot;
using Views::HistoryChart;

namespace {

TEST(HistoryChartTest, EachLineTakesOnlyTheSnapshotsThatMeasuredIt)
{
    Model::Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("us"));
    // The numbers are the day, position, demand and difficulty. Day 3 is attached before day 2, so
    // the expected order has to come from sorting by date.
    attachSnapshot(keyword, {1, 12, 40, 55});
    attachSnapshot(keyword, {3, 0, -1, 60});
    attachSnapshot(keyword, {2, 9, 45, -1});
    const auto history = keyword.history();

    const auto days = [](const QList<Views::HistoryPoint> &points) {
        QList<std::pair<int, int>> out;
        for (const auto &point : points)
            out.append({point.date.date().day(), point.value});
        return out;
    };
    // Oldest first; a position of 0 did not rank, a demand of -1 was not measured.
    EXPECT_EQ(days(Views::rankedPositionPoints(history)), (QList<std::pair<int, int>>{{1, 12}, {2, 9}}));
    EXPECT_EQ(days(Views::demandPoints(history)), (QList<std::pair<int, int>>{{1, 40}, {2, 45}}));
    EXPECT_EQ(days(Views::difficultyPoints(history)), (QList<std::pair<int, int>>{{1, 55}, {2, -1}, {3, 60}}));
}

TEST(HistoryChartTest, TheFittedRangeHoldsTheValuesWithoutForcingZeroIn)
{
    // The single value 3 has no spread of its own, yet the range must still have a lower end below
    // its upper one, or scaling would divide by zero.
    const QList<QList<double>> cases = {{12, 18, 15}, {3}, {1, 140}, {97, 98}};
    for (const auto &values : cases) {
        const Views::ChartDomain domain = HistoryChart::fittedDomain(values);
        const double low = *std::min_element(values.begin(), values.end());
        const double high = *std::max_element(values.begin(), values.end());
        EXPECT_LE(domain.lower, low);
        EXPECT_GE(domain.upper, high);
        EXPECT_LT(domain.lower, domain.upper);
        EXPECT_FALSE(domain.ticks.isEmpty());
        // Applies to the sets starting at 12 and 97; those starting at 3 and 1 lie so near zero
        // that the range may include it.
        if (low > 10) {
            EXPECT_GT(domain.lower, 0) << "zero was forced into " << low << "…" << high;
        }
    }
}

TEST(HistoryChartTest, AReversedAxisPutsTheBestRankOnTop)
{
    const Views::ChartDomain domain{1, 20, {}};
    // The plot runs from y 10 to y 110, and y grows downwards: reversed, rank 1 lands at 10 and
    // rank 20 at 110.
    const QRectF plot(0, 10, 100, 100);
    EXPECT_DOUBLE_EQ(HistoryChart::yFor(1, domain, plot, true), plot.top());
    EXPECT_DOUBLE_EQ(HistoryChart::yFor(20, domain, plot, true), plot.bottom());
    EXPECT_DOUBLE_EQ(HistoryChart::yFor(1, domain, plot, false), plot.bottom());
    EXPECT_LT(HistoryChart::yFor(3, domain, plot, true), HistoryChart::yFor(8, domain, plot, true));
}

TEST(HistoryChartTest, APointOnTheRightEdgeStaysClearOfTheValueLabels)
{
    // A rank that never moved: every point sits on a grid line, the last one beside its label.
    HistoryChart chart;
    chart.resize(420, HistoryChart::chartHeight);
    const QRectF plot = chart.plotRect();
    const QRectF label = HistoryChart::axisLabelRect(plot, plot.center().y());
    // Measured from the rim of a dot centred on the plot's right edge, not from the edge itself.
    EXPECT_GE(label.left() - (plot.right() + HistoryChart::pointRadius()), 3.0) << "a gap between the dot and the label";
    EXPECT_LE(label.right(), chart.width()) << "the label stays inside the chart";
    EXPECT_GT(HistoryChart::pointRadius(), 3.0);
}

} // namespace
