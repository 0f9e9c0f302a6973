/*
 * Puts AppKeywordProfileSheet, a dialog listing the terms an app ranks for, through a profile load
 * that the test steps by hand. scriptedLoad counts the start, keeps the sheet's progress callback
 * in a shared script and suspends on a gate; the test calls that callback to deliver partial
 * lists, sets the result and fires the gate to end the load. The result has to be set before the
 * gate fires, as it is read straight afterwards. The cached-profile test alone leaves the scripted
 * load out, so that its sheet reads the store's derived cache.
 */
#include "Views/Rankings/AppKeywordProfileSheet.h"

#include "RankingsViewFixture.h"

#include "Research/ChartStore.h"
#include "Services/DerivedCache.h"
#include "Support/Wakeup.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Rankings/ProfileRow.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::RankingsViewFixture;
using Profile = AppKeywordProfileSheet::Profile;
using State = AppKeywordProfileSheet::State;

namespace {

// The default figures, popularity 40 and difficulty 50, are read back after "Add All" to show that
// a row's figures reach the new keyword.
Model::AppKeywordRank ranked(const QString &term, int position, int popularity = 40, int difficulty = 50)
{
    return Model::AppKeywordRank{term, position, popularity, difficulty, {QStringLiteral("http://127.0.0.1:1/i.png")}, 80};
}

// A profile load the test finishes: it keeps the progress callback and waits for the gate.
struct ScriptedProfile
{
    // The load's single suspension point; a test that never fires it leaves the check running.
    Support::Wakeup gate;
    // Empty until a load has started. It stays here after the sheet has gone, which lets a test
    // report progress to a closed sheet.
    AppKeywordProfileSheet::ProfileUpdate onUpdate;
    // Left alone it is an empty profile, which the sheet shows as nothing found.
    Profile result;
    int loads = 0;
};

// The script is taken by value, so the suspended frame owns a share of it and finds gate and
// result alive even when the sheet has been destroyed. A QCoro task starts running at the call, so
// the count and the callback are in place before the caller gets the task back.
QCoro::Task<Profile> scriptedLoad(std::shared_ptr<ScriptedProfile> script, AppKeywordProfileSheet::ProfileUpdate onUpdate)
{
    ++script->loads;
    script->onUpdate = std::move(onUpdate);
    co_await script->gate.wait();
    co_return script->result;
}

// The id 900 is what ties this result to a tracked app: tests add or look up app 900 to say
// whether the shown app is tracked.
Model::AppStoreApp rival(qint64 id = 900)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = QStringLiteral("Rival Planner");
    app.sellerName = QStringLiteral("Rival Labs");
    app.artworkUrl100 = QStringLiteral("http://127.0.0.1:1/rival.png");
    return app;
}

// Keeps the app's own keyword order, so comparing with it checks the order of additions as well as
// their texts.
QStringList keywordTexts(const Model::TrackedApp &app)
{
    QStringList texts;
    for (const Model::Keyword *keyword : app.keywords())
        texts.append(keyword->text());
    return texts;
}

// GoogleTest makes a new fixture object for each test, so no script carries over. Sheets made
// within one test share its script: a second load replaces the stored callback and waits on the
// same gate.
class AppKeywordProfileSheetTest : public RankingsViewFixture
{
protected:
    // Returns the sheet already shown, with its load held at the gate. The lambda copies the
    // shared pointer instead of capturing the fixture, and ignores the app it is given, so the
    // script decides the outcome whichever app is passed.
    std::unique_ptr<AppKeywordProfileSheet> sheet(const Model::AppStoreApp &app = rival())
    {
        auto made = std::make_unique<AppKeywordProfileSheet>(
            workspace(), app, [script = script](Model::AppStoreApp, AppKeywordProfileSheet::ProfileUpdate onUpdate) {
                return scriptedLoad(script, std::move(onUpdate));
            });
        made->show();
        return made;
    }

    // A suspended load holds its own share of the script, so dropping the fixture's member would
    // not end it. The gate is fired until nobody waits, and the base fixture is taken down after
    // that.
    void TearDown() override
    {
        // Loads left waiting end, so their frames go.
        while (script->gate.isWaiting())
            script->gate.fire();
        RankingsViewFixture::TearDown();
    }

    std::shared_ptr<ScriptedProfile> script = std::make_shared<ScriptedProfile>();
};

TEST_F(AppKeywordProfileSheetTest, TheFourStatesFollowTheCheckAndItsTerms)
{
    // The first argument says whether the check is running, the second whether there are terms;
    // the four pairs cover every combination.
    EXPECT_EQ(AppKeywordProfileSheet::stateOf(true, false), State::checking);
    EXPECT_EQ(AppKeywordProfileSheet::stateOf(true, true), State::checkingWithTerms);
    EXPECT_EQ(AppKeywordProfileSheet::stateOf(false, true), State::finished);
    EXPECT_EQ(AppKeywordProfileSheet::stateOf(false, false), State::nothingFound);

    Model::TrackedApp *target = addApp(42);
    // Tracked from the start, so "Add All" must later pass over this term although it is among the
    // rows.
    addKeyword(target, QStringLiteral("daily planner"));
    store->setSelectedApp(target);
    auto shown = sheet();
    EXPECT_EQ(shown->size(), QSize(560, 600));
    EXPECT_EQ(script->loads, 1);
    EXPECT_EQ(shown->state(), State::checking);
    // A target app is selected, yet the footer waits for the first terms: there is nothing to add
    // so far.
    EXPECT_FALSE(shown->footer()->isVisible());

    // Each delivered list replaces the rows whole, in the delivered order, under the checking bar.
    script->onUpdate({ranked(QStringLiteral("daily planner"), 2)});
    EXPECT_EQ(shown->state(), State::checkingWithTerms);
    EXPECT_TRUE(shown->checkingBar()->isVisible());
    EXPECT_EQ(shown->countLabel()->text(), QStringLiteral("1 ranking keywords"));
    script->onUpdate({ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("daily planner"), 2)});
    EXPECT_EQ(shown->rowTerms(), (QStringList{"habit tracker", "daily planner"}));
    EXPECT_EQ(shown->countLabel()->text(), QStringLiteral("2 ranking keywords"));
    EXPECT_EQ(shown->addAllButton()->text(), QStringLiteral("Add All to App 42"));
    EXPECT_TRUE(shown->footer()->isVisible());

    // The end replaces the list once more and the bar goes.
    script->result = {ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("daily planner"), 2),
                      ranked(QStringLiteral("goal app"), 9, 70, 20)};
    // No event loop turn lies between this and the checks below, so the sheet must have taken the
    // result by the time fire() returns.
    script->gate.fire();
    EXPECT_EQ(shown->state(), State::finished);
    EXPECT_FALSE(shown->checkingBar()->isVisible());
    EXPECT_EQ(shown->rowTerms().size(), 3);
    ASSERT_NE(shown->row(QStringLiteral("goal app")), nullptr);
    EXPECT_EQ(shown->row(QStringLiteral("goal app"))->target(), target);

    // A row's track button adds its term for the selected app with the row's figures.
    TrackTermButton *track = shown->row(QStringLiteral("goal app"))->trackButton();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->style(), TrackTermButton::Style::icon);
    ASSERT_NE(track->button(), nullptr);
    track->button()->click();
    // The button adds its term after TrackTermButton::addDelay, on a timer, so the count goes from
    // 1 to 2 only once events have run.
    ASSERT_TRUE(waitUntil([&] { return target->keywords().size() == 2; }));
    // The value 70 differs from the default 40 of the other rows, so it can only have come from
    // the "goal app" row.
    EXPECT_EQ(target->keywords().last()->currentPopularity(), 70);

    // "Add All" adds the terms not tracked yet with their figures, and closes at once.
    QSignalSpy accepted(shown.get(), &QDialog::accepted);
    shown->addAllButton()->click();
    EXPECT_EQ(accepted.count(), 1);
    // Of the three rows, "daily planner" was there before and "goal app" came from its row's
    // button, so "habit tracker" alone is added, at the end. There is no wait here: this addition
    // is complete when click() returns.
    EXPECT_EQ(keywordTexts(*target), (QStringList{"daily planner", "goal app", "habit tracker"}));
    const Model::Keyword *habit = target->keywords().last();
    EXPECT_EQ(habit->currentPopularity(), 40);
    EXPECT_EQ(habit->currentDifficulty(), 50);
}

TEST_F(AppKeywordProfileSheetTest, WithoutASelectedAppThereIsNoFooterAndEveryRowKeepsAnEmptySlot)
{
    store->setSelectedApp(nullptr);
    auto shown = sheet();
    script->result = {ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("daily planner"), 4)};
    script->gate.fire();
    EXPECT_EQ(shown->state(), State::finished);
    EXPECT_FALSE(shown->footer()->isVisible());
    for (const QString &term : shown->rowTerms()) {
        EXPECT_EQ(shown->row(term)->target(), nullptr);
        EXPECT_EQ(shown->row(term)->trackButton(), nullptr);
        EXPECT_EQ(shown->row(term)->trackSlot()->width(), ProfileRow::trackSlotWidth);
    }
    // This button depends on whether the shown app is tracked, not on a selection, so it stays
    // while the footer and the row buttons are missing.
    EXPECT_TRUE(shown->trackButton()->isVisible()) << "the app is not tracked";
}

TEST_F(AppKeywordProfileSheetTest, NothingFoundShowsTheEmptyStateAndATrackedAppHasNoTrackButton)
{
    // The same id as the sheet's app, which therefore counts as tracked.
    addApp(900);
    auto shown = sheet();
    EXPECT_FALSE(shown->trackButton()->isVisible());
    script->gate.fire();
    EXPECT_EQ(shown->state(), State::nothingFound);
    EXPECT_FALSE(shown->footer()->isVisible());
    // The search starts at the content now shown, so a text on another part of the sheet cannot
    // satisfy the check.
    const QStringList texts = [&] {
        QStringList all;
        for (const TextCell *cell : shown->shownContent()->findChildren<TextCell *>())
            all.append(cell->text());
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("No ranking keywords found")));
}

TEST_F(AppKeywordProfileSheetTest, TrackingTheAppRemovesTheButtonAndTheFooterFollowsTheNewlySelectedApp)
{
    Model::TrackedApp *first = addApp(42);
    store->setSelectedApp(first);
    auto shown = sheet();
    script->result = {ranked(QStringLiteral("habit tracker"), 1)};
    script->gate.fire();
    EXPECT_EQ(shown->addAllButton()->text(), QStringLiteral("Add All to App 42"));
    shown->trackButton()->click();
    // Tracking finishes later than the click, so the test waits for the store to know app 900
    // before it looks at the sheet.
    ASSERT_TRUE(waitUntil([&] { return store->trackedApp(900) != nullptr; }));
    EXPECT_TRUE(shown->isVisible()) << "the sheet stays open";
    EXPECT_FALSE(shown->trackButton()->isVisible());
    // The test selects nothing itself here: tracking the app also selects it, and both the footer
    // and the existing rows move from app 42 to it.
    EXPECT_EQ(shown->addAllButton()->text(), QStringLiteral("Add All to Rival Planner"));
    EXPECT_EQ(shown->row(QStringLiteral("habit tracker"))->target(), store->trackedApp(900));
}

TEST_F(AppKeywordProfileSheetTest, TabReachesEveryControlReturnAddsAllAndEscapeCloses)
{
    Model::TrackedApp *target = addApp(42);
    store->setSelectedApp(target);
    auto shown = sheet();
    script->result = {ranked(QStringLiteral("habit tracker"), 1)};
    script->gate.fire();
    const QList<QWidget *> stops = Testing::tabStops(shown.get());
    for (QWidget *control : {static_cast<QWidget *>(shown->trackButton()), static_cast<QWidget *>(shown->closeButton()),
                             static_cast<QWidget *>(shown->addAllButton()),
                             static_cast<QWidget *>(shown->row(QStringLiteral("habit tracker"))->trackButton()->button())})
        EXPECT_TRUE(stops.contains(control)) << control->metaObject()->className();
    QSignalSpy accepted(shown.get(), &QDialog::accepted);
    // The key goes to the sheet itself, not to the button, so this checks the sheet's default
    // action.
    QTest::keyClick(shown.get(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(keywordTexts(*target), QStringList{"habit tracker"});

    // This sheet's load is still waiting when the test ends; TearDown releases it, after the sheet
    // has been destroyed.
    auto second = sheet();
    QSignalSpy rejected(second.get(), &QDialog::rejected);
    QTest::keyClick(second.get(), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(AppKeywordProfileSheetTest, ASheetClosedDuringTheCheckHearsNothingOfItLater)
{
    auto shown = sheet();
    shown->reject();
    shown.reset();
    // A precondition: had the load already ended, the late calls below would prove nothing.
    ASSERT_TRUE(script->gate.isWaiting()) << "the check was still running when the sheet closed";
    ASSERT_TRUE(script->onUpdate);
    // The load runs on and reports progress and its end to a sheet that is gone (under the
    // sanitizer a callback into the freed sheet fails the run).
    script->onUpdate({ranked(QStringLiteral("habit tracker"), 1)});
    script->result = {ranked(QStringLiteral("habit tracker"), 1)};
    script->gate.fire();
    settle(50);
    EXPECT_FALSE(script->gate.isWaiting()) << "the load ran to its end";
}

TEST_F(AppKeywordProfileSheetTest, AFreshCachedProfileShowsAtOnceWithoutTheCheckingBar)
{
    // The sheet finds the entry only if it builds the same key, so the id and the storefront must
    // match those it uses itself.
    const QString key = Research::ChartStore::profileKeyIn(900, true, store->selectedCountry().code);
    QJsonArray cached;
    cached.append(ranked(QStringLiteral("habit tracker"), 1).toJson());
    cached.append(ranked(QStringLiteral("daily planner"), 3).toJson());
    store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, key, cached);
    // Built without a load function, unlike the sheets from sheet(), so the sheet's own default
    // load runs and meets the cache entry.
    AppKeywordProfileSheet shown(workspace(), rival());
    bool barSeen = false;
    shown.show();
    ASSERT_TRUE(waitUntil([&] {
        // Sampled at every poll and remembered, since a look after loading has ended would miss a
        // bar that came and went.
        barSeen = barSeen || shown.checkingBar()->isVisible();
        return !shown.isLoading();
    }));
    EXPECT_FALSE(barSeen);
    EXPECT_EQ(shown.rowTerms(), (QStringList{"habit tracker", "daily planner"}));
    // No search reached the fixture's server, so the terms can only have come from the cache.
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 0);
}

} // namespace
