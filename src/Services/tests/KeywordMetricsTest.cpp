/*
 * Pins down the number handling behind a keyword's metrics: rounding, the opportunity score and
 * the names of the grades. -1 stands for "not measured" and has to pass through the score
 * unchanged, while 0 is a real value.
 */
#include "Services/KeywordMetrics.h"
#include "Services/MetricGrade.h"
#include "Services/MetricRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora::Services;

// The correction has to lift 30.4999… to 31 yet leave 0.49999 at 0 and 2.4999 at 2. Values beyond
// int stop at its limits, and NaN gives 0.
TEST(MetricRounding, HalvesGoAwayFromZeroEvenAfterFloatingPointError)
{
    struct Case { double value; int expected; };
    const Case cases[] = {
        {0.0, 0},
        {0.49999, 0},
        {0.5, 1},
        {1.5, 2},
        {2.5, 3},   // not to the even neighbour
        {4.5, 5},
        {-0.5, -1},
        {-2.5, -3},
        {-2.4, -2},
        {2.4999, 2},
        {0.7 * 23 + 0.3 * 48, 31}, // exactly 30.5, stored as 30.4999…
        {100.0 * (0.15 * (60.0 / 200.0)), 5}, // exactly 4.5
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundHalfAwayFromZero(c.value), c.expected) << "value " << c.value;
}

// The score is the rounded root of demand times (100 - difficulty): 40 and 30 give √(40 × 70) =
// 52.9, so 53. A -1 on either side gives -1.
TEST(KeywordMetrics, OpportunityCombinesDemandWithRoomLeftByDifficulty)
{
    struct Case { int demand; int difficulty; int expected; };
    const Case cases[] = {
        {-1, 50, -1},   // demand not measured
        {50, -1, -1},   // difficulty not measured
        {-1, -1, -1},
        {0, 0, 0},
        {100, 0, 100},
        {100, 100, 0},
        {100, 150, 0},  // a difficulty above 100 counts as 100
        {50, 50, 50},
        {40, 30, 53},   // √2800 = 52.9
        {3, 99, 2},     // √3 = 1.73
        {2, 99, 1},     // √2 = 1.41
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordMetrics::opportunity(c.demand, c.difficulty), c.expected)
            << "demand " << c.demand << " difficulty " << c.difficulty;
}

TEST(KeywordMetrics, DefaultIsAnUnmeasuredTermOutsideTheResults)
{
    const KeywordMetrics metrics;
    EXPECT_EQ(metrics.position, 0);
    EXPECT_EQ(metrics.demand, -1);
    EXPECT_EQ(metrics.confidence, 0);
    EXPECT_EQ(metrics.demandSource, Velmora::Model::DemandSource::competitionProxy);
    EXPECT_TRUE(metrics.topIcons.isEmpty());
    // The unmeasured demand of -1 is enough to make this -1, whatever the default difficulty is.
    EXPECT_EQ(KeywordMetrics::opportunity(metrics.demand, metrics.difficulty), -1);
}

TEST(MetricGrade, NamesReadBackAndUnknownTextsAreRefused)
{
    for (const MetricGrade grade : {MetricGrade::low, MetricGrade::medium, MetricGrade::high})
        EXPECT_EQ(metricGradeFromName(metricGradeName(grade)), grade);
    EXPECT_EQ(metricGradeName(MetricGrade::medium), QStringLiteral("medium"));
    // Names match exactly: a capital letter or a leading space is refused, neither folded nor
    // trimmed.
    for (const QString &text : {QStringLiteral("High"), QStringLiteral(""), QStringLiteral(" low"), QStringLiteral("very high")})
        EXPECT_EQ(metricGradeFromName(text), std::nullopt) << text.toStdString();
}
