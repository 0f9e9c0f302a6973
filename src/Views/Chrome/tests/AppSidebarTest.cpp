/*
 * Checks that the sidebar follows the workspace's store and model, and that clicks, keys and menu
 * actions reach them. A test adds its apps and calls makeSidebar(), which selects the default app
 * and shows the widget; the fixture's helpers then read rows and highlights back as plain names,
 * so a whole state compares as one list. The three ways to add an app are wired to a log instead
 * of real sheets, which lets a test check their order and the popover's state when they ran.
 */
#include "ChromeTestEvents.h"
#include "ChromeTestWorkspace.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/AppSidebarRow.h"
#include "Views/Chrome/GlobalPageRow.h"
#include "Views/Kit/audit/AccessibilityAudit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <gtest/gtest.h>

using namespace Velmora;
using Views::AppSidebar;
using Views::AppSidebarRow;
using GlobalPage = Store::AppStore::GlobalPage;

namespace {

// The title has to match exactly, ellipsis included; null when no action has it.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

class AppSidebarTest : public ::testing::Test
{
protected:
    // Names in the order the sidebar gives its rows, so comparing them checks the sorting too.
    QStringList rowNames() const
    {
        QStringList names;
        for (AppSidebarRow *row : sidebar->appRows())
            names.append(row->app()->name());
        return names;
    }
    // Names of the highlighted page rows and app rows.
    QStringList highlighted() const
    {
        QStringList names;
        for (Views::GlobalPageRow *row : sidebar->pageRows()) {
            if (row->isSelected())
                names.append(row->text());
        }
        for (AppSidebarRow *row : sidebar->appRows()) {
            if (row->isSelected())
                names.append(row->app()->name());
        }
        return names;
    }
    // Gives the first row with the name, so apps in one test need distinct names; null when there
    // is none.
    AppSidebarRow *rowOf(const QString &name) const
    {
        for (AppSidebarRow *row : sidebar->appRows()) {
            if (row->app()->name() == name)
                return row;
        }
        return nullptr;
    }
    void click(QWidget *widget) { ChromeTestEvents::click(widget); }
    // Notes an action, and whether the add popover was still open when it ran.
    void record(const QString &name)
    {
        // The suffix makes a comparison with the plain name prove two things: the action ran, and
        // the popover had closed by then. The null check covers a call made while the sidebar is
        // still being built.
        calls.append(sidebar && sidebar->isShowingAddOptions() ? name + QStringLiteral(" (popover open)") : name);
    }
    // The sidebar of a workspace launched with the apps added so far.
    void makeSidebar()
    {
        // The selection is made before the sidebar exists, so it has to pick up the store's state
        // when built and not just later changes. Apps added after this call take no part in the
        // choice.
        workspace.store().selectDefaultApp();
        sidebar = std::make_unique<AppSidebar>(
            workspace.workspace(), AppSidebar::Actions{[this] { record(QStringLiteral("addApp")); },
                                                   [this] { record(QStringLiteral("testApp")); },
                                                   [this] { record(QStringLiteral("ideaLab")); }});
        // The widget gets a fixed size and is shown, since keyboard focus and clicks need visible
        // rows.
        sidebar->resize(270, 700);
        sidebar->show();
    }

    // Declared before the sidebar so that it is destroyed after it, as the sidebar works on this
    // workspace.
    ChromeTestWorkspace workspace;
    std::unique_ptr<AppSidebar> sidebar;
    QStringList calls;
};

// The apps are added with indexes 2, 0 and 1, so listing them in order of insertion would fail.
// Moving Beta from 1 to 5 puts it behind Gamma at 2, and Delta at 3 then goes between them. No
// events are processed in between: the list has to be up to date when the model call returns.
TEST_F(AppSidebarTest, ListsAppsBySortIndexAndFollowsTheModel)
{
    workspace.addApp(300, QStringLiteral("Gamma"), 2);
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    Model::TrackedApp *beta = workspace.addApp(200, QStringLiteral("Beta"), 1);
    makeSidebar();
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(sidebar->isShowingEmptyState());

    // Kept to compare with later: a list rebuilt from scratch would show the right names but lose
    // this widget, and with it focus and the like.
    AppSidebarRow *betaRow = rowOf(QStringLiteral("Beta"));
    beta->setSortIndex(5);
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Gamma", "Beta"}));
    EXPECT_EQ(rowOf(QStringLiteral("Beta")), betaRow) << "a moved row keeps its widget";

    workspace.addApp(400, QStringLiteral("Delta"), 3);
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Gamma", "Delta", "Beta"}));
}

// The app list acts as one Tab stop. Inside it the arrows move the keyboard and Return chooses, so
// stepping through apps does not switch the selected one.
TEST_F(AppSidebarTest, TabReachesThePagesAndTheAppListWhoseKeysStepAndChoose)
{
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.addApp(200, QStringLiteral("Beta"), 1);
    workspace.addApp(300, QStringLiteral("Gamma"), 2);
    makeSidebar();
    QApplication::setActiveWindow(sidebar.get());
    Store::AppStore &store = workspace.store();
    ASSERT_EQ(store.selectedApp()->name(), QStringLiteral("Alpha"));
    // Sends the press to whatever has focus at that moment, so a run of keys follows the focus as
    // it moves.
    const auto key = [](int code) {
        QWidget *target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr);
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // The Tab stops among the pages and apps on the way to the Add App button: the three pages, then
    // the list once, at its chosen app. (The window opening put the keyboard on the first page
    // unseen; Tab brings it there from elsewhere.)
    sidebar->addAppButton()->setFocus(Qt::TabFocusReason);
    sidebar->pageRows().first()->setFocus(Qt::TabFocusReason);
    QStringList stops;
    // The limit of 8 ends the test if Tab never gets to the Add App button. Focus on a widget that
    // is neither a page nor an app row is passed over without being recorded.
    for (int i = 0; i < 8; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (auto *page = qobject_cast<Views::GlobalPageRow *>(focus))
            stops.append(page->text());
        else if (auto *row = qobject_cast<AppSidebarRow *>(focus))
            stops.append(row->app()->name());
        if (focus == sidebar->addAppButton())
            break;
        key(Qt::Key_Tab);
    }
    EXPECT_EQ(stops, (QStringList{"Trending", "Categories", "Search Ads", "Alpha"}));

    // Two steps down lead from Alpha to Gamma, a third stays there, and one up gives Beta, which
    // Return then selects.
    rowOf(QStringLiteral("Alpha"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rowOf(QStringLiteral("Gamma")));
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rowOf(QStringLiteral("Gamma"))) << "the last row stays";
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Alpha")) << "a step only moves the keyboard";
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Beta"));
    // Back into the list later, Tab lands on the row last used.
    EXPECT_EQ(rowOf(QStringLiteral("Beta"))->focusPolicy(), Qt::StrongFocus);
    // ClickFocus leaves a row out of the Tab order while StrongFocus keeps it in, so passing
    // StrongFocus from row to row is what makes the list a single stop.
    EXPECT_EQ(rowOf(QStringLiteral("Alpha"))->focusPolicy(), Qt::ClickFocus);

    sidebar->pageRows().last()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    // The helper sends a press alone, and Qt buttons complete a Space click on release, so the
    // release is sent by hand.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(sidebar->pageRows().last(), &release);
    EXPECT_EQ(store.globalPage(), GlobalPage::searchAds);
}

// Besides its name, a row must tell a screen reader that it is an item of the list called Apps,
// and give its caption as the value, here that of a test app.
TEST_F(AppSidebarTest, AReaderGetsTheAppsAsAListAndEveryControlByName)
{
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.addApp(-1, QStringLiteral("Prototype"), 1, true);
    makeSidebar();
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rowOf(QStringLiteral("Prototype")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Prototype"));
    EXPECT_EQ(row->text(QAccessible::Value), QStringLiteral("Test app"));
    ASSERT_NE(row->parent(), nullptr);
    EXPECT_EQ(row->parent()->role(), QAccessible::List);
    EXPECT_EQ(row->parent()->text(QAccessible::Name), QStringLiteral("Apps"));
    // A failure is added per finding and the loop goes on, so one run names the unnamed controls
    // together.
    for (const Views::ScreenAudit::Finding &finding : Views::ScreenAudit::unnamedControls(sidebar.get(), "sidebar"))
        ADD_FAILURE() << finding.toString().toStdString();
}

// The store can hold a global page and a selected app at the same time. The page then takes the
// highlight, and the app gets it back once the page is cleared, so the helper's list has one name
// at each step.
TEST_F(AppSidebarTest, ClicksSelectPagesAndAppsButNeverHighlightBoth)
{
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.addApp(200, QStringLiteral("Beta"), 1);
    makeSidebar();
    Store::AppStore &store = workspace.store();
    ASSERT_EQ(store.selectedApp()->name(), QStringLiteral("Alpha")) << "the store selects the first app";
    EXPECT_EQ(highlighted(), QStringList{"Alpha"});

    click(sidebar->pageRows()[0]);
    EXPECT_EQ(store.globalPage(), GlobalPage::trending);
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Alpha")) << "a page leaves the selected app";
    EXPECT_EQ(highlighted(), QStringList{"Trending"});

    click(sidebar->pageRows()[0]);
    EXPECT_EQ(store.globalPage(), GlobalPage::trending) << "the page already shown stays shown";

    click(sidebar->pageRows()[2]);
    EXPECT_EQ(store.globalPage(), GlobalPage::searchAds);
    EXPECT_EQ(highlighted(), QStringList{"Search Ads"});

    // The app the store still holds: clicking it shows it and clears the page.
    click(rowOf(QStringLiteral("Alpha")));
    EXPECT_EQ(store.globalPage(), std::nullopt);
    EXPECT_EQ(highlighted(), QStringList{"Alpha"});

    click(rowOf(QStringLiteral("Beta")));
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Beta"));
    EXPECT_EQ(highlighted(), QStringList{"Beta"});

    // Changes made elsewhere show too.
    store.setGlobalPage(GlobalPage::categories);
    EXPECT_EQ(highlighted(), QStringList{"Categories"});

    // Clearing the list's selection changes nothing.
    sidebar->chooseApp(nullptr);
    EXPECT_EQ(store.globalPage(), GlobalPage::categories);
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Beta"));
}

// Unlike a click on the row, the menu action selects the app without clearing the page, so
// Trending stays on show while Beta's keywords are refreshed.
TEST_F(AppSidebarTest, RefreshKeywordsSelectsTheRowsAppAndKeepsThePage)
{
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    Model::TrackedApp *beta = workspace.addApp(200, QStringLiteral("Beta"), 1);
    makeSidebar();
    Store::AppStore &store = workspace.store();
    // Beta needs a keyword, or the refresh would have nothing to measure.
    store.addKeywords(QStringLiteral("habit tracker"), beta, false);
    store.setGlobalPage(GlobalPage::trending);

    QMenu *menu = sidebar->rowMenu(rowOf(QStringLiteral("Beta")));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(titles, (QStringList{"Refresh Keywords", "—", "Remove App"}));

    actionNamed(menu, QStringLiteral("Refresh Keywords"))->trigger();
    EXPECT_EQ(store.selectedApp(), beta);
    EXPECT_EQ(store.globalPage(), GlobalPage::trending);
    // The measurement need not be done when trigger() returns, so the test waits for it. The log
    // entry reads keyword, then storefront.
    EXPECT_TRUE(ChromeTestEvents::waitFor([&] { return workspace.measured().size() == 1; }));
    EXPECT_EQ(workspace.measured(), QStringList{"habit tracker|us"});
}

// There is no confirmation step: the row is gone as soon as the action returns. Alpha is the
// selected app when it is removed, so the store has to move the selection to Beta.
TEST_F(AppSidebarTest, RemoveAppActsAtOnceAndTheLastRemovalShowsTheEmptyState)
{
    workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.addApp(200, QStringLiteral("Beta"), 1);
    makeSidebar();
    Store::AppStore &store = workspace.store();

    actionNamed(sidebar->rowMenu(rowOf(QStringLiteral("Alpha"))), QStringLiteral("Remove App"))->trigger();
    EXPECT_EQ(rowNames(), QStringList{"Beta"});
    EXPECT_EQ(store.selectedApp()->name(), QStringLiteral("Beta")) << "the store selects the first remaining app";
    EXPECT_EQ(highlighted(), QStringList{"Beta"});

    actionNamed(sidebar->rowMenu(rowOf(QStringLiteral("Beta"))), QStringLiteral("Remove App"))->trigger();
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_TRUE(sidebar->isShowingEmptyState());
    // The count comes from the model, which shows that the apps themselves were removed and not
    // just their rows.
    EXPECT_EQ(workspace.context().appCount(), 0);
}

// The caption functions are static and take an app, so no sidebar is built. What differs for the
// test app is the last argument of addApp and the id -1.
TEST_F(AppSidebarTest, RowCaptionsTellTestAppsFromStoreApps)
{
    Model::TrackedApp *live = workspace.addApp(100, QStringLiteral("Alpha"), 0);
    Model::TrackedApp *test = workspace.addApp(-1, QStringLiteral("Prototype"), 1, true);
    EXPECT_EQ(AppSidebarRow::captionSymbol(*live), QStringLiteral("iphone"));
    EXPECT_EQ(AppSidebarRow::captionText(*live), QStringLiteral("iPhone"));
    EXPECT_EQ(AppSidebarRow::captionSymbol(*test), QStringLiteral("hammer"));
    EXPECT_EQ(AppSidebarRow::captionText(*test), QStringLiteral("Test app"));
}

// The menu, the popover under the mouse and the popover under the keyboard offer the same three
// choices in the same order, and each route has to run the matching action.
TEST_F(AppSidebarTest, EveryWayToAddAnAppRunsItsAction)
{
    makeSidebar();
    EXPECT_TRUE(sidebar->isShowingEmptyState());

    QMenu *menu = sidebar->addMenu();
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"Search the App Store…", "Create Test App…", "Idea Lab…"}));
    for (QAction *action : menu->actions())
        action->trigger();
    EXPECT_EQ(calls, (QStringList{"addApp", "testApp", "ideaLab"}));

    // Each popover choice closes the popover before its action runs.
    calls.clear();
    // A choice closes the popover, so it is opened again for each round. The plain names expected
    // below also show that it had closed before the action ran, as the log would mark an open one.
    for (int i = 0; i < 3; ++i) {
        click(sidebar->addAppButton());
        ASSERT_TRUE(sidebar->isShowingAddOptions());
        sidebar->addPopover()->buttons()[i]->click();
        EXPECT_FALSE(sidebar->isShowingAddOptions());
    }
    EXPECT_EQ(calls, (QStringList{"addApp", "testApp", "ideaLab"}));

    // From the keyboard: the popover opens on its first choice; Up and Down step, Return takes.
    calls.clear();
    click(sidebar->addAppButton());
    ASSERT_TRUE(sidebar->isShowingAddOptions());
    const QList<QAbstractButton *> choices = sidebar->addPopover()->buttons();
    EXPECT_TRUE(choices[0]->hasFocus());
    // Focus goes from 0 to 1 to 2, stays at 2 on the third Down, and returns to 1 on Up. Return
    // then takes the second choice, the test app.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The focus widget is read again for each press, because a step moves the focus to another
        // button.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_TRUE(choices[1]->hasFocus()) << "the last choice stays, then one up";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_EQ(calls, QStringList{"testApp"});
    EXPECT_FALSE(sidebar->isShowingAddOptions());
}

} // namespace
