/*
 * Drives a live AppRatingView against the fixture's stores, a fake lookup server and a fake model
 * server, and checks what the page shows, caches and drops. A test first holds a report, and
 * sometimes a verdict, in the cache and then opens the page, which takes them up on load. Where no
 * report is held for the selected storefront, the page starts a build through the lookup server.
 * Tests that look at a state in mid-run delay the fake reply first, check at once, and only then
 * let the event loop run until a condition holds. Verdicts are looked up by storefront and score,
 * so a changed report no longer matches an old verdict.
 */
#include "Views/Listing/AppRatingView.h"

#include "AppRatingFixture.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Listing/AppRatingFindings.h"
#include "Views/Listing/AppRatingHeadline.h"
#include "Views/Listing/AppRatingKeywordsView.h"

#include <QScrollArea>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::AppRatingFixture;
using Velmora::Views::Testing::ratedId;
using Velmora::Views::Testing::sampleReport;
using Area = AppRatingView::AnalysisArea;

namespace {

// In seconds, the unit holdVerdict takes for an age; dividing an age by it gives back whole days
// for the failure message.
constexpr qint64 day = 86400;

// Calls the choice of area as a plain function, with no page and no stores, so the order of
// precedence is pinned apart from timing.
TEST(AppRatingAnalysisAreaTest, ProgressThenEngineVerdictThenPromptUnlessNoEngine)
{
    // The two verdicts differ only in fromEngine. The prompt and nothing rows need a default-built
    // verdict to have it false.
    Services::ListingVerdict engine;
    engine.fromEngine = true;
    const Services::ListingVerdict fallback;
    // This exact text is how analysisAreaFor is told that no engine can run, so the last rows
    // depend on its wording.
    const QString none = QStringLiteral("None available");
    const QString claude = QStringLiteral("Claude claude-opus-5");
    struct Case
    {
        bool reviewing;
        std::optional<Services::ListingVerdict> verdict;
        QString engine;
        Area area;
    };
    // A running review wins over a stored verdict, as in the first row. An engine verdict stays
    // even when no engine is left to make another, as in the third. A fallback verdict counts the
    // same as none: the engine text alone then decides between prompt and nothing.
    const Case cases[] = {
        {true, engine, claude, Area::progress},
        {true, std::nullopt, none, Area::progress},
        {false, engine, none, Area::verdict},
        {false, engine, claude, Area::verdict},
        {false, fallback, claude, Area::prompt},
        {false, fallback, none, Area::nothing},
        {false, std::nullopt, claude, Area::prompt},
        {false, std::nullopt, none, Area::nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppRatingView::analysisAreaFor(c.reviewing, c.verdict, c.engine), c.area) << c.engine.toStdString();
}

class AppRatingViewTest : public AppRatingFixture
{
protected:
    // The caller owns the page. Held in a local of the test body, it is destroyed before the
    // fixture and the stores it refers to.
    std::unique_ptr<AppRatingView> showPage()
    {
        auto view = std::make_unique<AppRatingView>(stores(), app);
        view->resize(980, 760);
        view->show();
        return view;
    }
    // A report alone is not enough, because an old one stays in place during a remeasure. The
    // second condition makes sure that the build for the page has ended too.
    bool waitForReport(AppRatingView &view)
    {
        return waitUntil([&] { return view.report().has_value() && !view.isRebuilding(); });
    }
};

TEST_F(AppRatingViewTest, CachedReportFillsEverySectionAtOnce)
{
    // Held before the page is made, so the first load finds it and has no need to wait for a
    // lookup.
    holdReport(sampleReport(QStringLiteral("us"), 48));
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    EXPECT_FALSE(view->showsReading());
    EXPECT_EQ(view->subtitleText(), QStringLiteral("Health & Fitness \u00b7 US store"));
    EXPECT_EQ(view->headline()->titleText(), QStringLiteral("Established, with room to climb"));
    EXPECT_EQ(view->headline()->factsText(),
              QStringLiteral("Ahead of 40% of the charted leaders on rating count, not in the top 100 of any chart."));
    EXPECT_EQ(view->findings()->countText(), QStringLiteral("1 of 2 checks passing"));
    // The standing is read with the report: nothing tracked here.
    ASSERT_TRUE(view->standing().has_value());
    EXPECT_TRUE(view->keywordsView()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->keywordsView()->emptyText().isEmpty());
    // No engine and no cached verdict: no analysis area between the standing and the findings.
    EXPECT_EQ(view->analysisArea(), Area::nothing);
    EXPECT_FALSE(view->analysisWidget()->isVisibleTo(view.get()));
    // The scroll area's content is at most 1120 wide.
    view->resize(1600, 800);
    // Lets the layout act on the new size before the width is read. At 1600 the window is wider
    // than the cap, so the check would fail if the content simply filled it; at 980 it would pass
    // either way.
    QCoreApplication::processEvents();
    EXPECT_LE(view->headline()->parentWidget()->width(), 1120);
}

TEST_F(AppRatingViewTest, FirstLoadReadsUntilTheBuildEndsAndTestAppsKeepReading)
{
    // Must be set before showPage, which starts the build. The 150 ms keep the reading state up
    // long enough for the checks that follow.
    lookupDelay = std::chrono::milliseconds(150);
    auto view = showPage();
    EXPECT_TRUE(view->showsReading());
    EXPECT_EQ(view->readingTextShown(), QStringLiteral("Reading Health & Fitness charts and your listing\u2026"));
    // The store name is missing here because it joins the genre only once there is a report to
    // take the storefront from.
    EXPECT_EQ(view->subtitleText(), QStringLiteral("Health & Fitness"));
    ASSERT_TRUE(waitForReport(*view));
    EXPECT_FALSE(view->showsReading());
    EXPECT_EQ(view->report()->country, QStringLiteral("us"));
    // The build saved the day's snapshot, which the history shows.
    EXPECT_EQ(view->history().size(), 1);

    // A negative id marks a test app. Even after a press on remeasure it ends up with no report,
    // so the page goes back to an enabled button but keeps its reading text.
    Model::TrackedApp *test = addApp(-5, 1);
    test->setGenre(QStringLiteral("Games"));
    AppRatingView testPage(stores(), test);
    testPage.show();
    testPage.remeasureButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !testPage.isRebuilding(); }));
    EXPECT_TRUE(testPage.showsReading());
    EXPECT_TRUE(testPage.remeasureButton()->isEnabled());
}

TEST_F(AppRatingViewTest, CachedVerdictShownAt29DaysNotAt31)
{
    enableHostedModel();
    struct Case
    {
        qint64 age;
        Area area;
    };
    // The two ages sit on either side of the limit. Each pass holds the report and verdict afresh
    // and opens a new page, since the previous one is destroyed at the end of its pass.
    for (const Case c : {Case{29 * day, Area::verdict}, Case{31 * day, Area::prompt}}) {
        const auto report = sampleReport(QStringLiteral("us"), 48);
        holdReport(report);
        holdVerdict(report, QStringLiteral("Held verdict"), c.age);
        auto view = showPage();
        ASSERT_TRUE(waitForReport(*view));
        EXPECT_EQ(view->analysisArea(), c.area) << c.age / day;
        // The expired verdict is not loaded at all, unlike a fallback verdict, which the page
        // keeps but does not show.
        EXPECT_EQ(view->verdict().has_value(), c.area == Area::verdict);
    }
}

TEST_F(AppRatingViewTest, RemeasureThatChangesTheScoreDropsTheVerdict)
{
    enableHostedModel();
    const auto report = sampleReport(QStringLiteral("us"), 48);
    holdReport(report);
    holdVerdict(report, QStringLiteral("Held verdict"), day);
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    ASSERT_EQ(view->analysisArea(), Area::verdict);
    // Set after the cached load, so it slows only the remeasure and leaves time to see the button
    // disabled.
    lookupDelay = std::chrono::milliseconds(100);
    view->remeasureButton()->click();
    EXPECT_TRUE(view->isRebuilding());
    EXPECT_FALSE(view->remeasureButton()->isEnabled());
    // The old report stays on screen while the build runs.
    EXPECT_FALSE(view->showsReading());
    ASSERT_TRUE(waitUntil([&] { return !view->isRebuilding(); }));
    ASSERT_TRUE(view->report().has_value());
    // The rebuilt score has to differ from 48, or the missing verdict below would say nothing
    // about a changed score.
    EXPECT_NE(view->report()->result.score, 48);
    EXPECT_FALSE(view->verdict().has_value());
    EXPECT_EQ(view->analysisArea(), Area::prompt);
}

TEST_F(AppRatingViewTest, StorefrontSwitchMidLoadKeepsTheNewStorefrontsReport)
{
    // Only the gb storefront is held. Opening on us therefore starts a slow build, while the
    // switch to gb can be served from the cache.
    holdReport(sampleReport(QStringLiteral("gb"), 61));
    holdVerdict(sampleReport(QStringLiteral("gb"), 61), QStringLiteral("British verdict"), day);
    lookupDelay = std::chrono::milliseconds(300);
    auto view = showPage();
    ASSERT_EQ(view->reportKey(), QStringLiteral("arating|700|us"));
    ASSERT_TRUE(stores().listing.isBuildingAppRating(QStringLiteral("arating|700|us")));

    stores().store.setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    // Checked with no event loop turn in between: the page must change its key at once, so that a
    // late us result can be told apart from the one now wanted.
    EXPECT_EQ(view->reportKey(), QStringLiteral("arating|700|gb"));
    ASSERT_TRUE(waitForReport(*view));
    EXPECT_EQ(view->report()->country, QStringLiteral("gb"));
    // The late build for the old storefront ends (and caches its own report) but writes nothing here.
    ASSERT_TRUE(waitUntil([&] { return stores().listing.loadingAppRatingKeys().isEmpty(); }));
    // Gives a continuation queued by the finished build its chance to reach the page before the
    // checks below.
    QCoreApplication::processEvents();
    // Shows that the us build really produced a report, so the page had something to ignore.
    ASSERT_TRUE(stores().listing.cachedAppRatingReport(QStringLiteral("arating|700|us")).has_value());
    EXPECT_EQ(view->report()->country, QStringLiteral("gb"));
    EXPECT_EQ(view->report()->result.score, 61);
    EXPECT_EQ(view->subtitleText(), QStringLiteral("Health & Fitness \u00b7 GB store"));
    ASSERT_TRUE(view->verdict().has_value());
    EXPECT_EQ(view->verdict()->summary, QStringLiteral("British verdict"));

    // Back to the first storefront: its report, not the other's, and no verdict of the other.
    stores().store.setSelectedCountry(Model::Country::lookup(QStringLiteral("us")));
    ASSERT_TRUE(waitForReport(*view));
    EXPECT_EQ(view->report()->country, QStringLiteral("us"));
    EXPECT_FALSE(view->verdict().has_value());
}

TEST_F(AppRatingViewTest, AnalysisCachesAnEngineVerdictUnderTheReportItRead)
{
    enableHostedModel();
    const auto report = sampleReport(QStringLiteral("us"), 48);
    holdReport(report);
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    ASSERT_EQ(view->analysisArea(), Area::prompt);

    // The fake server answers in order, repeating the last answer.
    answerVerdict(QStringLiteral("Fix the subtitle first."), std::chrono::milliseconds(80));
    // Queued now but served only to the second request. The 80 ms on the first answer keep that
    // run open while analyse is called again.
    answerVerdict(QStringLiteral("Second reading."));
    view->analyse();
    EXPECT_TRUE(view->isReviewing());
    EXPECT_EQ(view->analysisArea(), Area::progress);
    // A second press while one runs does nothing.
    view->analyse();
    ASSERT_TRUE(waitUntil([&] { return !view->isReviewing(); }));
    // One request for two calls shows that the second call was dropped, not queued.
    EXPECT_EQ(modelRequests(), 1);
    ASSERT_EQ(view->analysisArea(), Area::verdict);
    EXPECT_EQ(view->verdict()->summary, QStringLiteral("Fix the subtitle first."));
    const auto entry = verdictEntry(QStringLiteral("us"), 48);
    ASSERT_TRUE(entry.has_value());
    // Exact equality works only while the fixture's clock stands still during the run.
    EXPECT_EQ(entry->date, clock->now());

    // "Run again" asks anew.
    auto *card = view->analysisWidget()->findChild<AppRatingVerdictView *>();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->rerunButton(), nullptr);
    card->rerunButton()->click();
    // The request count is part of the condition so that the wait cannot end on the state left by
    // the first run.
    ASSERT_TRUE(waitUntil([&] { return !view->isReviewing() && modelRequests() == 2; }));
    ASSERT_TRUE(view->verdict().has_value());
    EXPECT_EQ(view->verdict()->summary, QStringLiteral("Second reading."));
}

TEST_F(AppRatingViewTest, VerdictWithoutEngineIsNeitherShownNorCached)
{
    enableHostedModel();
    holdReport(sampleReport(QStringLiteral("us"), 48));
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    // The provider fails and no on-device model answers: a verdict not from an engine.
    modelServer.enqueue("POST", QStringLiteral("/v1/messages"), Support::FakeReply::json("{}", 500));
    view->analyse();
    ASSERT_TRUE(waitUntil([&] { return !view->isReviewing(); }));
    // The page holds the fallback verdict, yet the area stays at prompt, so the user can try
    // again.
    ASSERT_TRUE(view->verdict().has_value());
    EXPECT_FALSE(view->verdict()->fromEngine);
    EXPECT_EQ(view->analysisArea(), Area::prompt);
    EXPECT_FALSE(verdictEntry(QStringLiteral("us"), 48).has_value());
}

TEST_F(AppRatingViewTest, AnalysisForAReportNoLongerShownCachesItsOwnKeyOnly)
{
    enableHostedModel();
    holdReport(sampleReport(QStringLiteral("us"), 48));
    // Both storefronts are held, so the switch needs no build and lands while the 150 ms answer is
    // still on its way.
    holdReport(sampleReport(QStringLiteral("gb"), 61));
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    answerVerdict(QStringLiteral("About the US page."), std::chrono::milliseconds(150));
    view->analyse();
    stores().store.setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    ASSERT_TRUE(waitForReport(*view));
    ASSERT_TRUE(waitUntil([&] { return !view->isReviewing(); }));
    EXPECT_EQ(view->report()->country, QStringLiteral("gb"));
    EXPECT_FALSE(view->verdict().has_value());
    // The verdict goes under the report the run began with, us at 48, not under the one on screen
    // when the answer arrives.
    EXPECT_TRUE(verdictEntry(QStringLiteral("us"), 48).has_value());
    EXPECT_FALSE(verdictEntry(QStringLiteral("gb"), 61).has_value());
}

TEST_F(AppRatingViewTest, PageClosedMidRunTakesNothing)
{
    enableHostedModel();
    holdReport(sampleReport(QStringLiteral("us"), 48));
    {
        auto view = showPage();
        ASSERT_TRUE(waitForReport(*view));
        answerVerdict(QStringLiteral("Too late."), std::chrono::milliseconds(100));
        view->analyse();
        // Set after the report has loaded, so the remeasure is still running when the block ends
        // and destroys the page.
        lookupDelay = std::chrono::milliseconds(100);
        view->remeasureButton()->click();
    }
    // Both tasks end after the page has gone (ASan reports any touch of it).
    ASSERT_TRUE(waitUntil([&] { return modelServer.requests().size() == 1 && stores().listing.loadingAppRatingKeys().isEmpty(); }));
    // The count above tells that a request has arrived, not that its reply was handled. 150 ms
    // outlast the 100 ms the answer is held back.
    QTest::qWait(150);
    // Closing the page discards the verdict altogether, whereas a storefront switch still caches
    // it.
    EXPECT_FALSE(verdictEntry(QStringLiteral("us"), 48).has_value());
}

TEST_F(AppRatingViewTest, OpenTheTableLeavesTheGlobalPageForTheKeywordTable)
{
    holdReport(sampleReport(QStringLiteral("us"), 48));
    // The start state differs from the expected one in both global page and view mode, so the
    // click has to change both.
    stores().store.setSelectedApp(app);
    stores().store.setViewMode(Store::AppStore::ViewMode::rating);
    stores().store.setGlobalPage(Store::AppStore::GlobalPage::trending);
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    view->keywordsView()->openButton()->click();
    EXPECT_FALSE(stores().store.globalPage().has_value());
    EXPECT_EQ(stores().store.viewMode(), Store::AppStore::ViewMode::keywords);
}

TEST_F(AppRatingViewTest, TabReachesTheControls)
{
    // With an engine, a report and no verdict, the analysis area is the prompt, whose button is
    // looked for below.
    enableHostedModel();
    holdReport(sampleReport(QStringLiteral("us"), 48));
    auto view = showPage();
    ASSERT_TRUE(waitForReport(*view));
    const QList<QWidget *> chain = tabChain(view.get());
    EXPECT_TRUE(chain.contains(view->remeasureButton()));
    EXPECT_TRUE(chain.contains(view->keywordsView()->openButton()));
    auto *prompt = view->analysisWidget()->findChild<AppRatingAnalysisPrompt *>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(chain.contains(prompt->analyseButton()));
    for (FindingRow *row : view->findings()->mainRows())
        EXPECT_TRUE(chain.contains(row->lineButton()));
}

} // namespace
