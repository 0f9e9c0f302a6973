/*
 * Checks the sweep's state and its completion event as plain values, with no stores or servers. A
 * state turns its counts and stage into one progress line, and a state rebuilt from remembered
 * lists carries a mark that tells it from one finished just now. The event condenses the found and
 * missed lists into counts and a rating band. The tests share only a helper that builds ranks.
 */
#include "Research/RankingScanState.h"

#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;

namespace {

// Only the term and position vary. Position 0 is what the tests give to the terms in a missed
// list.
Model::AppKeywordRank ranked(const QString &term, int position)
{
    return Model::AppKeywordRank{term, position, 30, 40, {}, 100};
}

} // namespace

TEST(RankingScanStateTest, ProgressTextCountsOnceThereIsATotalElseNamesTheStage)
{
    struct Case
    {
        bool running;
        int checked;
        int total;
        std::optional<QString> stage;
        QString text;
    };
    // A total above 0 wins over a stage, as the second row shows. The last row is not running, so
    // its stage is ignored and even a total of 0 gives the count.
    const QList<Case> cases{
        {true, 12, 40, std::nullopt, "Checked 12 of 40"},
        {true, 0, 3, QStringLiteral("Reading the listing"), "Checked 0 of 3"},
        {true, 0, 0, QStringLiteral("Judging 8 candidate terms"), "Judging 8 candidate terms"},
        {true, 0, 0, std::nullopt, "Finding candidate terms"},
        {false, 0, 0, QStringLiteral("Reading the listing"), "Checked 0 of 0"},
    };
    for (const Case &c : cases) {
        RankingScanState state;
        state.isRunning = c.running;
        state.checked = c.checked;
        state.total = c.total;
        state.stage = c.stage;
        EXPECT_EQ(state.progressText(), c.text);
    }
}

TEST(RankingScanStateTest, ARestoredStateIsFinishedLongAgo)
{
    // Three found terms and one missed give 3, not 4: both counts come from the found list alone.
    const RankingScanState state =
        RankingScanState::restored({ranked("a", 1), ranked("b", 2), ranked("c", 9)}, {ranked("d", 0)});
    EXPECT_EQ(state.checked, 3);
    EXPECT_EQ(state.total, 3);
    EXPECT_FALSE(state.isRunning);
    EXPECT_TRUE(state.isRestored());
    // The finish time itself is the mark: replacing it with the present, as below, is enough to
    // end isRestored.
    EXPECT_LT(*state.finishedAt, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    RankingScanState now = state;
    now.finishedAt = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(now.isRestored());
    EXPECT_FALSE(RankingScanState{}.isRestored());
}

TEST(RankingScanStateTest, CompletionEventCountsDeepAndOffTitleTermsAndBandsRatings)
{
    // Positions 40 and 41 stand on either side of the deep limit. "tide" matches the title's
    // "Tide", so case does not matter there.
    const QList<Model::AppKeywordRank> found{ranked("tide", 1), ranked("Journal", 40), ranked("surf log", 41),
                                             ranked("moon", 200)};
    const QList<Model::AppKeywordRank> missed{ranked("swell", 0), ranked("wind", 0)};
    const Model::AnalyticsProperties properties =
        rankingScanEventProperties(9, found, missed, QStringLiteral("Tide Journal"), 999);
    // The 9 is the first argument passed through; it is not the 4 found and 2 missed added up.
    EXPECT_EQ(properties.value("terms"), Model::AnalyticsValue(qint64(9)));
    EXPECT_EQ(properties.value("found"), Model::AnalyticsValue(qint64(4)));
    EXPECT_EQ(properties.value("found_offtitle"), Model::AnalyticsValue(qint64(2))) << "surf log and moon";
    EXPECT_EQ(properties.value("found_deep"), Model::AnalyticsValue(qint64(2))) << "41 and 200, not 40";
    EXPECT_EQ(properties.value("rating_bucket"), Model::AnalyticsValue(QStringLiteral("<1k")));
    EXPECT_EQ(properties.value("gaps"), Model::AnalyticsValue(qint64(2)));
    EXPECT_EQ(properties.size(), 6);

    // The lower edge of a band belongs to it: 999 is still "<1k" and 1000 is already "1k-10k".
    const QList<std::pair<qint64, QString>> buckets{{0, "<1k"},           {999, "<1k"},           {1000, "1k-10k"},
                                                    {9999, "1k-10k"},     {10000, "10k-100k"},    {99999, "10k-100k"},
                                                    {100000, "100k+"}};
    for (const auto &[count, bucket] : buckets)
        EXPECT_EQ(ratingBucket(count), bucket) << count;
}
