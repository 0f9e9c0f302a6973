/*
 * Checks how market figures are worked out from scripted App Store answers, first for single
 * terms, then for a genre with its terms. FakeMarket supplies searches, hints and reviews, and
 * syncWait runs the reads built on them to the end. The later tests take parts on their own:
 * choosing apps for the pulse, averaging terms, wording the verdict, and keeping a summary in the
 * derived cache on a clock moved by hand.
 */
#include "Research/MarketRead.h"
#include "Research/MarketSummary.h"

#include "DiscoveryFixtures.h"

#include "Services/CompetitionFormulas.h"
#include "Services/DerivedCache.h"
#include "Services/MetricRounding.h"
#include "Support/Json.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Research::Testing::FakeHints;
using Support::syncWait;

namespace {

Model::AppStoreApp app(qint64 id, qint64 ratings = 100)
{
    Model::AppStoreApp record;
    record.trackId = id;
    record.trackName = QStringLiteral("App %1").arg(id);
    record.userRatingCount = ratings;
    return record;
}

// Searches answer with scripted results (unknown terms fail); records what was searched.
struct FakeMarket
{
    QHash<QString, QList<Model::AppStoreApp>> results;
    FakeHints hints;
    QStringList searched;
    QHash<qint64, QList<AppReview>> reviews;

    MarketReadSources sources()
    {
        // The lambdas keep a pointer to this FakeMarket, so it must outlive the sources and the
        // reads started with them.
        MarketReadSources sources;
        sources.search = [this](QString term, QString, int limit) -> QCoro::Task<std::optional<QList<Model::AppStoreApp>>> {
            EXPECT_EQ(limit, 200);
            searched.append(term);
            const auto found = results.constFind(term);
            // An unscripted term answers nullopt, a failed search, while a term scripted with an
            // empty list answers that list, a search that found nothing. The tests use both.
            if (found == results.cend())
                co_return std::nullopt;
            co_return *found;
        };
        sources.hints = hints.lookup();
        sources.reviews = [this](qint64 id, QString) -> QCoro::Task<QList<AppReview>> { co_return reviews.value(id); };
        return sources;
    }

    std::optional<MeasuredMarketTerm> measure(const QString &term,
                                              QHash<QString, Services::AppleAdsKeywordSignal> adsSignals = {})
    {
        return syncWait(measureMarketTerm(sources(), term, "us", 143441, std::move(adsSignals)));
    }
};

QList<Model::AppStoreApp> apps(int count, qint64 firstId = 1)
{
    QList<Model::AppStoreApp> list;
    for (int i = 0; i < count; ++i)
        list.append(app(firstId + i));
    return list;
}

} // namespace

TEST(MarketReadTest, DemandComesFromTypedBeginningsTheWholeTermOrTheSearchCount)
{
    FakeMarket market;
    // The same 40 apps answer each of these terms, so differences in demand come from the hints or
    // the term itself, not from the search.
    for (const QString term : {"a", "bookkeep", "bookkeeps", "budget", "xy"})
        market.results.insert(term, apps(40));
    // "budget" shows first among the hints of "bu": autocomplete demand.
    market.hints.replies.insert("bu", FakeHints::tenWith("budget"));
    // A nine-character term that only its own hints hold gets 16; an eight-character one is not
    // looked up whole and falls to the search count.
    market.hints.replies.insert("bookkeeps", FakeHints::tenWith("bookkeeps", 3));
    market.hints.replies.insert("bookkeep", FakeHints::tenWith("bookkeep", 3));

    // A single character has no demand, even though its search lists 40 apps.
    EXPECT_EQ(market.measure("a")->term.demand, 0);
    EXPECT_EQ(market.measure("budget")->term.demand, 100);
    EXPECT_EQ(market.measure("bookkeeps")->term.demand, 16);
    EXPECT_EQ(market.measure("bookkeep")->term.demand, Services::competitionProxyDemand(40));
    // Apple Ads observations blend in only with impressions.
    EXPECT_EQ(market.measure("xy", {{"xy", {0, 0, 0, 100}}})->term.demand, Services::competitionProxyDemand(40));
    // "xy" shows 7th of 10 among its own hints: ((10 - 6) / 10 × 0.4 + 0.6) × 100.
    market.hints.replies.insert("xy", FakeHints::tenWith("xy", 6));
    EXPECT_EQ(market.measure("xy")->term.demand, 76);
    // Neither a failed search nor one without apps can be measured: both give no value, not a term
    // full of zeros.
    EXPECT_FALSE(market.measure("unsearchable"));
    market.results.insert("empty", {});
    EXPECT_FALSE(market.measure("empty"));
}

TEST(MarketReadTest, AdsBlendAndPopularityRules)
{
    FakeMarket market;
    market.results.insert("photo editor", apps(40));
    // Expected popularity is written in terms of this score, so the test fixes how score and hints
    // are combined, not the value of the score itself.
    const double s = Services::competitionScore("photo editor", apps(40));
    // "photo" (the probe and the 5-character beginning) shows the term last of 16 hints: demand
    // round((1/16 × 0.4 + 0.6) × 64) = 40, and a hint place of 1/16, below the 0.08 threshold.
    market.hints.replies.insert("photo", FakeHints::tenWith("photo editor", 15, 16));
    const auto measured = market.measure("photo editor");
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->term.demand, 40);
    // With the hint place below the threshold, the score is scaled by 14 instead of 100.
    EXPECT_EQ(measured->term.popularity, Services::roundHalfAwayFromZero(14 * s));
    EXPECT_EQ(measured->term.difficulty, Services::keywordDifficulty("photo editor", apps(40)));
    EXPECT_EQ(measured->leadingApps, apps(10));
    // With impressions and exposure 100: 0.7 × 40 + 0.3 × 100.
    EXPECT_EQ(market.measure("photo editor", {{"photo editor", {10, 1, 1, 100}}})->term.demand, 58);

    // First of five hints is a place of 5/5 = 1, well over the threshold, so 0.6 is added to 0.4
    // of the score: a score of 0.5 would give 100 × (0.2 + 0.6) = 80.
    market.hints.replies.insert("photo", FakeHints::tenWith("photo editor", 0, 5));
    EXPECT_EQ(market.measure("photo editor")->term.popularity, Services::roundHalfAwayFromZero(100 * (0.4 * s + 0.6)));
    market.hints.replies.remove("photo");
    EXPECT_EQ(market.measure("photo editor")->term.popularity, std::min(Services::roundHalfAwayFromZero(100 * s), 69));

    // Without hints a crowded market's popularity stops at 69.
    market.results.insert("weather", apps(200));
    // The uncapped figure must lie above 69, or the next check would pass without the cap doing
    // anything.
    ASSERT_GE(Services::roundHalfAwayFromZero(100 * Services::competitionScore("weather", apps(200))), 71);
    EXPECT_EQ(market.measure("weather")->term.popularity, 69);
}

TEST(MarketReadTest, ReadsTheGenreAndTheFirstTenDistinctTerms)
{
    FakeMarket market;
    QStringList terms{" Finance\t", "budget"};
    // Finance, budget and term 0 to term 10 make 13 distinct terms, so term 8 to term 10 find no
    // place among the ten.
    for (int i = 0; i < 11; ++i)
        terms.append(QStringLiteral("term %1").arg(i));
    const QStringList expected{"finance", "budget", "term 0", "term 1", "term 2", "term 3",
                               "term 4", "term 5", "term 6", "term 7"};
    for (const QString &term : expected)
        market.results.insert(term, apps(3));
    // The term " Finance\t" trims and lower-cases to the same text as the genre, so the two are
    // searched once and share one place.
    const auto summary = syncWait(readMarket(market.sources(), "Finance", terms, "us", {}));
    ASSERT_TRUE(summary);
    // Both lists are sorted because the order of the searches is not part of the check; a term
    // searched twice would still show as an extra entry.
    QStringList searched = market.searched;
    searched.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(searched, sortedExpected);
    EXPECT_EQ(summary->genre, "Finance");
    EXPECT_EQ(summary->sampleSize, 10);

    FakeMarket none;
    // Here both searches fail, so there is no summary. In the next read a blank genre and blank
    // terms leave nothing to search, and the count stays at the two searches of this one.
    EXPECT_FALSE(syncWait(readMarket(none.sources(), "Finance", {"budget"}, "us", {})));
    EXPECT_FALSE(syncWait(readMarket(none.sources(), "", {" ", "\t"}, "us", {})));
    EXPECT_TRUE(none.searched.size() == 2);
}

TEST(MarketReadTest, OneTermGivesItsOwnFiguresAndThePulseOfItsApps)
{
    FakeMarket market;
    market.results.insert("budget", apps(12));
    const QDateTime day(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // App 1 alone has a review, so the pulse counts one app although the search lists twelve.
    market.reviews.insert(1, {AppReview{day, 2, {}, QStringLiteral("Would love a shared budget for two people")}});
    const auto summary = syncWait(readMarket(market.sources(), "", {"Budget"}, "us", {}));
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->terms.size(), 1);
    const MarketTerm &term = summary->terms.first();
    EXPECT_EQ(summary->demand, term.demand);
    EXPECT_EQ(summary->competition, term.difficulty);
    EXPECT_EQ(summary->opportunity, term.opportunity());
    EXPECT_EQ(summary->sampleSize, 1);
    ASSERT_TRUE(summary->pulse);
    EXPECT_EQ(summary->pulse->appsSampled, 1);
    EXPECT_EQ(summary->pulse->requests.first().appName, "App 1");
}

TEST(MarketReadTest, PulseAppsAreTheMostFrequentThenTheMostRated)
{
    // Apps 2 and 3 are listed twice and lead, 2 with 500 ratings before 3 with 60. The rest appear
    // once and go by ratings: 10, 9, 7, 5. Six are taken, so apps 8 and 7, with 2 and 1 ratings,
    // fall out.
    const QList<Model::AppStoreApp> seen{app(1, 10), app(2, 500), app(3, 50), app(2, 500), app(4, 5), app(5, 7),
                                         app(6, 9),  app(7, 1),   app(8, 2),  app(3, 60)};
    QList<qint64> ids;
    for (const auto &chosen : pulseApps(seen))
        ids.append(chosen.trackId);
    EXPECT_EQ(ids, (QList<qint64>{2, 3, 1, 6, 5, 4}));
    EXPECT_EQ(pulseApps(seen).at(1).userRatingCount, 60); // the last record seen of an id
}

TEST(MarketReadTest, SummaryAveragesSortsAndJudges)
{
    // The expected opportunities fit the square root of demand × (100 − difficulty): a gives √(10
    // × 10) = 10, b √(81 × 81) = 81 and c √(25 × 100) = 50.
    const QList<MarketTerm> terms{{"a", 10, 0, 90}, {"b", 81, 0, 19}, {"c", 25, 0, 0}};
    const MarketSummary summary = MarketSummary::of("Games", terms, std::nullopt);
    EXPECT_EQ(summary.demand, 39);        // 116 / 3 = 38.67
    EXPECT_EQ(summary.competition, 36);   // 109 / 3 = 36.33
    EXPECT_EQ((MarketTerm{"x", 81, 0, 19}).opportunity(), 81);
    // A difficulty over 100 would make the product negative; the result is then 0. A demand of -1
    // gives -1 back.
    EXPECT_EQ((MarketTerm{"x", 50, 0, 150}).opportunity(), 0);
    EXPECT_EQ((MarketTerm{"x", -1, 0, 10}).opportunity(), -1);
    EXPECT_EQ(summary.opportunity, 47);   // (10 + 81 + 50) / 3
    EXPECT_EQ(summary.terms.first().term, "b");
    EXPECT_EQ(MarketSummary::of("Games", {{"a", 1, 0, 100}, {"b", 1, 0, 100}}, std::nullopt).terms.first().term, "a");

    // The pairs sit on the edges of the bands: demand stops being low at 20 and is high from 50,
    // competition stops being low at 45 and is heavy from 70. A value on an edge belongs to the
    // upper band, so 19/44 is thin but 20/45 is balanced.
    const struct {
        int demand;
        int competition;
        QString verdict;
    } cells[] = {
        {20, 45, "Balanced market: steady demand and fair competition."},
        {19, 44, "Untapped or thin: low demand, but little standing in your way."},
        {50, 70, "Hot but crowded: lots of demand, and strong incumbents to beat."},
        {49, 69, "Balanced market: steady demand and fair competition."},
        {19, 70, "Tough: limited demand and heavy competition. Niche down."},
        {50, 44, "Goldmine: high demand and surprisingly low competition."},
    };
    for (const auto &cell : cells) {
        MarketSummary judged;
        judged.demand = cell.demand;
        judged.competition = cell.competition;
        EXPECT_EQ(judged.verdict(), cell.verdict) << cell.demand << "/" << cell.competition;
    }
}

TEST(MarketReadTest, StoredReadsNeedEveryKeyButThePulse)
{
    MarketSummary summary = MarketSummary::of("Games", {{"a", 10, 20, 30}}, std::nullopt);
    EXPECT_FALSE(summary.toJson().contains("pulse"));
    EXPECT_EQ(MarketSummary::fromJson(summary.toJson()), summary);
    QJsonObject withoutSample = summary.toJson();
    withoutSample.remove("sampleSize");
    EXPECT_THROW(MarketSummary::fromJson(withoutSample), Support::JsonDecodeError);

    QTemporaryDir folder;
    const auto clock = std::make_shared<Support::ManualClock>();
    Services::DerivedCache cache(folder.filePath("derived-cache.json"), clock);
    summary.pulse = MarketPulse{1.5, 1, {}};
    storeMarket(cache, "market-cat|Games|us", summary);
    EXPECT_EQ(cachedMarket(cache, "market-cat|Games|us"), summary);
    // 43200 seconds are twelve hours; an entry exactly that old already counts as stale.
    clock->advance(std::chrono::seconds(43200));
    EXPECT_FALSE(cachedMarket(cache, "market-cat|Games|us"));
    // A bare number is not the JSON object a summary is stored as; the read treats it as an absent
    // market and does not throw.
    cache.setEntry(Services::DerivedCache::Section::market, "market-x", QJsonValue(3));
    EXPECT_FALSE(cachedMarket(cache, "market-x"));
    EXPECT_FALSE(cache.entry(Services::DerivedCache::Section::market, "market-x")); // dropped
}
