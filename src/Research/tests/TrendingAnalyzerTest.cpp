#include "Research/TrendingAnalyzer.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Support/Json.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;
using Model::DemandSource;

namespace Velmora::Research {
inline void PrintTo(const TrendingKeyword &keyword, std::ostream *out)
{
    *out << '{' << keyword.text.toStdString() << " d" << keyword.demand << " r" << keyword.relevance << '}';
}
} // namespace Velmora::Research

TEST(TrendingAnalyzerTest, RelevanceBlendsSeedShareAndPlace)
{
    using TrendingAnalyzer::scoreCandidate;
    struct Case
    {
        QList<TrendingAnalyzer::Source> sources;
        int seedCount;
        int relevance;
    };
    const QList<Case> cases{
        {{{"photo", 1.0}}, 4, 51},  // 0.65·0.25 + 0.35·1 = 0.5125
        {{{"photo", 1.0}}, 10, 42}, // 0.415 rounds up
        {{{"photo", 0.1}}, 10, 10}, // listed last of ten by one seed of ten
        // A seed listing the candidate twice counts once in the share, twice in the mean.
        {{{"photo", 1.0}, {"photo", 0.5}, {"edit", 0.5}}, 4, 56}, // 0.65·0.5 + 0.35·(2/3)
    };
    for (const Case &c : cases)
        EXPECT_EQ(scoreCandidate(QStringLiteral("x"), c.sources, c.seedCount).relevance, c.relevance);
    EXPECT_DOUBLE_EQ(scoreCandidate(QStringLiteral("x"), {{"photo", 1.0}}, 4).discoveryStrength, 0.5125);
}

TEST(TrendingAnalyzerTest, WholeWordIsJudgedByTheCharacterAfterALeadingSeed)
{
    struct Case
    {
        const char *candidate;
        bool whole;
    };
    const QList<Case> cases{
        {"photo editor", true}, {"photo-editor", true}, {"edit photo", true}, {"photo", true},
        {"photo: collage", true}, {"photography", false}, {"photography photo", false},
        {"best photo app", true}, {"telephoto", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(containsWholeWord(QStringLiteral("photo"), QString::fromUtf8(c.candidate)), c.whole) << c.candidate;
}

TEST(TrendingAnalyzerTest, FinalOrderIsDemandTimesRelevanceThenRelevanceThenText)
{
    QList<TrendingKeyword> keywords{
        {"first", 50, 40, 1, DemandSource::autocomplete, 0},   // 20
        {"second", 50, 80, 1, DemandSource::autocomplete, 0},  // 40
        {"third", 30, 100, 1, DemandSource::autocomplete, 0},  // 30
        {"zeta", 40, 50, 1, DemandSource::autocomplete, 0},    // 20, more relevant than "first"
        {"alpha", 50, 40, 1, DemandSource::autocomplete, 0},   // 20, ties "first": text order
    };
    TrendingAnalyzer::sortTrending(keywords);
    QStringList order;
    for (const TrendingKeyword &keyword : keywords)
        order.append(keyword.text);
    EXPECT_EQ(order, (QStringList{"second", "third", "zeta", "alpha", "first"}));
}

TEST(TrendingAnalyzerTest, DiscoversFiltersAndMeasuresCandidatesAroundTheSeeds)
{
    FakeHints hints;
    const QString tooLong = QStringLiteral("photo ") + QString(55, QLatin1Char('x')); // 61 characters
    hints.replies = {
        {"photo", {"photo video", "Photo Collage", "photography", "video", "photo", "photo booth", tooLong,
                   "photo frame"}},
        {"video", {"photo video", "video editor"}},
        {"ph", FakeHints::tenWith("photo video")},
    };
    QList<QList<TrendingKeyword>> partials;
    const QList<TrendingKeyword> result = Support::syncWait(TrendingAnalyzer::analyze(
        {" Photo", "photo", "VIDEO", "ok"}, 143441, {QStringLiteral("photo booth")},
        {{"photo collage", {300, 1, 0, 60}}},
        [&](const QList<TrendingKeyword> &list) { partials.append(list); }, hints.lookup()));

    // Seeds: photo and video ("ok" is too short, the repeat counts once), so shares are out of two.
    // photo video: both seeds list it first: relevance 100; first hint after "ph": demand 100.
    // photo collage: 0.325 + 0.35·7/8 → 63; second of eight after "photo": 61, with Apple Ads 61.
    // video editor: 0.325 + 0.35·1/2 → 50; second of two after "video": 51.
    // photo frame: 0.325 + 0.35·1/8 → 37; last of eight after "photo": 42.
    // "photography" is no whole word, "video" and "photo" are seeds, "photo booth" is excluded, and
    // the 61-character hint is too long.
    EXPECT_EQ(result, (QList<TrendingKeyword>{
                          {"photo video", 100, 100, 1, DemandSource::autocomplete, 0},
                          {"photo collage", 61, 63, 2, DemandSource::appleAdsObserved, 300},
                          {"video editor", 51, 50, 1, DemandSource::autocomplete, 0},
                          {"photo frame", 42, 37, 1, DemandSource::autocomplete, 0},
                      }));
    ASSERT_EQ(partials.size(), 4);
    EXPECT_EQ(partials.last(), result);
    EXPECT_EQ(hints.asked.mid(0, 2), (QStringList{"photo", "video"}));
}

TEST(TrendingAnalyzerTest, SeedAndCandidateLimits)
{
    int partialCalls = 0;
    FakeHints none;
    EXPECT_TRUE(Support::syncWait(TrendingAnalyzer::analyze({"ab", " x "}, 1, {}, {}, [&](const auto &) { ++partialCalls; },
                                                            none.lookup()))
                    .isEmpty());
    EXPECT_EQ(partialCalls, 0);
    EXPECT_TRUE(none.asked.isEmpty());

    // Twelve seeds: only the first ten are asked. Three of them list the same 45 candidates, each
    // then relevant enough (share 3/10 alone gives 19.5 → 20); exactly 40 are measured.
    FakeHints hints;
    QStringList seeds;
    for (int index = 0; index < 12; ++index)
        seeds.append(QStringLiteral("seed%1").arg(index, 2, 10, QLatin1Char('0')));
    QStringList listed;
    for (int index = 0; index < 45; ++index)
        listed.append(QStringLiteral("seed00 seed01 seed02 t%1").arg(index, 2, 10, QLatin1Char('0')));
    hints.replies = {{"seed00", listed}, {"seed01", listed}, {"seed02", listed}};
    const QList<TrendingKeyword> result =
        Support::syncWait(TrendingAnalyzer::analyze(seeds, 1, {}, {}, {}, hints.lookup()));
    EXPECT_EQ(hints.asked.mid(0, 10), seeds.mid(0, 10));
    EXPECT_FALSE(hints.asked.contains(QStringLiteral("seed10")));
    EXPECT_FALSE(hints.asked.contains(QStringLiteral("seed11")));
    EXPECT_EQ(result.size(), 40);
}

TEST(TrendingAnalyzerTest, JsonKeepsEveryField)
{
    const TrendingKeyword keyword{"yoga for kids", 44, 63, 2, DemandSource::appleAdsObserved, 120};
    EXPECT_EQ(TrendingKeyword::fromJson(keyword.toJson()), keyword);
    QJsonObject broken = keyword.toJson();
    broken.insert(QStringLiteral("source"), QStringLiteral("guess"));
    EXPECT_THROW(TrendingKeyword::fromJson(broken), Support::JsonDecodeError);
}
