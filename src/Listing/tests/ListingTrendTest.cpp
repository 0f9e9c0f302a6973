/*
 * Pins down two calculations: the trend between rating snapshots, with the sentence that describes
 * it, and the figures summed up for one country's tracked keywords. Ages are counted back from one
 * fixed UTC instant, so results do not depend on the day of the run. The helpers build model
 * objects into an owning vector and hand out raw pointers, as the functions under test take lists
 * of pointers. The keyword test also feeds in a market lookup and a table of review rates, then
 * changes what the lookup returns to reach the cases where figures are absent.
 */
#include "Listing/ListingTrend.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Research/Monetization.h"
#include "Research/ReviewRates.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Listing;

namespace {

const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(ARTrendTest, SummaryTexts)
{
    // One wording case: a move from one score to another, the age of the baseline in days, and the
    // exact sentence expected.
    struct Case
    {
        int from;
        int to;
        double daysAgo;
        const char *text;
    };
    // The ages sit on the edges where the wording switches: days are rounded down (5.9 reads as 5)
    // and anything under 2 reads as 1 day, 6 to 12 days read as a week, and from 13 on whole weeks
    // are counted, so 20 / 7 gives 2 and 27 / 7 gives 3.
    const Case cases[] = {
        {50, 55, 0, "Up 5 points over 1 day"},     {50, 55, 1.5, "Up 5 points over 1 day"},
        {50, 55, 2, "Up 5 points over 2 days"},    {50, 55, 5.9, "Up 5 points over 5 days"},
        {50, 55, 6, "Up 5 points over a week"},    {50, 49, 8, "Down 1 point over a week"},
        {50, 51, 12, "Up 1 point over a week"},    {50, 55, 13, "Up 5 points over 1 weeks"},
        {50, 55, 20, "Up 5 points over 2 weeks"},  {60, 40, 27, "Down 20 points over 3 weeks"},
        {50, 50, 20, "Unchanged over 2 weeks"},    {50, 50, 1, "Unchanged over 1 day"},
    };
    for (const Case &c : cases) {
        // Component changes never make an unchanged score read as a change.
        const ARTrend trend{c.from, c.to, now.addSecs(qint64(-c.daysAgo * 86400)), {{ARComponent::audience, 7}}};
        EXPECT_EQ(trend.summary(now), c.text) << c.daysAgo;
    }
}

// Momentum and quality stay at their defaults, so their change is 0 in every trend built from
// these. Standing is half the score in integer division, which gives the trends a second component
// that moves.
std::unique_ptr<Model::AppRatingSnapshot> snapshot(double daysAgo, int score, int audience)
{
    Model::AppRatingSnapshot::Data data;
    data.date = now.addSecs(qint64(-daysAgo * 86400));
    data.score = score;
    data.modelVersion = 2;
    data.audience = audience;
    data.standing = score / 2;
    return std::make_unique<Model::AppRatingSnapshot>(data);
}

TEST(ARTrendTest, BaselineIsTheFirstOfTheLastTwoWeeks)
{
    // Owns the snapshots behind the latest list. Growing the vector moves only the smart pointers,
    // so the raw pointers already in the list stay valid.
    std::vector<std::unique_ptr<Model::AppRatingSnapshot>> owned;
    // Takes rows of age in days, score and audience, oldest first. Each call destroys the
    // snapshots of the call before, so a list must not be used after the next one is made.
    const auto history = [&owned](std::initializer_list<std::tuple<double, int, int>> rows) {
        owned.clear();
        QList<Model::AppRatingSnapshot *> list;
        for (const auto &[days, score, audience] : rows) {
            owned.push_back(snapshot(days, score, audience));
            list.append(owned.back().get());
        }
        return list;
    };
    // A single snapshot has nothing to be compared with, so there is no trend rather than a change
    // of 0.
    EXPECT_EQ(ratingTrend(history({{0, 50, 40}}), now), std::nullopt);

    // A month apart: the older one, outside the window, is the only baseline there is.
    const auto monthly = ratingTrend(history({{30, 40, 30}, {0, 52, 45}}), now);
    ASSERT_TRUE(monthly);
    EXPECT_EQ(monthly->from, 40);
    EXPECT_EQ(monthly->to, 52);
    EXPECT_EQ(monthly->since, now.addDays(-30));
    // Audience is 45 - 30 = 15, and standing is 52 / 2 - 40 / 2 = 6. Components that did not move
    // are still listed, with 0.
    EXPECT_EQ(monthly->components,
              (QMap<ARComponent, int>{{ARComponent::audience, 15}, {ARComponent::standing, 6}, {ARComponent::momentum, 0},
                                      {ARComponent::quality, 0}}));

    // The snapshot 20 days old is outside the window, so the one 10 days old is the baseline.
    const auto windowed = ratingTrend(history({{20, 30, 10}, {10, 35, 20}, {3, 38, 25}, {0, 41, 20}}), now);
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->from, 35);
    EXPECT_EQ(windowed->since, now.addDays(-10));
    // Audience went 20, 25, 20. Only baseline and newest are compared, so the peak between them
    // leaves no trace.
    EXPECT_EQ(windowed->components.value(ARComponent::audience), 0);

    // Exactly two weeks old is still inside the window; a second older is not.
    const auto edge = ratingTrend(history({{20, 30, 10}, {14, 35, 20}, {0, 41, 20}}), now);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->from, 35);
    // Now only the newest snapshot is inside the window. The baseline falls back to the oldest of
    // the list (30), not to the one that just missed the window (35).
    const auto past = ratingTrend(history({{20, 30, 10}, {14 + 1.0 / 86400, 35, 20}, {0, 41, 20}}), now);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->from, 30);
}

// The returned pointer lives as long as its entry in `owned`. Position 0 stands for a keyword
// without a rank, and -1 for a demand or difficulty not measured.
Model::Keyword *keyword(std::vector<std::unique_ptr<Model::Keyword>> &owned, const QString &text, int position,
                        int demand, int difficulty, const QString &cc = QStringLiteral("us"))
{
    owned.push_back(std::make_unique<Model::Keyword>(text, cc, now));
    owned.back()->setCurrentPosition(position);
    owned.back()->setCurrentDemand(demand);
    owned.back()->setCurrentDifficulty(difficulty);
    return owned.back().get();
}

// An empty optional means the figure is unknown, which the market sums treat differently from a
// known 0.
Research::AppMonetization moneyApp(qint64 id, std::optional<double> reviewsPerDay, std::optional<QString> genre,
                                   std::optional<double> revenue)
{
    Research::AppMonetization app;
    app.appId = id;
    app.reviewsPerDay = reviewsPerDay;
    app.genre = genre;
    app.estMonthlyRevenue = revenue;
    return app;
}

TEST(KeywordStandingTest, CountsRanksOpportunityAndTheMarketOnce)
{
    // The expected values fit the rounded square root of demand times (100 - difficulty): 60 * 60
    // gives 60, and 48 * 50 gives 48.99, so 49. A difficulty above 100 leaves 0, not a negative
    // number.
    EXPECT_EQ(keywordOpportunity(60, 40), 60);
    EXPECT_EQ(keywordOpportunity(60, 130), 0);
    // A missing measurement gives no value instead of 0, which keeps it out of the average below.
    EXPECT_EQ(keywordOpportunity(-1, 40), std::nullopt);
    EXPECT_EQ(keywordOpportunity(60, -1), std::nullopt);

    std::vector<std::unique_ptr<Model::Keyword>> owned;
    const QList<Model::Keyword *> keywords{
        keyword(owned, "habit tracker", 1, 60, 40),  // opportunity 60
        keyword(owned, "streaks", 4, 80, 20),        // 80
        keyword(owned, "routine", 12, 30, 70),       // 30
        keyword(owned, "daily goals", 0, 90, 10),    // 90: a winnable gap
        keyword(owned, "planner", 0, 40, 60),        // 40: not winnable
        keyword(owned, "unmeasured", 0, -1, -1),     // no opportunity
        keyword(owned, "hard", 0, 64, 130),          // 0
        keyword(owned, "habit tracker", 2, 99, 0, "gb"),
    };
    Research::MonetizationSummary habit;
    // App 2 has no genre, so it takes the fallback rate, and its revenue is a known 0.
    habit.apps = {moneyApp(1, 2.0, QStringLiteral("Health & Fitness"), 1000.0), moneyApp(2, 1.0, std::nullopt, 0.0)};
    Research::MonetizationSummary streaks;
    // App 1 again, with other figures: its first appearance counts.
    streaks.apps = {moneyApp(1, 50.0, QStringLiteral("Games"), 9999.0), moneyApp(3, std::nullopt, QStringLiteral("Games"), 250.5)};
    QStringList asked;
    // Captures by reference: the summaries reassigned further down are what later calls return,
    // and `asked` records each term and country requested.
    const MonetizationLookup lookup = [&](const QString &term, const QString &cc) -> std::optional<Research::MonetizationSummary> {
        asked.append(term + "|" + cc);
        if (term == "habit tracker")
            return habit;
        if (term == "streaks")
            return streaks;
        return std::nullopt;
    };
    auto clock = std::make_shared<Support::ManualClock>(now);
    Research::ReviewRates rates(
        []() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> {
            co_return Research::ReviewRates::Table{{"Health & Fitness", 900}};
        },
        clock);
    // Runs the fetch to its end first, because the download figure below counts on the 900 from
    // this table.
    Support::syncWait(rates.refreshIfStale());

    const ARKeywordStanding standing = keywordStanding(keywords, QStringLiteral("us"), lookup, rates);
    // Seven of the eight: the "gb" keyword is left out, though its text matches a "us" one.
    EXPECT_EQ(standing.tracked, 7);
    EXPECT_EQ(standing.ranking, 3);
    EXPECT_EQ(standing.bestPosition, 1);
    // Positions 1 and 4; the third ranking keyword is at 12.
    EXPECT_EQ(standing.topTen, 2);
    // The unmeasured keyword is missing from the divisor too: 300 / 6, not 300 / 7.
    EXPECT_EQ(standing.averageOpportunity, 50); // (60 + 80 + 30 + 90 + 40 + 0) / 6
    // Only "daily goals" counts: "streaks" has opportunity 80 but already ranks, and "planner"
    // stays at 40.
    EXPECT_EQ(standing.winnableGaps, 1);
    EXPECT_EQ(standing.marketApps, 3);
    // App 1 at 900 a review, app 2 without a genre rate at 1500.
    EXPECT_EQ(standing.marketDailyDownloads, 2 * 900 + 1500);
    // 1000 + 0 + 250.5; the 9999 of the second entry for app 1 is ignored.
    EXPECT_EQ(standing.marketMonthlyRevenue, 1250.5);
    EXPECT_FALSE(asked.contains("habit tracker|gb"));

    // A gap is winnable from opportunity 50 on.
    std::vector<std::unique_ptr<Model::Keyword>> edges;
    const QList<Model::Keyword *> edge{keyword(edges, "fifty", 0, 50, 50), keyword(edges, "forty-nine", 0, 48, 50)};
    // Confirms that the two keywords fall on either side of the limit, so the count below really
    // tests it.
    ASSERT_EQ(keywordOpportunity(50, 50), 50);
    ASSERT_EQ(keywordOpportunity(48, 50), 49);
    // An empty lookup is accepted; the keyword figures are still worked out.
    EXPECT_EQ(keywordStanding(edge, QStringLiteral("us"), {}, rates).winnableGaps, 1);

    const ARKeywordStanding elsewhere = keywordStanding(keywords, QStringLiteral("de"), lookup, rates);
    // No keyword belongs to "de", so the result equals a default one.
    EXPECT_EQ(elsewhere, ARKeywordStanding{});

    // Summaries without velocities or revenue leave the market figures out.
    habit.apps = {moneyApp(7, std::nullopt, std::nullopt, std::nullopt)};
    streaks.apps.clear();
    const ARKeywordStanding quiet = keywordStanding(keywords, QStringLiteral("us"), lookup, rates);
    // An app with no figures at all still counts as part of the market.
    EXPECT_EQ(quiet.marketApps, 1);
    EXPECT_EQ(quiet.marketDailyDownloads, std::nullopt);
    EXPECT_EQ(quiet.marketMonthlyRevenue, std::nullopt);
}

} // namespace
