/*
 * Checks which first screen the user gets when the workspace view appears: the guided setup, the
 * offer of a tour, or neither. Each test writes the stored flags, makes the store, builds a view
 * around stub dialogs and then drives it by appearing, selecting apps, posting a command or
 * closing a dialog. Delayed steps wait in a ManualScheduler, so a test can look at the requested
 * delay and change the state before it runs them. The store has to exist before a view is built,
 * because the view is constructed from the workspace around it.
 */
#include "ShellFixture.h"

#include <QDialog>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::ManualScheduler;

namespace {

// One row of the first-run table: the two stored flags, whether an app is selected when the frame
// appears, whether a workspace sheet is open when the tour's wait ends, and what the user gets.
struct FirstRunCase
{
    const char *name;
    bool onboardingCompleted;
    bool tutorialSeen;
    bool appSelected;
    bool sheetOpenAtWaitEnd;
    bool expectGuidedSetup;
    bool expectTutorialWait;
    bool expectTutorial;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FirstRunCase. It puts the readable row name into failure messages, which the generated test
// names cannot carry.
void PrintTo(const FirstRunCase &c, std::ostream *os)
{
    *os << c.name;
}

// Serves both the table test and the plain TEST_F tests. Only the TEST_P body may call GetParam(),
// since a TEST_F test has no parameter.
class FirstRunTest : public Testing::ShellFixture, public ::testing::WithParamInterface<FirstRunCase>
{
protected:
    // Call makeStore() first, because stores() dereferences the workspace made there. The stubs
    // keep the raw counter pointers and the scheduler's callback keeps the scheduler's address, so
    // declare counters and scheduler before the view; they are then destroyed after it.
    std::unique_ptr<ContentView> makeView(ManualScheduler &scheduler, int *tutorials = nullptr, int *setups = nullptr)
    {
        ContentView::Parts parts;
        parts.defaults = defaults;
        parts.schedule = scheduler.scheduler();
        parts.tutorial = [tutorials](QWidget *parent) {
            // A test that doesn't count openings passes no pointer, and the stub then only makes
            // the dialog.
            if (tutorials)
                ++*tutorials;
            return new QDialog(parent);
        };
        parts.guidedSetup = [setups](const Model::Country &, std::function<void()>, QWidget *parent) {
            if (setups)
                ++*setups;
            return new QDialog(parent);
        };
        parts.sheets[WorkspaceSheet::addApp] = [](Model::TrackedApp *, QWidget *parent) { return new QDialog(parent); };
        return std::make_unique<ContentView>(stores(), std::move(parts));
    }
};

TEST_P(FirstRunTest, appearingChoosesGuidedSetupTourOrWorkspace)
{
    const FirstRunCase c = GetParam();
    // The flags and the app have to be in place before the store and the view are made, since the
    // row describes what is already stored when the view appears.
    defaults->setValue(ContentView::onboardingCompletedKey, c.onboardingCompleted);
    defaults->setValue(ContentView::tutorialSeenKey, c.tutorialSeen);
    if (c.appSelected)
        addApp(11, QStringLiteral("Fixture App"));
    makeStore();
    // Checks the row's own precondition: an app added before makeStore() is expected to come up
    // selected, and without one nothing is.
    ASSERT_EQ(store->selectedApp() != nullptr, c.appSelected);

    ManualScheduler scheduler;
    int tutorials = 0;
    int setups = 0;
    auto view = makeView(scheduler, &tutorials, &setups);
    view->appear();

    EXPECT_EQ(view->showingGuidedSetup(), c.expectGuidedSetup);
    EXPECT_EQ(setups, c.expectGuidedSetup ? 1 : 0);
    // Fatal on a mismatch, because front() below must not be called on an empty list.
    ASSERT_EQ(scheduler.pending.size(), c.expectTutorialWait ? 1 : 0);
    if (c.expectTutorialWait) {
        EXPECT_EQ(scheduler.pending.front().delay, std::chrono::milliseconds(450));
    }
    // The sheet opens after the tour was scheduled but before its step runs. In that row one step
    // is pending with 450 ms, yet running it must leave the tutorial count at 0.
    if (c.sheetOpenAtWaitEnd)
        view->setActiveSheet(WorkspaceSheet::addApp);
    scheduler.runAll();
    EXPECT_EQ(view->showingTutorial(), c.expectTutorial);
    EXPECT_EQ(tutorials, c.expectTutorial ? 1 : 0);
    // Nothing retries after a declined offer.
    EXPECT_TRUE(scheduler.pending.isEmpty());
}

// Test names may hold only letters, digits and underscores, so the rows' sentences can't be used
// and the index is: case0 is the fresh install, case4 the open sheet. Inserting a row in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstRunTest,
    ::testing::Values(
        FirstRunCase{"fresh install: guided setup", false, false, false, false, true, false, false},
        FirstRunCase{"fresh flags, tour seen, no app: guided setup", false, true, false, false, true, false, false},
        FirstRunCase{"old apps, onboarding never done: tour offered", false, false, true, false, false, true, true},
        FirstRunCase{"onboarded, tour unseen, app: tour", true, false, true, false, false, true, true},
        FirstRunCase{"tour wait ends over an open sheet: no tour", true, false, true, true, false, true, false},
        FirstRunCase{"both flags set: plain workspace", true, true, true, false, false, false, false},
        FirstRunCase{"onboarded, no app: plain workspace", true, false, false, false, false, false, false}),
    [](const ::testing::TestParamInfo<FirstRunCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(FirstRunTest, closingTheGuidedSetupCompletesItAndOpensAddAppShortlyAfter)
{
    makeStore();
    ManualScheduler scheduler;
    auto view = makeView(scheduler);
    view->appear();
    ASSERT_TRUE(view->showingGuidedSetup());
    auto *setup = view->findChild<QDialog *>();
    ASSERT_NE(setup, nullptr);

    // Closing stores the flag at once, but the add-app sheet comes only with the 180 ms step. That
    // is why no sheet is expected before runAll().
    setup->reject(); // the system's close (Escape) counts as finishing
    EXPECT_FALSE(view->showingGuidedSetup());
    EXPECT_TRUE(view->onboardingCompleted());
    EXPECT_EQ(defaults->boolValue(ContentView::onboardingCompletedKey), true);
    EXPECT_FALSE(view->activeSheet().has_value());
    ASSERT_EQ(scheduler.pending.size(), 1);
    EXPECT_EQ(scheduler.pending.front().delay, std::chrono::milliseconds(180));
    scheduler.runAll();
    EXPECT_EQ(view->activeSheet(), WorkspaceSheet::addApp);
}

// Each view is a temporary destroyed at the end of its statement with its setup never closed, so
// the flag must stay unwritten and the second view shows the setup again.
TEST_F(FirstRunTest, guidedSetupReturnsOnEveryAppearanceUntilClosedOnce)
{
    makeStore();
    ManualScheduler scheduler;
    int setups = 0;
    makeView(scheduler, nullptr, &setups)->appear();
    makeView(scheduler, nullptr, &setups)->appear();
    EXPECT_EQ(setups, 2);
    EXPECT_FALSE(defaults->contains(ContentView::onboardingCompletedKey));
}

TEST_F(FirstRunTest, selectingAnAppOffersTheTourOnlyOnTheChangeFromNoneToSome)
{
    defaults->setValue(ContentView::onboardingCompletedKey, true);
    makeStore();
    ManualScheduler scheduler;
    auto view = makeView(scheduler);
    view->appear();
    EXPECT_TRUE(scheduler.pending.isEmpty());

    // Added after makeStore(), so the store starts with nothing selected and the first selection
    // is a real change from none to some.
    Model::TrackedApp *first = addApp(1, QStringLiteral("First"));
    Model::TrackedApp *second = addApp(2, QStringLiteral("Second"));
    store->setSelectedApp(first);
    EXPECT_EQ(scheduler.pending.size(), 1);
    store->setSelectedApp(second); // another app: still selected, nothing new
    EXPECT_EQ(scheduler.pending.size(), 1);
    // Clearing the selection arms the offer again. Nothing runs the steps here, so the list grows
    // from 1 to 2.
    store->setSelectedApp(nullptr);
    store->setSelectedApp(first);
    EXPECT_EQ(scheduler.pending.size(), 2);
}

TEST_F(FirstRunTest, tourCommandOpensTheTourEvenWhenSeenAndClosingMarksItSeen)
{
    defaults->setValue(ContentView::onboardingCompletedKey, true);
    defaults->setValue(ContentView::tutorialSeenKey, true);
    addApp(1, QStringLiteral("First"));
    makeStore();
    ManualScheduler scheduler;
    int tutorials = 0;
    auto view = makeView(scheduler, &tutorials);
    view->appear();
    EXPECT_FALSE(view->showingTutorial());

    NotificationCenter::defaultCenter().post(NotificationCenter::showTutorial);
    EXPECT_TRUE(view->showingTutorial());
    EXPECT_EQ(tutorials, 1);
    NotificationCenter::defaultCenter().post(NotificationCenter::showTutorial); // already on screen
    EXPECT_EQ(tutorials, 1);

    // Resets the flag set at the start, so that a true value at the end can only come from closing
    // the tour.
    defaults->setValue(ContentView::tutorialSeenKey, false);
    auto *tour = view->findChild<QDialog *>();
    ASSERT_NE(tour, nullptr);
    tour->reject();
    EXPECT_FALSE(view->showingTutorial());
    EXPECT_TRUE(view->tutorialSeen());
}

} // namespace
