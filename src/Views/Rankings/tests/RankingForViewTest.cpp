/*
 * Checks the screen that lists the terms an app ranks for, from the texts it derives to whole
 * sweeps. The first tests feed hand-made sweep states to static functions and to the scanning
 * display, with no store involved. The others show a RankingForView on real stores: a result
 * cached under the app's sweep key before show() appears as finished, while an app without one
 * starts a sweep when shown. The key holds the app id and the app's own storefront, which is why
 * the storefront has to be set before a result is cached. Sweeps share one gate and outlive the
 * screen, so tests cancel them or let them settle before ending.
 */
#include "RankingForFixture.h"

#include "Views/Chrome/PillButton.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Rankings/RankingRow.h"
#include "Views/Rankings/RankingStates.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>

using namespace Velmora;
using namespace Velmora::Views::Testing;
using Model::AppKeywordRank;
using Model::Keyword;
using Model::TrackedApp;
using Research::RankingScanState;
using Views::RankingForView;
using Area = Views::RankingForView::MainArea;

namespace {

// Expected subtitle of a state that neither runs nor has finished: before the first sweep, and
// after one was stopped.
const QString preparing = QStringLiteral("Preparing");
// Expected subtitle while a sweep counts as running, which includes waiting in the queue.
const QString sweeping =
    QStringLiteral("Sweeping candidate terms in United States. Results appear as they are confirmed.");

// Only term and position vary. Whether a term counts as found or missed depends on the list it is
// put in; missed ones are given position 0 here.
AppKeywordRank rank(const QString &term, int position)
{
    return AppKeywordRank{term, position, 50, 40, {}, 100};
}

// A state with no finish time and no results; tests add found terms where they need them. Without
// a `stage` the status falls back to the counts.
RankingScanState running(int checked, int total, std::optional<QString> stage = std::nullopt)
{
    RankingScanState state;
    state.isRunning = true;
    state.checked = checked;
    state.total = total;
    state.stage = std::move(stage);
    return state;
}

RankingScanState finished(QList<AppKeywordRank> found, QList<AppKeywordRank> missed, bool failed = false)
{
    RankingScanState state;
    state.found = std::move(found);
    state.missed = std::move(missed);
    // A fixed time marks the state as finished, so nothing here depends on the clock. Leaving it
    // unset would make the subtitle "Preparing".
    state.finishedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    state.failed = failed;
    return state;
}

// Sends one double-click event to the middle of the widget. sendEvent returns after the event is
// handled, so callers can check the effect on the next line. The widget must not be null, since
// its size is read first.
void doubleClick(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What the screen derives from a sweep's state and queue place, drawing after drawing.
TEST(RankingForViewTexts, TheMainAreaSubtitleAndProgressFollowTheSweep)
{
    RankingScanState withResults = running(5, 40);
    withResults.found = {rank(QStringLiteral("habit tracker"), 3)};
    // Same counts and results as the running state, but not running and without a finish time: the
    // list stays while the subtitle goes back to "Preparing".
    RankingScanState stopped = withResults;
    stopped.isRunning = false;
    // A restored state stands for a cached result. Its counts come from the found terms alone: one
    // found gives "Checked 1 of 1", and two found with two missed give "Checked 2 of 2".
    RankingScanState restored = RankingScanState::restored({rank(QStringLiteral("habit tracker"), 3)}, {});
    RankingScanState restoredWithGaps = RankingScanState::restored(
        {rank(QStringLiteral("habit tracker"), 3), rank(QStringLiteral("streaks"), 9)},
        {rank(QStringLiteral("mood"), 0), rank(QStringLiteral("journal"), 0)});

    // `place` is the position in the queue, with 0 for not waiting. `untracked` is handed straight
    // to the subtitle and not worked out from the state, so a case may pair any number with its
    // results.
    struct Case
    {
        const char *name;
        RankingScanState state;
        int place;
        int untracked;
        Area area;
        QString subtitle;
        QString status;
        double footer;
    };
    // Progress is checked divided by total: 12 of 40 gives 0.3, 5 of 40 gives 0.125, and a total
    // of 0 gives 0 instead of a division by zero. The subtitle mentions gaps only if there are
    // missed terms, and missed terms alone are enough to show the list instead of the empty state.
    const QList<Case> cases = {
        {"before any sweep", RankingScanState{}, 0, 0, Area::results, preparing, QStringLiteral("Checked 0 of 0"), 0},
        {"running, nothing counted", running(0, 0), 0, 0, Area::scanning, sweeping,
         QStringLiteral("Finding candidate terms"), 0},
        {"running at a stage", running(0, 0, QStringLiteral("Mining competitor phrases")), 0, 0, Area::scanning,
         sweeping, QStringLiteral("Mining competitor phrases"), 0},
        {"running without results", running(12, 40), 0, 0, Area::scanning, sweeping, QStringLiteral("Checked 12 of 40"),
         0.3},
        {"running with results", withResults, 0, 1, Area::results, sweeping, QStringLiteral("Checked 5 of 40"), 0.125},
        {"queued first", running(0, 3), 1, 0, Area::scanning, sweeping, QStringLiteral("Next in line"), 0},
        {"queued third", running(0, 3), 3, 0, Area::scanning, sweeping, QStringLiteral("Waiting, 2 ahead"), 0},
        {"stopped before finishing", stopped, 0, 1, Area::results, preparing, QStringLiteral("Checked 5 of 40"), 0.125},
        {"failed", finished({}, {}, true), 0, 0, Area::failed,
         QStringLiteral("0 terms in United States · 0 not tracked yet"), QStringLiteral("Checked 0 of 0"), 0},
        {"finished empty", finished({}, {}), 0, 0, Area::nothingFound,
         QStringLiteral("0 terms in United States · 0 not tracked yet"), QStringLiteral("Checked 0 of 0"), 0},
        {"cached, one term", restored, 0, 1, Area::results,
         QStringLiteral("1 term in United States · 1 not tracked yet"), QStringLiteral("Checked 1 of 1"), 1},
        {"cached, with gaps", restoredWithGaps, 0, 0, Area::results,
         QStringLiteral("2 terms in United States · 0 not tracked yet · 2 gaps"), QStringLiteral("Checked 2 of 2"), 1},
        {"missed only", finished({}, {rank(QStringLiteral("mood"), 0)}), 0, 0, Area::results,
         QStringLiteral("0 terms in United States · 0 not tracked yet · 1 gaps"), QStringLiteral("Checked 0 of 0"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RankingForView::mainArea(c.state), c.area);
        EXPECT_EQ(RankingForView::subtitleText(c.state, QStringLiteral("United States"), c.untracked), c.subtitle);
        // A queue text wins over the counts: the state with 0 of 3 checked at place 3 reads
        // "Waiting, 2 ahead", not "Checked 0 of 3".
        const std::optional<QString> queued = RankingForView::queueText(c.place);
        EXPECT_EQ(RankingForView::statusText(c.state, queued), c.status);
        EXPECT_DOUBLE_EQ(RankingForView::footerProgress(c.state), c.footer);
    }
    // Places below 1 mean the sweep is not waiting, so there is no text and the status comes from
    // the stage or the counts.
    EXPECT_EQ(RankingForView::queueText(0), std::nullopt);
    EXPECT_EQ(RankingForView::queueText(-2), std::nullopt);
}

TEST(RankingForViewTexts, TheScanningDisplaySaysWhatTheSweepDoes)
{
    struct Case
    {
        int total;
        std::optional<QString> queued;
        std::optional<QString> stage;
        QString title;
        bool bar;
    };
    // The title is picked in the order queue text, stage, number of terms, then the general
    // wording for an unknown total. The bar needs a known total and a sweep that is not queued, so
    // the last case hides it despite its 40 terms.
    const QList<Case> cases = {
        {0, std::nullopt, std::nullopt, QStringLiteral("Working out which terms to check"), false},
        {40, std::nullopt, std::nullopt, QStringLiteral("Checking where 40 terms place your app"), true},
        {40, std::nullopt, QStringLiteral("Reading the listing"), QStringLiteral("Reading the listing"), true},
        {40, QStringLiteral("Waiting, 2 ahead"), QStringLiteral("Reading the listing"), QStringLiteral("Waiting, 2 ahead"),
         false},
    };
    // One display goes through the cases in turn, so setState also has to undo the case before:
    // the bar shown by the third is hidden again by the fourth.
    Views::ScanningState display;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        display.setState(12, c.total, c.queued, c.stage);
        EXPECT_EQ(display.title()->text(), c.title);
        // The display itself is not shown, so isVisible() would be false in any case. isVisibleTo
        // asks whether the bar would appear along with its parent.
        EXPECT_EQ(display.bar()->isVisibleTo(&display), c.bar);
        EXPECT_EQ(display.message()->text().startsWith(QStringLiteral("Sweeps run one app at a time")), c.queued.has_value());
        if (c.bar) {
            EXPECT_EQ(display.checkedLabel()->text(), QStringLiteral("Checked 12 of 40"));
            EXPECT_NEAR(display.bar()->value(), 0.3, 1e-9);
        }
    }
}

class RankingForViewTest : public RankingForFixture
{
protected:
    // The stores must exist before a test body runs, because show(), scans() and cacheResult()
    // reach through them.
    void SetUp() override { makeWorkspace(); }

    // Lists keywords as "term@storefront" in the app's own order, so one comparison covers the
    // additions, their storefronts and the order they were made in.
    QStringList keywordsOf(const TrackedApp *of) const
    {
        QStringList texts;
        for (const Keyword *keyword : of->keywords())
            texts.append(keyword->text() + QLatin1Char('@') + keyword->countryCode());
        return texts;
    }
    // Counts the recorded analytics events by name; the first part of an entry is the name, the
    // second its values.
    int eventCount(const QString &name) const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [&](const auto &e) { return e.first == name; }));
    }
};

TEST_F(RankingForViewTest, ACachedResultListsBothSectionsAndTracksAllUntrackedFoundTerms)
{
    TrackedApp *app = addDemoApp();
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("us"));
    addKeyword(app, QStringLiteral("streak app"), QStringLiteral("gb")); // another storefront: still untracked
    addKeyword(app, QStringLiteral("focus"), QStringLiteral("us"));
    // Three of the four count as untracked: "streak app" is tracked only in gb, "Focus" differs in
    // case from "focus", and "mood log" is new. The latter has no result count, which empties its
    // top apps column.
    const QList<AppKeywordRank> found = {ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("streak app"), 4),
                                         ranked(QStringLiteral("Focus"), 7), ranked(QStringLiteral("mood log"), 12, std::nullopt)};
    // Cached before the screen is shown, so the screen opens on the finished result without
    // waiting for a sweep.
    cacheResult(*app, found, {ranked(QStringLiteral("sleep sounds"), 0)});
    auto view = show(app);

    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Terms Calm Habit Tracker already ranks for"));
    EXPECT_EQ(view->subtitle(), QStringLiteral("4 terms in United States · 3 not tracked yet · 1 gaps"))
        << "a cached result is finished, never Preparing; a term differing in case is untracked";
    EXPECT_EQ(view->shownArea(), Area::results);
    EXPECT_FALSE(view->statusLabel()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->stopButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->rescanButton()->isVisibleTo(view.get()));
    ASSERT_TRUE(view->trackAllButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->trackAllButton()->text(), QStringLiteral("Track all 3"));
    EXPECT_FALSE(view->footer()->isVisibleTo(view.get()));

    // Two sections, found first, the header of the first pinned at the top.
    EXPECT_EQ(view->list()->rowCount(), 5);
    // The five rows are four found terms and one missed; the section headers are not part of the
    // count.
    EXPECT_EQ(view->list()->pinnedHeader(), view->foundHeader());
    EXPECT_EQ(view->foundHeader()->title(), QStringLiteral("Ranking for"));
    EXPECT_EQ(view->foundHeader()->detail(),
              QStringLiteral("Calm Habit Tracker already places for these in live search. Best position first."));
    EXPECT_EQ(view->missedHeader()->title(), QStringLiteral("Not ranking for"));
    EXPECT_EQ(view->missedHeader()->detail(),
              QStringLiteral("Probed during the sweep, Calm Habit Tracker is nowhere in the results. Most winnable first."));
    EXPECT_TRUE(view->missedHeader()->isVisible());
    Views::RankingRow *first = view->rowFor(QStringLiteral("habit tracker"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height(), 52);
    EXPECT_EQ(first->termLabel()->text(), QStringLiteral("habit tracker"));
    EXPECT_NE(first->topAppsIcons(), nullptr);
    Views::RankingRow *noTotal = view->rowFor(QStringLiteral("mood log"));
    ASSERT_NE(noTotal, nullptr);
    EXPECT_EQ(noTotal->topAppsIcons(), nullptr) << "without a result count the column shows a dash";
    EXPECT_TRUE(noTotal->topAppsDash()->isVisibleTo(noTotal));
    // Tracked here means tracked in the sweep's storefront, us, where "habit tracker" was added
    // above.
    EXPECT_TRUE(first->trackButton()->showsTracked());
    EXPECT_EQ(first->trackButton()->style(), Views::TrackTermButton::Style::label);

    // Adds the three untracked terms in the order they were found, after the existing keywords.
    view->trackAllButton()->click();
    EXPECT_EQ(keywordsOf(app), (QStringList{QStringLiteral("habit tracker@us"), QStringLiteral("streak app@gb"),
                                            QStringLiteral("focus@us"), QStringLiteral("streak app@us"),
                                            QStringLiteral("mood log@us")}))
        << "\"Focus\" joins as \"focus\", which the store already tracks";
    ASSERT_EQ(eventCount(QStringLiteral("ranking_scan_tracked_all")), 1);
    const auto tracked = std::find_if(events.cbegin(), events.cend(), [](const auto &e) {
        return e.first == QStringLiteral("ranking_scan_tracked_all");
    });
    // The event counts the terms handed over, not the keywords created: three were sent, though
    // only two are new since "Focus" falls together with "focus".
    EXPECT_EQ(tracked->second.value(QStringLiteral("count")), Model::AnalyticsValue(qint64(3)));
    // Index 3 is the first new keyword, behind the three added by hand.
    const Keyword *streak = app->keywords().at(3);
    // ranked() gives a popularity of 40 plus the position, so position 4 makes 44.
    EXPECT_EQ(streak->currentPopularity(), 44) << "the sweep's figures start the keyword";
    EXPECT_EQ(streak->rankedAppsTotal(), 120);
    EXPECT_EQ(streak->rankedAppIcons(), QStringList{QStringLiteral("https://x/streak app.png")});
    // "Focus" stays untracked (exact comparison), so the button says so.
    EXPECT_EQ(view->trackAllButton()->text(), QStringLiteral("Track all 1"));
    EXPECT_EQ(view->subtitle(), QStringLiteral("4 terms in United States · 1 not tracked yet · 1 gaps"));
}

TEST_F(RankingForViewTest, ADoubleClickTracksAnUntrackedTermAndOpensItOrOnlyOpensATrackedOne)
{
    TrackedApp *app = addDemoApp();
    Keyword *habit = addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("us"));
    cacheResult(*app, {ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("streak app"), 4)},
                {ranked(QStringLiteral("sleep sounds"), 0)});
    // The view calls back with the keyword to open, so this list shows both which keyword was
    // opened and how often.
    QList<Keyword *> opened;
    auto view = show(app, [&](Keyword *keyword) { opened.append(keyword); });

    // The term is already a keyword in us, so the very same object must come back and no second
    // one be made.
    doubleClick(view->rowFor(QStringLiteral("habit tracker")));
    EXPECT_EQ(opened, QList<Keyword *>{habit});
    EXPECT_EQ(eventCount(QStringLiteral("keywords_added")), 0) << "a tracked term is only opened";

    // A term from the missed section works the same way, but has to become a keyword first. Its
    // position 0 gives a popularity of 40, which the new keyword takes over.
    doubleClick(view->rowFor(QStringLiteral("sleep sounds")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last()->text(), QStringLiteral("sleep sounds"));
    EXPECT_EQ(opened.last()->countryCode(), QStringLiteral("us"));
    EXPECT_EQ(opened.last()->currentPopularity(), 40) << "the row's figures start the keyword";
    EXPECT_EQ(eventCount(QStringLiteral("keywords_added")), 1);
    EXPECT_FALSE(view->trackAllButton()->text().isEmpty());
}

// Mend: the sweep files its result, and its loader the money, under the app's own storefront; the
// screen reads them there, not in the selected storefront.
TEST_F(RankingForViewTest, TheSweepsOwnStorefrontGivesTheMoneyTheTrackedTermsTheDoubleClickAndTheSubtitle)
{
    TrackedApp *app = addDemoApp();
    // Set before cacheResult, because the sweep key is built from the app's storefront at that
    // moment.
    app->setCountryOverride(QStringLiteral("de"));
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("de"));
    addKeyword(app, QStringLiteral("streak app"), QStringLiteral("us")); // tracked, but not where the sweep ran
    // The test needs a selected storefront other than de; otherwise reading from the wrong one
    // would go unnoticed.
    ASSERT_EQ(store->selectedCountry().code, QStringLiteral("us"));
    cacheResult(*app, {ranked(QStringLiteral("habit tracker"), 1), ranked(QStringLiteral("streak app"), 4)}, {});
    // The same term gets a different revenue in each storefront, so the cell shows which one was
    // read: 48200 from de appears as "~€48.2K".
    holdMoney(QStringLiteral("habit tracker"), QStringLiteral("de"), 48200);
    holdMoney(QStringLiteral("habit tracker"), QStringLiteral("us"), 10);
    QList<Keyword *> opened;
    auto view = show(app, [&](Keyword *keyword) { opened.append(keyword); });

    EXPECT_EQ(view->sweepKey(), QStringLiteral("rankscan|%1|de").arg(demoId));
    // One of the two terms is untracked, since the "streak app" keyword in us does not count for
    // Germany. No gaps are named because nothing was missed.
    EXPECT_EQ(view->subtitle(), QStringLiteral("2 terms in Germany · 1 not tracked yet"));
    EXPECT_EQ(view->trackAllButton()->text(), QStringLiteral("Track all 1"));
    Views::RankingRow *habit = view->rowFor(QStringLiteral("habit tracker"));
    ASSERT_NE(habit, nullptr);
    EXPECT_EQ(habit->revenueCell()->content().text, QStringLiteral("~€48.2K"));
    // The money of the listed terms loads under the sweep's key and storefront.
    EXPECT_TRUE(store->isLoadInFlight(QStringLiteral("rankmoney|rankscan|%1|de").arg(demoId)));
    // No money is held for "streak app" in de, so it must be fetched. A load under way and a value
    // already there both prove the request, which keeps the check independent of timing.
    EXPECT_TRUE(waitUntil([&] {
        return stores().monetization.isLoadingMonetization(QStringLiteral("streak app"), QStringLiteral("de"))
            || stores().monetization.monetization(QStringLiteral("streak app"), QStringLiteral("de")).has_value();
    }));

    doubleClick(view->rowFor(QStringLiteral("streak app")));
    ASSERT_EQ(opened.size(), 1) << "the keyword added in the app's storefront is the one opened";
    EXPECT_EQ(opened.first()->countryCode(), QStringLiteral("de"));
    // With no untracked term left the button is hidden instead of offering zero.
    EXPECT_FALSE(view->trackAllButton()->isVisibleTo(view.get())) << "every found term is tracked in Germany now";
}

TEST_F(RankingForViewTest, AnotherStorefrontOfTheSameAppReKeysTheScreen)
{
    TrackedApp *app = addDemoApp();
    // The override is switched between the two cacheResult calls, so the same app ends up with one
    // result under its gb key and one under its de key.
    app->setCountryOverride(QStringLiteral("gb"));
    cacheResult(*app, {ranked(QStringLiteral("habit tracker"), 2)}, {});
    app->setCountryOverride(QStringLiteral("de"));
    cacheResult(*app, {ranked(QStringLiteral("gewohnheit"), 1), ranked(QStringLiteral("tracker"), 5)}, {});
    auto view = show(app);
    EXPECT_EQ(view->subtitle(), QStringLiteral("2 terms in Germany · 2 not tracked yet"));

    // The checks follow without pumping events, so the open screen has to pick up the new key,
    // subtitle and rows during this call.
    app->setCountryOverride(QStringLiteral("gb"));
    EXPECT_EQ(view->sweepKey(), QStringLiteral("rankscan|%1|gb").arg(demoId));
    EXPECT_EQ(view->subtitle(), QStringLiteral("1 term in United Kingdom · 1 not tracked yet"));
    EXPECT_EQ(view->list()->rowCount(), 1);
    EXPECT_NE(view->rowFor(QStringLiteral("habit tracker")), nullptr);
    EXPECT_TRUE(store->isLoadInFlight(QStringLiteral("rankmoney|rankscan|%1|gb").arg(demoId)))
        << "the task starts again for the new key";
}

TEST_F(RankingForViewTest, ATestAppFinishesAtOnceWithNothingToRank)
{
    TrackedApp *test = addApp(-1);
    test->setName(QStringLiteral("Idea Pad"));
    // Nothing is cached and nothing is waited for: the sweep of an app with id -1 ends at once
    // with an empty result.
    auto view = show(test);
    EXPECT_EQ(view->shownArea(), Area::nothingFound);
    EXPECT_EQ(view->emptyState()->title()->text(), QStringLiteral("Not ranking for anything yet"));
    EXPECT_EQ(view->emptyState()->message()->text(),
              QStringLiteral("Test apps are not in the App Store, so there is nothing live to rank. Add a real app to use this."));
    EXPECT_EQ(view->emptyState()->symbol(), QStringLiteral("magnifyingglass"));
    // The empty state has no button of its own here, unlike after a failed sweep; the screen's
    // rescan button stays.
    EXPECT_EQ(view->emptyState()->actionButton(), nullptr);
    EXPECT_TRUE(view->rescanButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->trackAllButton()->isVisibleTo(view.get()));
    // Asks the static function for its other wording, the one that names the app, without needing
    // a sweep that finds nothing.
    EXPECT_EQ(RankingForView::nothingFoundMessage(QStringLiteral("Calm"), 7),
              QStringLiteral("None of the terms checked place Calm in the top results. That is normal for a new "
                             "listing: add the terms you want to win and track them from here."));
}

TEST_F(RankingForViewTest, SweepsWaitingTheirTurnShowTheirPlaceAndStopKeepsWhatWasFound)
{
    // Holding the sweeps' gate keeps every sweep waiting in the queue.
    auto acquiring = Services::ConcurrencyGate::rankingSweepGate().acquire();
    // Runs the event loop until the slot is granted and keeps it in `held`. The gate is reached
    // through a static function and not through the workspace, so the slot has to be given back at
    // the end.
    Support::GateSlot held = QCoro::waitFor(acquiring);
    QList<TrackedApp *> apps;
    // Different ids give the apps different sweep keys, so they queue separately.
    for (qint64 id : {demoId + 10, demoId + 11, demoId + 12}) {
        TrackedApp *app = addDemoApp(id);
        addKeyword(app, QStringLiteral("habit tracker"));
        apps.append(app);
    }
    auto first = show(apps[0]);
    // The second sweep has no screen. The third still reads "2 ahead", so places count queued
    // sweeps and not open screens. The order of these three starts fixes the places.
    scans().startRankingScan(apps[1], false);
    auto third = show(apps[2]);

    struct Case
    {
        Views::RankingForView *view;
        QString queued;
    };
    // A waiting sweep already counts as running: Stop is offered, Rescan and Track all are hidden,
    // and the queue text stands both in the title and in the status line.
    for (const Case &c : {Case{first.get(), QStringLiteral("Next in line")}, Case{third.get(), QStringLiteral("Waiting, 2 ahead")}}) {
        SCOPED_TRACE(c.queued.toStdString());
        EXPECT_EQ(c.view->shownArea(), Area::scanning);
        EXPECT_EQ(c.view->scanningState()->title()->text(), c.queued);
        EXPECT_TRUE(c.view->scanningState()->message()->text().startsWith(QStringLiteral("Sweeps run one app at a time")));
        EXPECT_FALSE(c.view->scanningState()->bar()->isVisibleTo(c.view->scanningState()));
        EXPECT_EQ(c.view->statusLabel()->text(), c.queued);
        EXPECT_TRUE(c.view->statusLabel()->isVisibleTo(c.view));
        EXPECT_TRUE(c.view->stopButton()->isVisibleTo(c.view));
        EXPECT_FALSE(c.view->rescanButton()->isVisibleTo(c.view));
        EXPECT_FALSE(c.view->trackAllButton()->isVisibleTo(c.view));
        EXPECT_EQ(c.view->subtitle(), sweeping);
    }

    // Stop takes the third out of the queue; the others move up.
    third->stopButton()->click();
    EXPECT_EQ(third->shownArea(), Area::results) << "stopped before anything was found: nothing to show yet";
    EXPECT_EQ(third->subtitle(), preparing);
    EXPECT_TRUE(third->rescanButton()->isVisibleTo(third.get()));
    // Both are cancelled before the slot is released; otherwise the next one waiting would take it
    // and begin its sweep.
    scans().cancelRankingScan(*apps[1]);
    scans().cancelRankingScan(*apps[0]);
    held.release();
}

TEST_F(RankingForViewTest, TheDemoSweepFillsTheListWithItsFooterThenFinishes)
{
    TrackedApp *app = addDemoApp();
    for (const char *phrase : {"habit tracker", "morning routine", "sleep sounds"})
        addKeyword(app, QString::fromLatin1(phrase));
    auto view = show(app);
    // Stops at the first found term or at the end of the sweep, whichever comes first. Waiting for
    // a result alone would run into the time limit if the sweep found nothing.
    ASSERT_TRUE(waitUntil([&] { return !scans().rankingScanState(*app).found.isEmpty() || !scans().rankingScanState(*app).isRunning; }, 60000));
    // The sweep may already be over when the wait returns, so the checks for a running sweep apply
    // only if it is still going.
    if (scans().rankingScanState(*app).isRunning) {
        // Running with results: the list, with the progress footer.
        EXPECT_EQ(view->shownArea(), Area::results);
        EXPECT_TRUE(view->footer()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->footerBar()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->footerText()->text().startsWith(QStringLiteral("Checked ")));
        EXPECT_EQ(view->subtitle(), sweeping);
        EXPECT_FALSE(view->trackAllButton()->isVisibleTo(view.get())) << "hidden while the sweep runs";
    }
    ASSERT_TRUE(waitUntil([&] { return !scans().rankingScanState(*app).isRunning; }, 120000));
    const RankingScanState done = scans().rankingScanState(*app);
    ASSERT_FALSE(done.found.isEmpty());
    EXPECT_EQ(view->shownArea(), Area::results);
    EXPECT_FALSE(view->footer()->isVisibleTo(view.get()));
    // The prefix ends in "term", so it fits both "1 term" and "2 terms".
    EXPECT_TRUE(view->subtitle().startsWith(QStringLiteral("%1 term").arg(done.found.size())));
    EXPECT_EQ(view->list()->rowCount(), done.found.size() + done.missed.size());
    // Counts with the view's own function, as the number depends on which terms the demo confirms;
    // only the link between count and button is fixed.
    const int untracked = int(RankingForView::untrackedFound(done, *app, QStringLiteral("us")).size());
    EXPECT_EQ(view->trackAllButton()->isVisibleTo(view.get()), untracked > 0);

    // Rescan starts a new sweep whose state drives the screen again (its search pages are cached
    // by now, so it may confirm terms at once).
    view->rescanButton()->click();
    // Read right after the click, so the new sweep must have started within it. The row count is
    // compared with this state because early results may already be in.
    const RankingScanState again = scans().rankingScanState(*app);
    EXPECT_TRUE(again.isRunning);
    EXPECT_EQ(view->subtitle(), sweeping);
    EXPECT_EQ(view->list()->rowCount(), again.found.size() + again.missed.size());
    EXPECT_TRUE(view->stopButton()->isVisibleTo(view.get()));
    // Ends the second sweep, so that the fixture's settle() does not have to wait for it to run
    // through.
    scans().cancelRankingScan(*app);
}

TEST_F(RankingForViewTest, AFailedSweepOffersRescan)
{
    // The App Store cannot be reached: every look-up fails.
    Services::AppStoreClient offline(http, clock, Services::AppStoreEndpoints::allAt(QUrl(QStringLiteral("http://127.0.0.1:9"))),
                                     std::make_shared<Services::HintsCache>());
    // Replaces the stores made in SetUp, so it has to come before the app is added and shown.
    makeWorkspace(&offline);
    TrackedApp *app = addDemoApp();
    addKeyword(app, QStringLiteral("habit tracker"));
    auto view = show(app);
    ASSERT_TRUE(waitUntil([&] { return !scans().rankingScanState(*app).isRunning; }, 60000));
    // A sweep that could not reach the store must not look like one that found nothing: the area
    // is `failed` and it offers a button.
    ASSERT_EQ(view->shownArea(), Area::failed);
    EXPECT_EQ(view->emptyState()->title()->text(), QStringLiteral("Could not finish the scan"));
    EXPECT_EQ(view->emptyState()->message()->text(),
              QStringLiteral("The App Store did not return results. It limits how often it can be queried, so wait a "
                             "minute and rescan."));
    EXPECT_EQ(view->emptyState()->symbol(), QStringLiteral("exclamationmark.triangle"));
    ASSERT_NE(view->emptyState()->actionButton(), nullptr);
    EXPECT_EQ(view->emptyState()->actionButton()->text(), QStringLiteral("Rescan"));
    // This button starts a new sweep although the last one has just ended, and the screen leaves
    // the failed state within the click.
    view->emptyState()->actionButton()->click();
    EXPECT_TRUE(scans().rankingScanState(*app).isRunning) << "the pill rescans with force";
    EXPECT_EQ(view->shownArea(), Area::scanning);
    ASSERT_TRUE(waitUntil([&] { return !scans().rankingScanState(*app).isRunning; }, 60000));
    EXPECT_EQ(view->shownArea(), Area::failed);
    // The client lives in this test body and is gone before the fixture is destroyed, so work that
    // uses it has to end here.
    settle();
}

TEST_F(RankingForViewTest, ClosingTheScreenOrDeletingTheAppMidSweepIsSafe)
{
    TrackedApp *app = addDemoApp();
    addKeyword(app, QStringLiteral("habit tracker"));
    auto view = show(app);
    // Showing the screen is what started the sweep; the test did not start one itself.
    ASSERT_TRUE(scans().rankingScanState(*app).isRunning);
    pumpEvents(20);
    const int checkedBefore = scans().rankingScanState(*app).checked;
    view.reset();
    // Either the sweep has ended or its count has passed the one noted before closing. Both are
    // accepted, since a short sweep may finish before its progress is seen.
    ASSERT_TRUE(waitUntil([&] {
        const RankingScanState now = scans().rankingScanState(*app);
        return !now.isRunning || now.checked > checkedBefore;
    }, 60000)) << "the sweep goes on without the screen";
    scans().cancelRankingScan(*app);

    // A second app with its own id gets its own sweep, apart from the one just cancelled.
    TrackedApp *other = addDemoApp(demoId + 1);
    addKeyword(other, QStringLiteral("habit tracker"));
    auto shown = show(other);
    pumpEvents(20);
    // Deletes the app while its screen is open and its sweep under way; the screen must let go of
    // it and lose its sweep key.
    ASSERT_TRUE(store->deleteApp(other));
    pumpEvents(50);
    EXPECT_EQ(shown->sweepKey(), QString());
    // Without an app these actions have nothing to work on. No value is checked after them: the
    // test passes if both calls return and the remaining work settles.
    shown->trackAll();
    shown->rescanButton()->click();
    settle();
}

} // namespace
