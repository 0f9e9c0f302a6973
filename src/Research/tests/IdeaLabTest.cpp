/*
 * Runs analyzeIdea against a scripted workspace and checks both the report and which lookups were
 * made on the way. FakeIdeaWorkspace hands out lambdas that read its script fields and write its
 * record fields, so a test fills the script first, calls analyze, and then reads the records. The
 * tests cover the limits on niches and phrases, the demand a phrase needs before its market is
 * read, and an empty split.
 */
#include "Research/IdeaLab.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;

namespace {

// A workspace in "de" whose model answers `parts` and whose markets are scripted by top phrase.
struct FakeIdeaWorkspace
{
    FakeHints hints;
    // Left as it is, this holds no components, which is the case the last test relies on.
    Services::IdeaPartsResult parts;
    // Keyed by phrase alone, without the country. A phrase with no entry gives nullopt, which
    // stands for a market that could not be read.
    QHash<QString, IdeaMarket> markets;
    // Entries are "phrase|country", added before the market is looked up, so a read that finds
    // nothing is recorded too.
    QStringList marketReads;
    QStringList searched;
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals;

    // The lambdas capture `this`, and the coroutines reach it through their closures, so both the
    // workspace and the returned sources must outlive the tasks. The strings are taken by value so
    // that each task owns its copy.
    IdeaSources sources()
    {
        IdeaSources s;
        s.storefront = [] { return Model::Country::lookup(QStringLiteral("de")); };
        s.keywordSignals = [this](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> {
            co_return adsSignals;
        };
        s.hints = hints.lookup();
        s.rankedApps = [this](QString term, QString code) -> QCoro::Task<Services::RankedPage> {
            searched.append(term + QLatin1Char('|') + code);
            co_return Services::RankedPage{77, {}, {}};
        };
        s.ideaParts = [this](QString, QString) -> QCoro::Task<Services::IdeaPartsResult> { co_return parts; };
        s.loadMarket = [this](QString term, QString code) -> QCoro::Task<std::optional<IdeaMarket>> {
            marketReads.append(term + QLatin1Char('|') + code);
            if (const auto market = markets.constFind(term); market != markets.cend())
                co_return *market;
            co_return std::nullopt;
        };
        return s;
    }

    // Blocks until the whole analysis is done, so `progress` must be non-null but is written only
    // during this call.
    IdeaReport analyze(QStringList *progress)
    {
        return Support::syncWait(analyzeIdea(sources(), QStringLiteral("Quiz RPG"), QStringLiteral("A quiz you level up in"),
                                             [progress](const QString &text) { progress->append(text); }));
    }
};

} // namespace

TEST(IdeaLabTest, ValidatesFourNichesReadsSearchedMarketsAndProbesTheIntersection)
{
    FakeIdeaWorkspace workspace;
    // Six niches go in and four come out; the last two never get a progress message.
    for (int index = 0; index < 6; ++index)
        workspace.parts.components.append({QStringLiteral("Niche %1").arg(index), {}});
    // Niche 0: twelve phrases, only the first eight measured; "trivia night" is the only hint after
    // "tr" (demand 100), the others show nowhere. Niche 1's phrase is searched but its market unread.
    for (int index = 0; index < 12; ++index)
        workspace.parts.components[0].phrases.append(QStringLiteral("phrase number %1").arg(index));
    // Index 1 lies within the eight phrases that are measured, so replacing it there keeps the
    // phrase in play.
    workspace.parts.components[0].phrases[1] = QStringLiteral("trivia night");
    workspace.hints.replies = {{"tr", FakeHints::tenWith("trivia night", 0, 1)},
                               {"ro", FakeHints::tenWith("role playing rpg")}};
    workspace.parts.components[1].phrases = {QStringLiteral("role playing rpg")};
    workspace.parts.compoundPhrases = {QStringLiteral("quiz rpg"), QStringLiteral("trivia rpg")};
    workspace.markets.insert(QStringLiteral("trivia night"),
                             IdeaMarket{5, 3, {Services::FeatureRequest{"add rpg levels", "Trivia", 5, {}, false}}});

    QStringList progress;
    const IdeaReport report = workspace.analyze(&progress);
    ASSERT_EQ(report.components.size(), 4);
    EXPECT_EQ(report.components[0].keywords, (QList<KeywordSuggestion>{{"trivia night", 100, false}}));
    EXPECT_EQ(report.components[0].summary->earningAppCount, 3);
    // Niche 2 has no phrases, so there is nothing to choose a market by and its summary stays
    // unset.
    EXPECT_FALSE(report.components[2].summary.has_value());
    // Only the first eight phrases of niche 0 were asked about.
    EXPECT_TRUE(workspace.hints.asked.contains(QStringLiteral("phrase number 7")));
    EXPECT_FALSE(workspace.hints.asked.contains(QStringLiteral("phrase number 8")));
    // One read for each niche with a proven phrase. The second finds no market but is still
    // recorded.
    EXPECT_EQ(workspace.marketReads, (QStringList{"trivia night|de", "role playing rpg|de"}));
    // No compound phrase reached demand 15: the model's first is looked up for the supply.
    EXPECT_TRUE(report.crossoverPhrases.isEmpty());
    EXPECT_EQ(workspace.searched, QStringList{"quiz rpg|de"});
    EXPECT_EQ(report.intersectionSupply, 77);
    // "rpg" is under four characters, so no word of the second niche matches; "levels" is nobody's.
    EXPECT_TRUE(report.crossoverAsks.isEmpty());
    // Niches 2 and 3 are validated but get no "Reading" message, since neither has a proven
    // phrase: 1 + 4 + 2 + 2 = 9 messages.
    EXPECT_EQ(progress, (QStringList{
                            "Splitting the idea into its component markets…",
                            "Validating \"Niche 0\" searches…", "Reading the Niche 0 market…",
                            "Validating \"Niche 1\" searches…", "Reading the Niche 1 market…",
                            "Validating \"Niche 2\" searches…", "Validating \"Niche 3\" searches…",
                            "Probing the intersection itself…",
                            "Scanning component users' reviews for crossover asks…",
                        }));
    EXPECT_EQ(report.ideaName, QStringLiteral("Quiz RPG"));
}

TEST(IdeaLabTest, ANicheOfDemandFifteenIsProvenAndOneOfFourteenIsNot)
{
    // Nothing shows in the hints; Apple Ads saw both phrases, so their demand is 0.3 × the exposure.
    FakeIdeaWorkspace workspace;
    workspace.parts.components = {{QStringLiteral("Quiet"), {QStringLiteral("quiet market")}},
                                  {QStringLiteral("Quieter"), {QStringLiteral("quieter market")}}};
    // 0.3 × 50 = 15 just reaches the limit, while 0.3 × 47 = 14.1 gives 14 and misses it.
    workspace.adsSignals = {{"quiet market", {10, 1, 0, 50}}, {"quieter market", {10, 1, 0, 47}}};
    QStringList progress;
    const IdeaReport report = workspace.analyze(&progress);
    ASSERT_EQ(report.components.size(), 2);
    EXPECT_EQ(report.components[0].keywords, (QList<KeywordSuggestion>{{"quiet market", 15, false}}));
    // The weaker niche stays in the report with no keywords, and its market is not read.
    EXPECT_TRUE(report.components[1].keywords.isEmpty());
    EXPECT_EQ(workspace.marketReads, QStringList{"quiet market|de"});
}

TEST(IdeaLabTest, NoModelGivesAnEmptyReport)
{
    FakeIdeaWorkspace workspace;
    QStringList progress;
    const IdeaReport report = workspace.analyze(&progress);
    // Supply is 0 and not the scripted 77, because without components the intersection is not
    // looked up at all.
    EXPECT_EQ(report, (IdeaReport{QStringLiteral("Quiz RPG"), {}, {}, {}, 0}));
    EXPECT_TRUE(workspace.searched.isEmpty());
    EXPECT_EQ(report.evidenceLevel(), 0);
}
