/*
 * Tests how autocomplete replies become a demand figure, and how that figure is blended with ad
 * signals, filtered and merged into suggestion lists. A test fills the replies of a FakeHints
 * object, passes its lookup to the code under test and, for the ladder itself, compares the texts
 * asked with an exact list. The later tests build on the same ladder scores, so changing a score
 * also moves the numbers expected there.
 */
#include "Research/DemandLadder.h"
#include "Research/DemandMapping.h"
#include "Research/TrendingAnalyzer.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;
using Model::DemandSource;

namespace {

std::optional<Services::DemandEstimate> ladder(const QString &term, const DemandLadderRules &rules, FakeHints &hints)
{
    return Support::syncWait(ladderDemand(term, 143441, rules, hints.lookup()));
}

} // namespace

TEST(DemandLadderTest, TypedBeginningsFindTheTermFirst)
{
    struct Case
    {
        QString term;
        // A beginning with no entry here is still asked and logged, but does not find the term, so
        // the ladder goes on to its next step.
        QHash<QString, QStringList> replies;
        std::optional<int> demand;
        // Compared whole and in order, so a request made after the term was found fails the case
        // just as a missing one does.
        QStringList asked;
    };
    const QString longTerm = QStringLiteral("meditation timer"); // 16 characters
    const QList<Case> cases{
        // First of ten hints after 2, 3 and 5 typed characters: 100, 88, 64.
        {QStringLiteral("yoga flow"), {{"yo", FakeHints::tenWith("yoga flow")}}, 100, {"yo"}},
        {QStringLiteral("yoga flow"), {{"yog", FakeHints::tenWith("yoga flow")}}, 88, {"yo", "yog"}},
        {QStringLiteral("yoga flow"), {{"yoga ", FakeHints::tenWith("yoga flow")}}, 64, {"yo", "yog", "yoga "}},
        // A four-character term tries 2 and 3 characters only, then its words (it has one: nothing).
        {QStringLiteral("yoga"), {}, std::nullopt, {"yo", "yog"}},
        // A long term found only among its own hints gets 16.
        {longTerm, {{longTerm, {"meditation", longTerm}}}, 16, {"me", "med", "medit", longTerm}},
        // A two-word term is found through its second word as the last resort (34·10/10 + 16 = 50).
        {QStringLiteral("calm sleep"), {{"sleep", FakeHints::tenWith("calm sleep")}}, 50,
         {"ca", "cal", "calm ", "calm sleep", "sleep"}},
        // One character: no request at all.
        {QStringLiteral(" Y "), {}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        FakeHints hints;
        hints.replies = c.replies;
        const auto read = ladder(c.term, trendingLadder, hints);
        EXPECT_EQ(read ? std::optional<int>(read->demand) : std::nullopt, c.demand) << c.term.toStdString();
        if (read) {
            EXPECT_EQ(read->source, DemandSource::autocomplete);
            EXPECT_EQ(read->confidence, 1);
        }
        EXPECT_EQ(hints.asked, c.asked) << c.term.toStdString();
    }
}

TEST(DemandLadderTest, ExplorationTriesSixBeginningsAndTwoLaterWords)
{
    FakeHints hints;
    // These hints lack the term, which shows that a reply alone does not stop the ladder; the term
    // itself has to be in it.
    hints.replies = {{"photo", FakeHints::tenWith("filler")}};
    EXPECT_EQ(ladder(QStringLiteral("photo frame art"), exploreLadder, hints), std::nullopt);
    // Beginnings of 2, 3, 4, 5, 6 and 8 characters, then the whole phrase, then the second and
    // third words. The first word is not asked a second time.
    EXPECT_EQ(hints.asked, (QStringList{"ph", "pho", "phot", "photo", "photo ", "photo fr", "photo frame art",
                                        "frame", "art"}));
}

TEST(DemandLadderTest, AppleAdsSignalBlendsIntoPhraseDemand)
{
    FakeHints hints;
    // Demand 40 through the second word: round(34·7/10 + 16).
    hints.replies = {{"timer", FakeHints::tenWith("focus timer", 3)}};
    // The expected values fit a blend of seven tenths measured demand and three tenths of the
    // signal's fourth number: 0.7·40 + 0.3·80 = 52. The key is lower case and still matches the
    // phrase "Focus Timer".
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals{{"focus timer", {500, 20, 5, 80}}};
    EXPECT_EQ(Support::syncWait(phraseDemand(QStringLiteral("Focus Timer"), 1, {}, hints.lookup())), 40);
    EXPECT_EQ(Support::syncWait(phraseDemand(QStringLiteral("Focus Timer"), 1, adsSignals, hints.lookup())), 52);

    // A one-character phrase measures 0, unless a signal lifts it.
    EXPECT_EQ(Support::syncWait(phraseDemand(QStringLiteral("x"), 1, {}, hints.lookup())), 0);
    EXPECT_EQ(Support::syncWait(phraseDemand(QStringLiteral("x"), 1, {{"x", {10, 0, 0, 90}}}, hints.lookup())), 27);

    const TrendingKeyword blended = Support::syncWait(
        measureCandidate(QStringLiteral("focus timer"), 51, 1, Services::AppleAdsKeywordSignal{500, 20, 5, 80}, hints.lookup()));
    EXPECT_EQ(blended, (TrendingKeyword{QStringLiteral("focus timer"), 52, 51, 2, DemandSource::appleAdsObserved, 500}));
    // With its first three numbers at 0 the signal adds nothing: demand stays 0 instead of 0.3·90
    // = 27, and the source is competitionProxy. A first number of 1 is enough for a signal to
    // count in the fourteen and fifteen test below.
    const TrendingKeyword unseen = Support::syncWait(
        measureCandidate(QStringLiteral("zq"), 30, 1, Services::AppleAdsKeywordSignal{0, 0, 0, 90}, hints.lookup()));
    EXPECT_EQ(unseen, (TrendingKeyword{QStringLiteral("zq"), 0, 30, 0, DemandSource::competitionProxy, 0}));
}

TEST(DemandMappingTest, KeepsSearchedPhrasesInFinishingOrderAndReportsThemByDemand)
{
    Support::ManualClock clock;
    FakeHints hints;
    hints.clock = &clock;
    hints.replies = {
        {"ca", FakeHints::tenWith("calm", 0)},        // calm: 100
        {"sl", FakeHints::tenWith("sleep sounds", 9)}, // sleep sounds: round((0.1·0.4+0.6)·100) = 64
    };
    // Calm comes first in the input but its hints take a second longer, so finishing order and
    // input order differ.
    hints.delays = {{"ca", std::chrono::seconds(2)}, {"sl", std::chrono::seconds(1)}};
    QList<QList<KeywordSuggestion>> reported;
    // The callback fills reported by reference while the task runs, so the list has to outlive the
    // task. The phrase "ab" finds no hints and causes neither a result nor a report.
    auto task = mapPhrasesToDemand({QStringLiteral("Calm"), QStringLiteral("ab"), QStringLiteral("Sleep Sounds")}, 1, {},
                                   hints.lookup(), [&](const QList<KeywordSuggestion> &list) { reported.append(list); });
    clock.advance(std::chrono::seconds(3));
    const QList<KeywordSuggestion> result = Support::syncWait(std::move(task));
    // Finishing order in the result, demand order in the reports; the caller's spelling is kept.
    EXPECT_EQ(result, (QList<KeywordSuggestion>{{"Sleep Sounds", 64, true}, {"Calm", 100, true}}));
    // A report carries the whole list so far, sorted again by demand, not just the phrase that has
    // finished.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0], (QList<KeywordSuggestion>{{"Sleep Sounds", 64, true}}));
    EXPECT_EQ(reported[1], (QList<KeywordSuggestion>{{"Calm", 100, true}, {"Sleep Sounds", 64, true}}));
}

TEST(DemandMappingTest, DemandsOfFourteenFifteenAndSixty)
{
    // 60: place 5 of 32 hints after 5 typed characters, round((27/32·0.4 + 0.6)·64).
    FakeHints hints;
    hints.replies = {{"focus", FakeHints::tenWith("focus music", 5, 32)}};
    // Phrases without autocomplete evidence measure 0; adsSignals of exposure 47 and 50 lift them to 14 and 15.
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals{{"cat fourteen", {1, 0, 0, 47}},
                                                                  {"dog fifteen", {1, 0, 0, 50}}};
    // The cut lies between the two lifted phrases: 0.3·47 = 14.1 rounds to 14 and is dropped,
    // while 0.3·50 = 15 is kept.
    const QList<KeywordSuggestion> result = Support::syncWait(
        mapPhrasesToDemand({"cat fourteen", "focus music", "dog fifteen"}, 1, adsSignals, hints.lookup()));
    EXPECT_EQ(result, (QList<KeywordSuggestion>{{"focus music", 60, true}, {"dog fifteen", 15, true}}));

    int calls = 0;
    // When no phrase is kept the callback does not run at all, so it cannot serve as a sign that
    // the mapping has ended.
    EXPECT_TRUE(Support::syncWait(mapPhrasesToDemand({"zz"}, 1, {}, hints.lookup(), [&](const auto &) { ++calls; })).isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(DemandMappingTest, MergeAppendsOnlyNewTextsWithoutReordering)
{
    const QList<KeywordSuggestion> current{{"yoga", 5, false}, {"pilates", 3, false}};
    // Texts are compared with their case, so "Yoga" is new beside "yoga". The current "pilates"
    // keeps its 3 against the mined 90, and of the two "barre" entries the first one stays.
    const QList<KeywordSuggestion> mined{{"pilates", 90, true}, {"Yoga", 40, true}, {"barre", 30, true}, {"barre", 20, true}};
    EXPECT_EQ(mergeSuggestions(current, mined), (QList<KeywordSuggestion>{{"yoga", 5, false}, {"pilates", 3, false},
                                                                           {"Yoga", 40, true}, {"barre", 30, true}}));
}
