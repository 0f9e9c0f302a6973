#include "Services/KeywordMeasurement.h"

#include "MeasurementFixtures.h"

#include "Services/CompetitionFormulas.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Model::DemandSource;
using Services::Testing::resultApp;
using Services::Testing::resultList;
using Services::Testing::ScriptedHints;
using Services::Testing::tenHintsWith;
using Services::AppleAdsKeywordSignal;
using Services::DemandEstimate;
using Services::KeywordMetrics;
using Support::syncWait;

namespace {

DemandEstimate estimate(int demand, DemandSource source = DemandSource::autocomplete, int confidence = 1)
{
    DemandEstimate value;
    value.demand = demand;
    value.source = source;
    value.confidence = confidence;
    return value;
}

const AppleAdsKeywordSignal observedAds{500, 20, 5, 80};

// Results of the one-word term "yoga" whose competition score is exactly known:
// 200 results with no ratings give 0.3 + 0.2 = 0.5; a leader with 9,999,999 ratings adds 0.5 more.
const QList<Model::AppStoreApp> halfCompetition = resultList(200);
const QList<Model::AppStoreApp> fullCompetition = resultList(200, 9'999'999);

struct FiguresCase {
    const char *name;
    QList<Model::AppStoreApp> results;
    std::optional<QStringList> probeHints;
    DemandEstimate estimate;
    std::optional<AppleAdsKeywordSignal> ads;
    std::optional<int> applePopularity;
    int popularity;
    int demand;
    int confidence;
    DemandSource source;
    int adsImpressions;
};

} // namespace

TEST(KeywordMeasurementTest, CompetitionScoresOfTheFixturesAreExact)
{
    EXPECT_DOUBLE_EQ(Services::competitionScore(QStringLiteral("yoga"), halfCompetition), 0.5);
    EXPECT_DOUBLE_EQ(Services::competitionScore(QStringLiteral("yoga"), fullCompetition), 1.0);
}

TEST(KeywordMeasurementTest, PopularityAndDemandFollowHintsAdsAndApplePopularity)
{
    const QStringList termFirst{QStringLiteral("yoga"), QStringLiteral("yoga mat")};
    const QStringList termAsWord{QStringLiteral("hot yoga"), QStringLiteral("pilates")};
    const QStringList termMissing{QStringLiteral("pilates")};
    const DemandEstimate proxy = estimate(10, DemandSource::competitionProxy, 1);
    const AppleAdsKeywordSignal noImpressions{0, 3, 1, 80};

    const FiguresCase cases[] = {
        // No probe hints at all: competition alone, never above 69.
        {"no hints, strong competition", fullCompetition, std::nullopt, proxy, {}, {}, 69, 10, 1,
         DemandSource::competitionProxy, 0},
        {"no hints, half competition", halfCompetition, std::nullopt, proxy, {}, {}, 50, 10, 1,
         DemandSource::competitionProxy, 0},
        // x = 1: round(100 × (0.4 × 0.5 + 0.6)).
        {"term first among hints", halfCompetition, termFirst, proxy, {}, {}, 80, 10, 1,
         DemandSource::competitionProxy, 0},
        // x = 0.7 × 2/2: round(100 × (0.2 + 0.42)).
        {"term as a whole word of a hint", halfCompetition, termAsWord, proxy, {}, {}, 62, 10, 1,
         DemandSource::competitionProxy, 0},
        // x = 0.08: round(14 × 0.5), kept while demand is 14 or less.
        {"hints without the term", halfCompetition, termMissing, proxy, {}, {}, 7, 10, 1,
         DemandSource::competitionProxy, 0},
        {"empty hint list", halfCompetition, QStringList{}, proxy, {}, {}, 7, 10, 1,
         DemandSource::competitionProxy, 0},
        {"demand 14 does not lift", halfCompetition, termMissing, estimate(14), {}, {}, 7, 14, 1,
         DemandSource::autocomplete, 0},
        // Demand 40 lifts the weak popularity: round(100 × (0.2 + 0.24)).
        {"demand lifts a weak popularity", halfCompetition, termMissing, estimate(40), {}, {}, 44, 40, 1,
         DemandSource::autocomplete, 0},
        // round(0.7 × 40 + 0.3 × 80) = 52.
        {"ads signal blended", halfCompetition, termFirst, estimate(40), observedAds, {}, 80, 52, 2,
         DemandSource::appleAdsObserved, 500},
        {"ads signal without impressions", halfCompetition, termFirst, estimate(40), noImpressions, {}, 80, 40, 1,
         DemandSource::autocomplete, 0},
        {"apple popularity 0 ignored", halfCompetition, termFirst, estimate(40), {}, 0, 80, 40, 1,
         DemandSource::autocomplete, 0},
        {"apple popularity above 100 held", halfCompetition, termFirst, estimate(40), {}, 150, 80, 100, 2,
         DemandSource::applePopularity, 0},
        // Apple's figure wins the demand; the blended impressions are still reported.
        {"apple popularity over ads", halfCompetition, termFirst, estimate(40), observedAds, 35, 80, 35, 2,
         DemandSource::applePopularity, 500},
        // The lift uses the final demand: round(100 × (0.2 + 0.3)).
        {"apple popularity lifts popularity", halfCompetition, termMissing, proxy, {}, 50, 50, 50, 2,
         DemandSource::applePopularity, 0},
    };
    for (const FiguresCase &c : cases) {
        SCOPED_TRACE(c.name);
        const KeywordMetrics metrics = Services::liveMetrics(QStringLiteral("yoga"), 1, c.results, c.probeHints,
                                                             c.estimate, c.ads, c.applePopularity);
        EXPECT_EQ(metrics.popularity, c.popularity);
        EXPECT_EQ(metrics.demand, c.demand);
        EXPECT_EQ(metrics.confidence, c.confidence);
        EXPECT_EQ(metrics.demandSource, c.source);
        EXPECT_EQ(metrics.adsImpressions, c.adsImpressions);
        EXPECT_EQ(metrics.rankedAppsTotal, 200);
    }
}

TEST(KeywordMeasurementTest, PositionIconsAndTotalComeFromTheResults)
{
    QList<Model::AppStoreApp> results = resultList(7);
    const KeywordMetrics found = Services::liveMetrics(QStringLiteral("Yoga Mat"), 1003, results, std::nullopt,
                                                       estimate(20), {}, {});
    EXPECT_EQ(found.position, 3);
    EXPECT_EQ(found.rankedAppsTotal, 7);
    // Five icons, the 512 px one where present (odd ids), else the 100 px one.
    EXPECT_EQ(found.topIcons, (QStringList{
                                  QStringLiteral("https://img.example.com/1001/512.png"),
                                  QStringLiteral("https://img.example.com/1002/100.png"),
                                  QStringLiteral("https://img.example.com/1003/512.png"),
                                  QStringLiteral("https://img.example.com/1004/100.png"),
                                  QStringLiteral("https://img.example.com/1005/512.png"),
                              }));
    EXPECT_EQ(found.difficulty, Services::keywordDifficulty(QStringLiteral("Yoga Mat"), results));

    // The first occurrence counts when an app is listed twice.
    results.append(resultApp(1003));
    EXPECT_EQ(Services::liveMetrics(QStringLiteral("yoga"), 1003, results, {}, estimate(20), {}, {}).position, 3);

    const KeywordMetrics absent = Services::liveMetrics(QStringLiteral("yoga"), 42, results, {}, estimate(20), {}, {});
    EXPECT_EQ(absent.position, 0);

    // A test app is never placed, even against a result carrying its id.
    results.prepend(resultApp(-1));
    EXPECT_EQ(Services::liveMetrics(QStringLiteral("yoga"), -1, results, {}, estimate(20), {}, {}).position, 0);

    const KeywordMetrics none =
        Services::liveMetrics(QStringLiteral("yoga"), 42, {}, QStringList{QStringLiteral("yoga")}, estimate(0), {}, {});
    EXPECT_EQ(none.position, 0);
    EXPECT_EQ(none.rankedAppsTotal, 0);
    EXPECT_TRUE(none.topIcons.isEmpty());
    EXPECT_EQ(none.difficulty, 0);
    EXPECT_EQ(none.popularity, 60); // no competition, term first among hints: round(100 × 0.6)
}

namespace {

struct DemandCase {
    const char *name;
    QString term;
    qint64 resultCount;
    QHash<QString, QStringList> replies;
    int demand;
    DemandSource source;
    int confidence;
    QStringList asked;
};

} // namespace

TEST(KeywordMeasurementTest, DemandEstimateProbesPrefixesShortestFirst)
{
    const QString meditation = QStringLiteral("meditation");
    const QStringList meditationPrefixes{"me", "med", "medi", "medit", "medita", "meditati"};
    const DemandCase cases[] = {
        {"one character, many results", "a", 50, {}, 0, DemandSource::competitionProxy, 1, {}},
        {"one character after trimming, few results", " B \n", 10, {}, 0, DemandSource::competitionProxy, 0, {}},
        {"blank term", "  ", 0, {}, 0, DemandSource::competitionProxy, 0, {}},
        // Index 0 of 10 after 2 characters: round((0.4 + 0.6) × 100); no longer prefix is asked.
        {"hit at the 2-letter prefix", "yoga", 50, {{"yo", tenHintsWith("yoga")}}, 100, DemandSource::autocomplete, 2,
         {"yo"}},
        {"trimmed and lower-cased first", " Yoga\n", 10, {{"yo", tenHintsWith("yoga")}}, 100,
         DemandSource::autocomplete, 1, {"yo"}},
        // Hints compare lower-cased.
        {"hint in capitals", "yoga", 10, {{"yo", tenHintsWith("YOGA")}}, 100, DemandSource::autocomplete, 1, {"yo"}},
        // Index 0 of 10 after 8 characters: round(1 × 28).
        {"hit after 8 characters", meditation, 50, {{"meditati", tenHintsWith(meditation)}}, 28,
         DemandSource::autocomplete, 2, meditationPrefixes},
        // A 4-character term is not probed at 5, 6 or 8 characters; one word gives estimateDemand nothing.
        {"short term missed everywhere", "yoga", 200, {{"yo", tenHintsWith("yoga mat")}}, 14,
         DemandSource::competitionProxy, 1, {"yo", "yog", "yoga"}},
        {"no results, no hints", "zzzz", 0, {}, 0, DemandSource::competitionProxy, 0, {"zz", "zzz", "zzzz"}},
        {"long term found only whole", meditation, 10, {{meditation, {"meditation app", meditation}}}, 16,
         DemandSource::autocomplete, 1, meditationPrefixes + QStringList{meditation}},
        // The later words' hints: "calm yoga app" first among 2 hints of "app": round(1 × 34 + 16).
        {"phrase found under its third word", "calm yoga app", 50, {{"app", {"calm yoga app", "app store"}}}, 50,
         DemandSource::autocomplete, 2,
         {"ca", "cal", "calm", "calm ", "calm y", "calm yog", "calm yoga app", "yoga", "app"}},
    };
    for (const DemandCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHints hints(c.replies);
        const DemandEstimate result =
            syncWait(Services::estimateTermDemand(c.term, c.resultCount, 143444, hints.lookup()));
        EXPECT_EQ(result.demand, c.demand);
        EXPECT_EQ(result.source, c.source);
        EXPECT_EQ(result.confidence, c.confidence);
        EXPECT_EQ(result.adsImpressions, 0);
        EXPECT_FALSE(result.adsExposure.has_value());
        EXPECT_EQ(hints.asked, c.asked);
        for (qint64 storefront : hints.storefronts)
            EXPECT_EQ(storefront, 143444);
    }
}

namespace {

struct LadderCase {
    const char *name;
    Services::MeasurementLadder ladder;
    QString term;
    QHash<QString, QStringList> replies;
    int popularity;
    int demand;
    DemandSource source;
    QStringList asked;
};

} // namespace

// Both measurements climb one ladder; they differ only in its probe lengths, how many later words
// they try and whether a popular term stops before demand is probed.
TEST(KeywordMeasurementTest, TheHeldResultsAndLiveLaddersDifferOnlyWhereConfigured)
{
    const QString meditation = QStringLiteral("meditation");
    // First of five probe hints: popularity round(100 × (0.4 × 0.5 + 0.6 × 1)) = 80.
    const QStringList standsOut{meditation, "filler 1", "filler 2", "filler 3", "filler 4"};
    // Probe hints that do not hold the term: popularity round(14 × competition), below the stop.
    const QStringList unrelated{"something else"};
    const LadderCase cases[] = {
        {"held: a term standing out stops", Services::heldResultsLadder, meditation, {{"medita", standsOut}}, 80, -1,
         DemandSource::competitionProxy, {"medita"}},
        // Found again at 6 letters: round(1 × (100 − 12 × 4)) = 52.
        {"live: the same term is probed for demand", Services::liveLadder, meditation, {{"medita", standsOut}}, 80, 52,
         DemandSource::autocomplete, {"medita", "me", "med", "medi", "medit", "medita"}},
        // Found only under the 4-letter prefix, which the held-results ladder skips: the competition
        // proxy of 200 results (14) leaves the popularity at round(14 × 0.5) = 7.
        {"held: skips the 4-letter prefix", Services::heldResultsLadder, meditation,
         {{"medita", unrelated}, {"medi", tenHintsWith(meditation)}}, 7, 14, DemandSource::competitionProxy,
         {"medita", "me", "med", "medit", meditation}},
        // Demand round(1 × (100 − 12 × 2)) = 76 lifts the popularity to round(100 × (0.2 + 0.6 × 0.76)) = 66.
        {"live: finds it at 4 letters", Services::liveLadder, meditation,
         {{"medita", unrelated}, {"medi", tenHintsWith(meditation)}}, 66, 76, DemandSource::autocomplete,
         {"medita", "me", "med", "medi"}},
        // Only the third word's hints hold the phrase (competition 0.4, popularity round(14 × 0.4) = 6).
        {"held: second word only", Services::heldResultsLadder, "calm yoga app",
         {{"calm", unrelated}, {"app", {"calm yoga app", "app store"}}}, 6, 14, DemandSource::competitionProxy,
         {"calm", "ca", "cal", "calm ", "calm yoga app", "yoga"}},
        // First of two hints of "app": round(1 × 34 + 16) = 50, popularity round(100 × (0.16 + 0.3)) = 46.
        {"live: second and third words", Services::liveLadder, "calm yoga app",
         {{"calm", unrelated}, {"app", {"calm yoga app", "app store"}}}, 46, 50, DemandSource::autocomplete,
         {"calm", "ca", "cal", "calm", "calm ", "calm y", "calm yog", "calm yoga app", "yoga", "app"}},
    };
    for (const LadderCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHints hints(c.replies);
        const KeywordMetrics metrics = syncWait(Services::measureResults(c.term, 1001, resultList(200), 200, 143444,
                                                                         hints.lookup(), c.ladder));
        EXPECT_EQ(metrics.popularity, c.popularity);
        EXPECT_EQ(metrics.demand, c.demand);
        EXPECT_EQ(metrics.demandSource, c.source);
        EXPECT_EQ(metrics.position, 1);
        EXPECT_EQ(metrics.rankedAppsTotal, 200);
        EXPECT_EQ(hints.asked, c.asked);
    }
}
