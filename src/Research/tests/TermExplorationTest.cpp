/*
 * Runs the term exploration end to end on scripted data. FakeWorkspace hands exploreTerms
 * callbacks that read its fields and record what was asked; explore() starts the task, moves the
 * manual clock and waits for the result. The tests fill the fields first, then compare the
 * returned terms, progress texts, partial lists and recorded requests. A workspace keeps its
 * records between runs, so each scenario gets a new one.
 */
#include "Research/TermExploration.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Support/Json.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;
using Testing::textsOf;
using namespace std::chrono_literals;

namespace Velmora::Research {
inline void PrintTo(const ExploredTerm &term, std::ostream *out)
{
    *out << '{' << term.text.toStdString() << " d" << term.demand << " k" << term.difficulty << '}';
}
} // namespace Velmora::Research

namespace {

Model::AppStoreApp resultApp(qint64 id)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = QStringLiteral("Result %1").arg(id);
    return app;
}

// A workspace for exploration: storefront "gb", scripted hints, model answer, tracked phrases and search pages.
struct FakeWorkspace
{
    FakeHints hints;
    QStringList modelAnswer;
    QStringList modelAskedHints;
    QHash<QString, QSet<QString>> tracked; // by storefront code
    QHash<QString, Services::RankedPage> pages;
    QHash<QString, std::chrono::milliseconds> searchDelays;
    Support::ManualClock clock;
    QStringList searched;
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals;

    // The lambdas capture this, so the workspace must outlive the exploration; explore() sees to
    // that by waiting for the task before it returns.
    ExplorationSources sources()
    {
        hints.clock = &clock;
        ExplorationSources s;
        s.storefront = [] { return Model::Country::lookup(QStringLiteral("gb")); };
        s.keywordSignals = [this](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> {
            co_return adsSignals;
        };
        s.hints = hints.lookup();
        s.relatedPhrases = [this](QString, QStringList, QStringList listed) -> QCoro::Task<QStringList> {
            modelAskedHints = listed;
            co_return modelAnswer;
        };
        s.trackedPhrases = [this](QString code) { return tracked.value(code); };
        s.rankedApps = [this](QString term, QString code) -> QCoro::Task<Services::RankedPage> {
            // Noted before the delay, so searched shows the order in which searches start, not the
            // order in which they finish.
            searched.append(term + QLatin1Char('|') + code);
            auto wait = clock.sleep(searchDelays.value(term, 0ms));
            co_await wait;
            if (const auto page = pages.constFind(term); page != pages.cend())
                co_return *page;
            co_return Services::RankedPage{120, {resultApp(1), resultApp(2)}, {}};
        };
        return s;
    }

    QList<ExploredTerm> explore(const QString &seed, const QStringList &categories, QStringList *progress = nullptr,
                                QList<QList<ExploredTerm>> *partials = nullptr)
    {
        auto task = exploreTerms(
            sources(), seed, categories,
            [partials](const QList<ExploredTerm> &list) {
                if (partials)
                    partials->append(list);
            },
            [progress](const QString &text) {
                if (progress)
                    progress->append(text);
            });
        // Time moves only here, once, after the task has begun. A scripted delay must start before
        // this line and be at most 10 s, or syncWait would wait for a clock that stands still; the
        // longest in use is 3 s.
        clock.advance(10s);
        return Support::syncWait(std::move(task));
    }
};

} // namespace

TEST(TermExplorationTest, PhraseNormalisationAndSeedVariants)
{
    EXPECT_EQ(normalizedPhrase(QStringLiteral("Photo-Editor: PRO!")), QStringLiteral("photo editor pro"));
    struct Case
    {
        const char *term;
        const char *seed;
        bool variant;
    };
    // The relation runs both ways after normalisation: "photo editor pro" holds the seed and
    // "editor" is held by it. "picture editing" is close in meaning but not in words, so it is no
    // variant. "!!" normalises to nothing, and nothing is part of any text, yet it must not count
    // as a variant.
    const QList<Case> cases{
        {"photo editor", "photo editor", true}, {"Photo Editor Pro", "photo editor", true},
        {"editor", "photo editor", true},       {"picture editing", "photo editor", false},
        {"anything", "", false},                {"!!", "photo", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSeedVariant(QString::fromUtf8(c.term), QString::fromUtf8(c.seed)), c.variant) << c.term;
}

TEST(TermExplorationTest, SeedModeProbesFiltersAndReportsEveryStage)
{
    FakeWorkspace workspace;
    // "PICTURE EDITING" repeats "picture editing" and must be listed once, at its first place; the
    // double space in "Photo  Editor Pro" collapses. "x" is too short to become a candidate.
    workspace.hints.replies = {
        {"photo editor", {"Photo  Editor Pro", "picture editing", "collage maker"}},
        {"photo", {"photo editor", "PICTURE EDITING", "x", "retouch"}},
        {"pi", FakeHints::tenWith("picture editing")}, // demand 100
        {"co", FakeHints::tenWith("collage maker", 1)}, // demand 96
    };
    workspace.tracked = {{"gb", {"retouch"}}, {"us", {"collage maker"}}};
    QStringList progress;
    const QList<ExploredTerm> result = workspace.explore(QStringLiteral("  Photo Editor \t"), {}, &progress);

    // The seed is probed first, then the seed less its last letter, then its words. Only four
    // requests are compared because measuring demand asks the same fake later, for beginnings such
    // as "pi".
    EXPECT_EQ(workspace.hints.asked.mid(0, 4), (QStringList{"photo editor", "photo edito", "photo", "editor"}));
    // Without a model answer the hints are measured, probe by probe in probe order.
    EXPECT_EQ(workspace.modelAskedHints,
              (QStringList{"photo editor pro", "picture editing", "collage maker", "photo editor", "retouch"}));
    // The seed, what contains it and what it contains are variants; "retouch" is tracked here; the
    // phrase tracked only in another storefront is offered.
    EXPECT_EQ(textsOf(result), (QStringList{"picture editing", "collage maker"}));
    EXPECT_EQ(result.first().demand, 100);
    // Of five candidates, two variants of the seed and the tracked "retouch" go, which leaves the
    // two counted in the last three texts.
    EXPECT_EQ(progress, (QStringList{"Gathering live searches around “photo editor”…",
                                     "Filtering to terms with the same intent…", "Scoring 2 terms…",
                                     "Scored 1 of 2 terms…", "Scored 2 of 2 terms…"}));
    EXPECT_TRUE(workspace.searched.contains(QStringLiteral("picture editing|gb")));
}

TEST(TermExplorationTest, ShortSeedsAndCategoryMode)
{
    FakeWorkspace nothing;
    QStringList progress;
    // A single letter without a category is too little to explore: the call ends before a progress
    // text or a hint request.
    EXPECT_TRUE(nothing.explore(QStringLiteral(" a "), {}, &progress).isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(nothing.hints.asked.isEmpty());

    // A one-letter seed with a category: seed mode, only the category is probed, and every candidate
    // holding the letter is a variant of the seed.
    FakeWorkspace letter;
    letter.modelAnswer = {"puzzle games", "chess", "sudoku"};
    letter.explore(QStringLiteral("z"), {QStringLiteral("Games")}, &progress);
    EXPECT_EQ(progress.first(), QStringLiteral("Gathering live searches around “z”…"));
    EXPECT_EQ(letter.hints.asked.first(), QStringLiteral("games"));
    EXPECT_FALSE(letter.searched.contains(QStringLiteral("puzzle games|gb")));
    EXPECT_TRUE(letter.searched.contains(QStringLiteral("chess|gb")));

    // Category mode keeps every new candidate and names the categories.
    FakeWorkspace categories;
    categories.modelAnswer = {"budget planner", "expense tracker"};
    progress.clear();
    // Names are trimmed and lowercased, and the one-letter "x" is left out of the text.
    categories.explore(QString(), {QStringLiteral(" Finance "), QStringLiteral("x"), QStringLiteral("Business")}, &progress);
    EXPECT_EQ(progress.first(), QStringLiteral("Gathering popular searches in finance, business…"));
    EXPECT_EQ(categories.searched, (QStringList{"budget planner|gb", "expense tracker|gb"}));
}

TEST(TermExplorationTest, AtMostTwentyFourMeasuredAndEqualDemandsKeepFinishingOrder)
{
    FakeWorkspace workspace;
    for (int index = 0; index < 30; ++index)
        workspace.modelAnswer.append(QStringLiteral("term %1").arg(index, 2, 10, QLatin1Char('0')));
    // Without hint evidence a term of 120 results gets the proxy demand 9; the one searched last finishes first.
    workspace.searchDelays = {{"term 00", 3s}, {"term 01", 2s}, {"term 02", 1s}};
    workspace.pages.insert(QStringLiteral("term 03"), Services::RankedPage{0, {}, {}});     // no results: dropped
    workspace.pages.insert(QStringLiteral("term 04"), Services::RankedPage{500, {}, {}});   // lists no apps: dropped
    QStringList progress;
    QList<QList<ExploredTerm>> partials;
    const QList<ExploredTerm> result = workspace.explore(QString(), {QStringLiteral("Finance")}, &progress, &partials);
    EXPECT_EQ(progress.at(2), QStringLiteral("Scoring 24 terms…"));
    // Dropped terms count as scored too, so the count reaches 24 although 24 − 2 = 22 terms
    // remain.
    EXPECT_EQ(progress.last(), QStringLiteral("Scored 24 of 24 terms…"));
    ASSERT_EQ(result.size(), 22);
    // The difficulty is taken from the result itself, so only text and demand are checked. "term
    // 05" leads because 03 and 04 are dropped and 00 to 02 finish late.
    EXPECT_EQ(result.first(), (ExploredTerm{"term 05", 9, result.first().difficulty}));
    // With equal demand the finishing order decides: delays of 1, 2 and 3 s put 02, 01 and 00 into
    // the last three of 22 places.
    EXPECT_EQ(textsOf(result).mid(19), (QStringList{"term 02", "term 01", "term 00"}));
    // A partial list is published per kept term, not per measured one.
    EXPECT_EQ(partials.size(), 22);
    EXPECT_EQ(partials.last(), result);
}

TEST(TermExplorationTest, DemandComesFromTypedBeginningsAndAppleAds)
{
    FakeWorkspace workspace;
    const QString longTerm = QStringLiteral("budget planner"); // 14 characters, found only among its own hints
    workspace.modelAnswer = {"savings", longTerm, "tax"};
    // "savings" leads the ten hints after its first two letters and gets the full 100; the long
    // term is scripted to appear only when typed whole, which earns just 16.
    workspace.hints.replies = {{"sa", FakeHints::tenWith("savings")}, {longTerm, {longTerm}}};
    workspace.adsSignals = {{"tax", {200, 0, 0, 100}}};
    // Zero results but one app: the term stays, whereas "term 04" in the test above has 500
    // results, no app, and is dropped.
    workspace.pages.insert(QStringLiteral("tax"), Services::RankedPage{0, {resultApp(7)}, {}});
    const QList<ExploredTerm> result = workspace.explore(QString(), {QStringLiteral("Finance")});
    QHash<QString, int> demands;
    for (const ExploredTerm &term : result)
        demands.insert(term.text, term.demand);
    EXPECT_EQ(demands.value(QStringLiteral("savings")), 100);
    EXPECT_EQ(demands.value(longTerm), 16);
    EXPECT_EQ(demands.value(QStringLiteral("tax")), 30); // proxy 0 for no results, lifted by Apple Ads
}

TEST(TermExplorationTest, ExploredTermJson)
{
    const ExploredTerm term{"budget planner", 42, 61};
    EXPECT_EQ(ExploredTerm::fromJson(term.toJson()), term);
    // The difficulty is missing; decoding must throw instead of filling in a default.
    EXPECT_THROW(ExploredTerm::fromJson(QJsonObject{{"text", "x"}, {"demand", 3}}), Support::JsonDecodeError);
}
