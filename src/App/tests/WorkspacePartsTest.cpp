/*
 * Runs the whole application with its real window parts and checks that the store and the widgets
 * on screen stay in step. The fixture builds the application over a temporary directory and a
 * local fake server; each test then opens the window through one of two helpers, acts on the
 * store, the content view or a widget, and reads the effect elsewhere. Widgets that were replaced
 * or closed are destroyed when a test calls settle(), because a test body never returns to an
 * event loop. Changing the global page replaces the workspace page, so page() has to be asked
 * again afterwards.
 */
#include "App/VelmoraApp.h"
#include "App/WorkspacePage.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "Model/AppStoreApp.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Research/SuggestionStore.h"
#include "Services/AppStoreClient.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/JumpingClock.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/CreateTestAppSheet.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/RefreshProgressStrip.h"
#include "Views/Chrome/SuggestionsButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Kit/AppRatingButton.h"
#include "Views/Listing/AppRatingView.h"
#include "Views/Market/CompetitorKeywordsSheet.h"
#include "Views/Market/CompetitorRow.h"
#include "Views/Market/CompetitorsTableView.h"
#include "Views/Shell/ContentView.h"
#include "Research/CompetitorStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;
using App::VelmoraApp;
using App::WorkspacePage;
using Views::WorkspaceSheet;

namespace {

// The real application with the real parts, its App Store client pointed at a local server
// that knows nothing (every request gets 404), so measuring and hints never leave the machine. The
// client's request spacing passes on a clock of its own, without real time.
class WorkspacePartsTest : public ::testing::Test
{
protected:
    // The initializer reads http and the server's base URL, so both members must be declared
    // before client. The hints cache is a new one for each test, so no hints carry over from one
    // test to the next.
    WorkspacePartsTest()
        : client(http, std::make_shared<Support::JumpingClock>(), Services::AppStoreEndpoints::allAt(server.baseUrl()),
                 std::make_shared<Services::HintsCache>())
    {
        // The database, settings, autostart entry and derived cache all go under the temporary
        // directory, so a test starts with no apps and no saved settings and leaves the user's own
        // files alone.
        VelmoraApp::Environment env;
        env.databasePath = dir.filePath(QStringLiteral("data/workspace.sqlite"));
        env.defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        env.loginItem = App::LoginItem(dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velmora"));
        env.trayAvailable = false;
        env.storeEnvironment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        // Passed as a plain pointer to a fixture member: client has to outlive the application,
        // which the destructor ensures.
        env.storeEnvironment.appStoreClient = &client;
        // Measuring answers at once with empty figures and counts the terms it was asked for.
        env.storeEnvironment.measurement.pooled = [](QString, qint64,
                                                     QString) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
            // An empty result means there is no pooled ranking for the term. Nothing is recorded
            // here; terms enter measuredTerms through the live function below.
            co_return std::nullopt;
        };
        // The lambda keeps a pointer to the fixture. Its body never suspends, so the term is
        // recorded before the call returns, and a test can wait on the list's size.
        env.storeEnvironment.measurement.live = [this](QString term, qint64, QString,
                                                       std::optional<Services::AppleAdsKeywordSignal>,
                                                       std::optional<int>,
                                                       Support::FetchContext) -> QCoro::Task<Services::TrackedRanking> {
            measuredTerms.append(term);
            co_return Services::TrackedRanking{};
        };
        // This hook and the three after it do nothing, so a test reports no usage, migrates no
        // settings and cannot end the test process through the application's quit.
        env.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        env.capture = [](const QString &) {};
        env.migrateSettings = [] {};
        env.quit = [] {};
        // Supplies the real toolbar, workspace and sheets that the tests look up by type in the
        // content view.
        env.configureParts = &App::WorkspaceParts::configure;
        QString error;
        app = VelmoraApp::create(std::move(env), &error);
        // An EXPECT, since GoogleTest's ASSERT macros return from the function and cannot be used
        // in a constructor. The text that create() filled in is printed on failure.
        EXPECT_TRUE(app) << error.toStdString();
    }

    // Takes the application down while the client, server and directory it was given still exist,
    // then delivers the deletions it posted so that none are left for the next test.
    ~WorkspacePartsTest() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Store::AppStore &store() { return app->store(); }
    Views::ContentView *content() { return app->window()->content(); }
    // Looked up on every call instead of being kept. The cast gives null when the detail column
    // holds something other than the workspace page, which is how a test sees that a global page
    // has taken over.
    WorkspacePage *page() { return qobject_cast<WorkspacePage *>(content()->detailWidget()); }

    // Creates an app that has a name, genre and description but no App Store record, and opens the
    // window once it exists. It starts without keywords, so the workspace shows its getting
    // started page.
    Model::TrackedApp *openWithTestApp()
    {
        Model::TrackedApp *tracked = store().createTestApp(QStringLiteral("Calm Habit"), QStringLiteral("Health & Fitness"),
                                                           QStringLiteral("A habit tracker."));
        EXPECT_NE(tracked, nullptr);
        app->openWorkspaceWindow();
        return tracked;
    }

    // An App Store app tracking "habit tracker" (not measured), shown in the window.
    Model::TrackedApp *openWithStoreAppAndKeyword()
    {
        Model::AppStoreApp record;
        record.trackId = 1000001;
        record.trackName = QStringLiteral("Calm Habit Tracker");
        Model::TrackedApp *tracked = store().insertApp(record);
        // Null is handed on to the caller, which asserts on it, so a failed insert ends the test
        // before the window is used.
        if (!tracked)
            return nullptr;
        app->openWorkspaceWindow();
        // The result is the number of phrases added, so one new phrase must give 1.
        EXPECT_EQ(store().addKeywords(QStringLiteral("habit tracker"), tracked, false), 1);
        return tracked;
    }

    // Delivers deleteLater() requests for every object and no other kind of posted event. Call it
    // after a page or sheet has been closed or replaced; until then the old widget can still turn
    // up in findChildren(). Pointers to such widgets must not be used afterwards.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The order of these members matters: they are built from top to bottom and destroyed from
    // bottom to top. client needs server and http, and app uses client and, through the measuring
    // lambda, measuredTerms, so app stays last.
    QTemporaryDir dir;
    Support::FakeHttpServer server;
    Support::HttpClient http;
    Services::AppStoreClient client;
    QStringList measuredTerms;
    std::unique_ptr<VelmoraApp> app;
};

// The search text lives in the store and the field mirrors it in both directions, which is why it
// survives the page being destroyed and built again.
TEST_F(WorkspacePartsTest, theKeywordWorkspaceFillsTheDetailColumnWithTheToolbarAndItsSearchField)
{
    openWithTestApp();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(content()->toolbarWidget(), nullptr) << "the workspace brings its own toolbar row";
    EXPECT_EQ(content()->findChildren<Views::MainToolbar *>().size(), 1);
    EXPECT_EQ(content()->findChildren<Views::KeywordWorkspace *>().size(), 1);

    QLineEdit *search = page()->searchField();
    EXPECT_TRUE(search->isVisibleTo(app->window()));
    EXPECT_TRUE(page()->toolbarRow()->isAncestorOf(search));
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search keywords"));
    // First typing must reach the store, then a change in the store must reach the field. A
    // different word is used the second time, so the text left from the first step cannot satisfy
    // the check.
    search->setText(QStringLiteral("habit"));
    EXPECT_EQ(store().searchText(), QStringLiteral("habit"));
    store().setSearchText(QStringLiteral("sleep"));
    EXPECT_EQ(search->text(), QStringLiteral("sleep"));

    // A global page replaces the workspace and its toolbar; leaving it brings both back.
    store().setGlobalPage(Store::AppStore::GlobalPage::trending);
    // The old page and its search field are gone after this, so the checks at the end fetch the
    // field again through page().
    settle();
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(content()->findChildren<Views::MainToolbar *>().isEmpty());
    store().setGlobalPage(std::nullopt);
    settle();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->searchField()->text(), QStringLiteral("sleep"));
}

TEST_F(WorkspacePartsTest, theToolbarRowNeverWidensTheWindowBeyondThePage)
{
    // A store app: its toolbar also shows the App Rating button, the widest state of the row.
    Model::TrackedApp *tracked = openWithStoreAppAndKeyword();
    ASSERT_NE(tracked, nullptr);
    ASSERT_NE(page(), nullptr);
    // The workspace's own minimum is the yardstick: the toolbar row above it may never ask for
    // more than this.
    const int pageMinimum = page()->workspace()->minimumWidth();

    // Run once per state of the row; the trace names the state in any failure. It shrinks the
    // window to its least size, so the page is exactly as wide as its minimum and the row has no
    // spare room.
    const auto check = [&](const char *state) {
        SCOPED_TRACE(state);
        EXPECT_LE(page()->minimumSizeHint().width(), pageMinimum);
        app->window()->resize(app->window()->minimumSizeHint());
        // Layouts are otherwise recomputed when a posted event arrives. The page goes first,
        // because it gives the toolbar row the width that the row's own layout then shares out.
        page()->layout()->activate();
        page()->toolbarRow()->layout()->activate();
        EXPECT_EQ(page()->width(), pageMinimum);
        // Whatever gives way, no control is squeezed under another or below its own least size,
        // and the search field still shows its whole placeholder.
        Views::MainToolbar *toolbar = page()->toolbar();
        EXPECT_GE(toolbar->width(), toolbar->minimumSizeHint().width());
        QList<QWidget *> controls;
        // Just the toolbar's direct children are compared, since a nested widget lies within its
        // parent. Hidden children take no room, and menus or popovers are windows with a geometry
        // of their own.
        for (QWidget *child : toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(toolbar) && !child->isWindow())
                controls.append(child);
        // Starting j after i compares each pair once and no control with itself: four controls
        // give six comparisons.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->metaObject()->className() << " over " << controls[j]->metaObject()->className();
        QLineEdit *search = page()->searchField();
        EXPECT_GE(search->width(), search->minimumSizeHint().width());
        // The placeholder beside the glass, with the frame's padding either side.
        const int placeholder = search->fontMetrics().horizontalAdvance(search->placeholderText());
        // Room for the text, 12 pixels of padding in all and 22 for each action shown in the
        // field. A placeholder 110 pixels wide with one action needs 110 + 12 + 22 = 144.
        EXPECT_GE(search->width(), placeholder + 12 + 22 * int(search->actions().size()));
    };
    check("at rest");
    EXPECT_FALSE(page()->toolbar()->suggestionsButton()->isCompact());
    // With room to spare the toolbar keeps all it needs and the search field takes what is left.
    EXPECT_GE(page()->toolbar()->width(), page()->toolbar()->minimumSizeHint().width());

    // A refresh adds its spinner and progress, which here need more than the page: the search
    // field gives way first, and the window stays as it is.
    const QList<Model::PersistentId> ids{tracked->keywords().first()->persistentId()};
    // The refresh is begun and ended by hand with the same ids, so the progress strip stays up for
    // as long as the checks need it.
    store().beginRefresh(ids);
    ASSERT_TRUE(page()->toolbar()->progressStrip()->isVisibleTo(page()));
    Views::SuggestionsButton *suggestions = page()->toolbar()->suggestionsButton();
    // What the button has already given up: zero while it shows its title, otherwise the title's
    // width. With a full width of 120 and a present width of 32 it is 88. Adding it to the
    // toolbar's minimum gives the same need whether or not the button is already compact.
    const int titleWidth = suggestions->fullWidth() - suggestions->width();
    // Guards the checks that follow: if everything fitted at full size, nothing would have to give
    // way and they would say nothing about the order in which it does.
    ASSERT_GT(page()->toolbar()->minimumSizeHint().width() + titleWidth + WorkspacePage::searchFieldWidth, pageMinimum)
        << "this state should put the row under pressure";
    check("while a refresh shows its progress");
    EXPECT_LT(page()->searchField()->width(), WorkspacePage::searchFieldWidth);
    EXPECT_TRUE(suggestions->isCompact()) << "the suggestions button gives up its title";
    store().endRefresh(ids);
}

TEST_F(WorkspacePartsTest, theFrameRoutesEachSheetToItsView)
{
    openWithTestApp();
    // Each row pairs a request with the class expected to answer it. The class is compared by its
    // full meta-object name, so the test needs no header for every sheet.
    const struct
    {
        WorkspaceSheet sheet;
        const char *view; // null: no view yet, the request ends at once
    } table[] = {{WorkspaceSheet::addApp, "Velmora::Views::AddAppSheet"},
                 {WorkspaceSheet::addKeywords, "Velmora::Views::AddKeywordsSheet"},
                 {WorkspaceSheet::createTestApp, "Velmora::Views::CreateTestAppSheet"},
                 {WorkspaceSheet::suggestions, "Velmora::Views::SuggestionsSheet"},
                 {WorkspaceSheet::asaReport, nullptr},
                 {WorkspaceSheet::ideaLab, "Velmora::Views::IdeaLabSheet"},
                 {WorkspaceSheet::explore, "Velmora::Views::ExploreSheet"}};
    for (const auto &row : table) {
        SCOPED_TRACE(Views::rawValue(row.sheet).toStdString());
        content()->setActiveSheet(row.sheet);
        if (row.view) {
            ASSERT_NE(content()->presentedSheet(), nullptr);
            EXPECT_STREQ(content()->presentedSheet()->metaObject()->className(), row.view);
            EXPECT_EQ(content()->activeSheet(), row.sheet);
        } else {
            // A request without a view must also clear itself; if it stayed active, the content
            // view would claim a sheet that nobody can see or close.
            EXPECT_EQ(content()->presentedSheet(), nullptr);
            EXPECT_EQ(content()->activeSheet(), std::nullopt);
        }
        // Each row starts with no sheet open and the previous one destroyed, so a sheet left over
        // from one row cannot pass for the next.
        content()->setActiveSheet(std::nullopt);
        settle();
    }
}

TEST_F(WorkspacePartsTest, theCompetitorsModeShowsItsTableWhoseKeywordsButtonOpensTheGapSheet)
{
    Model::TrackedApp *tracked = openWithStoreAppAndKeyword();
    ASSERT_NE(tracked, nullptr);
    // The rival is published straight into the competitor store under the app's key, so the table
    // has a row without any search. Its track id, 2000002, is what finds the row and later
    // identifies the sheet's competitor.
    Research::Competitor rival;
    rival.app.trackId = 2000002;
    rival.app.trackName = QStringLiteral("Rival Habit");
    rival.appearances = 1;
    rival.bestPosition = 3;
    app->workspace().competitors.publishCompetitors(store().appKey(*tracked), {rival}, 1);
    store().setViewMode(Store::AppStore::ViewMode::competitors);
    ASSERT_NE(page(), nullptr);
    auto *table = page()->findChild<Views::CompetitorsTableView *>();
    ASSERT_NE(table, nullptr);
    Views::CompetitorRow *row = table->rowFor(2000002);
    ASSERT_NE(row, nullptr);

    // Does what the row's keywords button does. The sheet is reached through competitorSheet(),
    // apart from the sheets that setActiveSheet() presents.
    row->extract();
    auto *sheet = qobject_cast<Views::CompetitorKeywordsSheet *>(content()->competitorSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(500, 560));
    EXPECT_EQ(sheet->competitor().id(), 2000002);
    // Dismissing the sheet must also clear the competitor held by the content view, or its state
    // would still say that a sheet is wanted.
    sheet->reject();
    EXPECT_FALSE(content()->extractCompetitor().has_value());
    settle();
}

// Goes through the toolbar, its menu, the sidebar's add menu and a keyword row, and checks that
// each of these entries is enabled or has a handler.
TEST_F(WorkspacePartsTest, controlsWhoseSheetHasNoViewYetAreDisabled)
{
    Model::TrackedApp *tracked = openWithStoreAppAndKeyword();
    ASSERT_NE(tracked, nullptr);
    ASSERT_NE(page(), nullptr);
    // The layout and pending events are worked off first, so the visibility of the suggestions
    // button and the table's rows are up to date when they are read.
    page()->layout()->activate();
    QCoreApplication::processEvents();

    Views::MainToolbar *toolbar = page()->toolbar();
    EXPECT_TRUE(toolbar->addKeywordsButton()->isEnabled());
    EXPECT_TRUE(toolbar->refreshButton()->isEnabled());
    EXPECT_TRUE(toolbar->exploreButton()->isEnabled());
    ASSERT_TRUE(toolbar->suggestionsButton()->isVisibleTo(page()));
    EXPECT_TRUE(toolbar->suggestionsButton()->isEnabled());
    QMenu *more = toolbar->moreMenu();
    // Finds the entry by its exact text. A title that is not in the menu fails with its own
    // message, so a renamed entry can be told from a disabled one.
    const auto enabled = [](QMenu *menu, const QString &title) {
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action->isEnabled();
        ADD_FAILURE() << "no entry " << title.toStdString();
        return false;
    };
    EXPECT_TRUE(enabled(more, QStringLiteral("Refresh All Keywords")));
    EXPECT_TRUE(enabled(more, QStringLiteral("Regenerate Suggestions")));

    auto *sidebar = content()->findChild<Views::AppSidebar *>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(enabled(sidebar->addMenu(), QStringLiteral("Search the App Store…")));
    EXPECT_TRUE(enabled(sidebar->addMenu(), QStringLiteral("Idea Lab…")));

    Views::KeywordRow *row = page()->workspace()->table()->rowFor(tracked->keywords().first());
    ASSERT_NE(row, nullptr);
    // A callback counts as true when a function is set. The menu itself is not opened here, so
    // this shows that the row is wired up, not what the command does.
    EXPECT_TRUE(row->callbacks().onExtractTerm) << "the row menu's Extract Competitor Keywords opens its sheet";
    EXPECT_TRUE(row->callbacks().onAddNewTag);
}

TEST_F(WorkspacePartsTest, findPutsTheKeyboardInTheSearchFieldAndEveryCommandKeepsItsOwnShortcut)
{
    openWithTestApp();
    ASSERT_NE(page(), nullptr);
    App::WorkspaceWindow *window = app->window();
    page()->searchField()->setText(QStringLiteral("habit"));
    // Focus is moved away and checked to be away, so the find command has to bring it back for the
    // test to pass.
    window->setFocus();
    ASSERT_NE(window->focusWidget(), page()->searchField());

    window->findAction()->trigger();
    // Asks the window for its focus widget, which is known even when the desktop has not made the
    // window active. The existing text must end up selected, so that typing replaces it.
    EXPECT_EQ(window->focusWidget(), page()->searchField());
    EXPECT_EQ(page()->searchField()->selectedText(), QStringLiteral("habit"));

    const QList<std::pair<QAction *, QKeySequence>> commands = {
        {window->findAction(), QKeySequence(Qt::CTRL | Qt::Key_F)},
        {window->sidebarAction(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {window->assistantAction(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {window->tourAction(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash)},
        {window->quitAction(), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto &[action, shortcut] : commands)
        EXPECT_EQ(action->shortcut(), shortcut) << action->text().toStdString();
    // No two commands of the window answer the same keys.
    QHash<QKeySequence, QString> owners;
    // Walks all the actions below the window, including those not listed above, and each of their
    // shortcuts. The first action seen with a key sequence owns it; a second one fails with both
    // names in the message.
    for (QAction *action : window->findChildren<QAction *>()) {
        for (const QKeySequence &keys : action->shortcuts()) {
            EXPECT_FALSE(owners.contains(keys)) << keys.toString().toStdString() << " of " << action->text().toStdString()
                                                << " and " << owners.value(keys).toStdString();
            owners.insert(keys, action->text());
        }
    }
}

// A key pressed where the sheet has the keyboard; unhandled keys travel up to the sheet.
void pressKey(QDialog *sheet, int key, QWidget *target = nullptr)
{
    // Without an explicit target the key goes to the widget that has focus inside the sheet, or to
    // the sheet itself when none has.
    if (!target)
        target = sheet->focusWidget() ? sheet->focusWidget() : sheet;
    // Sent directly to the widget, so the result does not depend on the window being active.
    // Delivery is synchronous: what the key triggers has run when sendEvent() returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The press may already have closed the sheet; callers run settle() after this function
    // returns, not before.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

TEST_F(WorkspacePartsTest, escapeClosesEverySheetAndReturnPressesItsDefaultButton)
{
    Model::TrackedApp *tracked = openWithTestApp();
    for (WorkspaceSheet sheet : {WorkspaceSheet::addApp, WorkspaceSheet::addKeywords, WorkspaceSheet::createTestApp,
                                 WorkspaceSheet::suggestions, WorkspaceSheet::explore, WorkspaceSheet::ideaLab}) {
        SCOPED_TRACE(Views::rawValue(sheet).toStdString());
        content()->setActiveSheet(sheet);
        // Becomes null by itself once the dialog is destroyed, so the last check in the loop can
        // accept either a deleted sheet or a hidden one without touching freed memory.
        QPointer<QDialog> dialog = content()->presentedSheet();
        ASSERT_NE(dialog, nullptr);
        // One frame: the sheet draws its border, the window manager adds no title bar of its own.
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("sheetBorder")), nullptr);
        // No target is given, so Escape starts at whichever child has focus and has to get from
        // there to the sheet.
        pressKey(dialog, Qt::Key_Escape);
        settle();
        EXPECT_EQ(content()->activeSheet(), std::nullopt);
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    }

    content()->setActiveSheet(WorkspaceSheet::createTestApp);
    auto *create = qobject_cast<Views::CreateTestAppSheet *>(content()->presentedSheet());
    ASSERT_NE(create, nullptr);
    create->nameField()->setText(QStringLiteral("Second Habit"));
    // Return in the name field must create the app, not merely close the sheet, so the store's
    // selected app is checked for the new name.
    pressKey(create, Qt::Key_Return, create->nameField());
    settle();
    EXPECT_EQ(content()->activeSheet(), std::nullopt);
    ASSERT_NE(store().selectedApp(), nullptr);
    EXPECT_EQ(store().selectedApp()->name(), QStringLiteral("Second Habit"));

    // Creating the second app selected it. The first one is selected again, so that the phrases
    // below are added to the app whose keywords are checked.
    store().setSelectedApp(tracked);
    content()->setActiveSheet(WorkspaceSheet::addKeywords);
    auto *add = qobject_cast<Views::AddKeywordsSheet *>(content()->presentedSheet());
    ASSERT_NE(add, nullptr);
    add->setText(QStringLiteral("habit tracker"));
    // In the phrase box Return starts a new line; elsewhere in the sheet it adds.
    pressKey(add, Qt::Key_Return, add->editor());
    // Return in the phrase box must leave the sheet open and add nothing.
    EXPECT_EQ(content()->activeSheet(), WorkspaceSheet::addKeywords);
    EXPECT_TRUE(tracked->keywords().isEmpty());
    // Return is sent to the cancel button on purpose: the sheet's default button must still be the
    // one pressed, so the phrase is added, not discarded.
    pressKey(add, Qt::Key_Return, add->cancelButton());
    settle();
    EXPECT_EQ(content()->activeSheet(), std::nullopt);
    ASSERT_EQ(tracked->keywords().size(), 1);
}

TEST_F(WorkspacePartsTest, addKeywordsFromTheToolbarTracksThePhrasesForTheSelectedApp)
{
    Model::TrackedApp *tracked = openWithTestApp();
    ASSERT_NE(page(), nullptr);
    // An app without keywords shows the getting started page; after the phrases are added the same
    // workspace must have switched to its table.
    EXPECT_EQ(page()->workspace()->currentPage(), Views::KeywordWorkspace::Page::gettingStarted);

    page()->toolbar()->addKeywordsButton()->click();
    auto *sheet = qobject_cast<Views::AddKeywordsSheet *>(content()->presentedSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->subtitleLabel()->text().contains(QStringLiteral("Calm Habit")));
    sheet->setText(QStringLiteral("habit tracker\ndaily planner"));
    // Suggestions held for the app are forgotten once the phrases are in.
    Research::SuggestionStore &suggestions = app->workspace().suggestions;
    // Puts a suggestion in the store first, so that its absence after add() shows it was removed
    // and not that there never was one.
    suggestions.storeSuggestions(store().appKey(*tracked), {Research::KeywordSuggestion{QStringLiteral("calm app"), 2, false}});
    sheet->add();
    settle();
    EXPECT_FALSE(suggestions.suggestions(*tracked).has_value());

    EXPECT_EQ(content()->activeSheet(), std::nullopt);
    EXPECT_EQ(content()->presentedSheet(), nullptr);
    QStringList terms;
    for (const Model::Keyword *keyword : tracked->keywords())
        terms.append(keyword->text());
    // Sorted because the order in which the keywords are kept is not part of what is tested.
    terms.sort();
    EXPECT_EQ(terms, (QStringList{"daily planner", "habit tracker"}));
    EXPECT_EQ(page()->workspace()->currentPage(), Views::KeywordWorkspace::Page::table);
    // Adding started their measurement.
    for (int spins = 0; spins < 200 && measuredTerms.size() < 2; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The wait above ends when two terms have been measured or after 200 rounds of at most 10 ms
    // each, about two seconds. The terms may be asked for in either order, so they are sorted like
    // the tracked ones; fewer than two make the comparison fail.
    measuredTerms.sort();
    EXPECT_EQ(measuredTerms.mid(0, 2), terms);
}

TEST_F(WorkspacePartsTest, aDoubleClickedRowOpensItsDetailCardAndTheCardClosesItself)
{
    Model::TrackedApp *tracked = openWithTestApp();
    ASSERT_EQ(store().addKeywords(QStringLiteral("habit tracker"), tracked, false), 1);
    Model::Keyword *keyword = tracked->keywords().first();
    ASSERT_NE(page(), nullptr);
    // The row's size is used to place the mouse events, so it has to be laid out before that.
    page()->layout()->activate();
    QCoreApplication::processEvents();
    Views::KeywordRow *row = page()->workspace()->table()->rowFor(keyword);
    ASSERT_NE(row, nullptr);

    // A quarter of the way across and halfway down: in a row of 400 by 40 this is (100, 20).
    const QPointF at(row->width() / 4.0, row->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, row->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    // A double click arrives after an ordinary press, so both are sent in that order. They go to
    // the row itself, whichever child lies under the point.
    QCoreApplication::sendEvent(row, &press);
    QCoreApplication::sendEvent(row, &doubleClick);

    EXPECT_EQ(content()->detailKeyword(), keyword);
    ASSERT_NE(content()->detailOverlay(), nullptr);
    auto *detail = content()->detailOverlay()->card()->findChild<Views::KeywordDetailView *>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->keyword(), keyword);
    // The card embeds the live list of the apps ranking for the keyword, with its app as the own app.
    auto *ranked = detail->findChild<Views::RankedAppsList *>();
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(ranked->term(), QStringLiteral("habit tracker"));
    EXPECT_EQ(ranked->country(), keyword->countryCode());
    // The list asks the local server, which answers 404, so loading has to end on a failed answer
    // too. The wait is limited to ten seconds, and the check after it tells a finished load from a
    // timeout.
    QElapsedTimer waited;
    waited.start();
    while (ranked->isLoading() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    EXPECT_FALSE(ranked->isLoading());

    detail->closeButton()->click();
    // Closing the card must also clear the content view's keyword, not just hide the overlay.
    EXPECT_EQ(content()->detailKeyword(), nullptr);
}

TEST_F(WorkspacePartsTest, theToolbarsRatingButtonOpensTheAppsListingReportWhichFollowsTheStorefront)
{
    Model::TrackedApp *tracked = openWithStoreAppAndKeyword();
    ASSERT_NE(tracked, nullptr);
    store().setSelectedApp(tracked);
    settle();
    ASSERT_NE(page(), nullptr);
    // The helper's app has a store record, and the toolbar shows its rating button for such an
    // app.
    Views::AppRatingButton *rating = page()->findChild<Views::MainToolbar *>()->appRatingButton();
    ASSERT_TRUE(rating->isVisibleTo(app->window()));
    rating->click();
    // The click changes the store's view mode, and the page is then looked up after settle(), so
    // views that were replaced are not counted.
    EXPECT_EQ(store().viewMode(), Store::AppStore::ViewMode::rating);
    settle();
    const QList<Views::AppRatingView *> pages = page()->findChildren<Views::AppRatingView *>();
    ASSERT_EQ(pages.size(), 1);
    // The key joins a fixed prefix, the app's track id and the storefront's code. The id comes
    // from the helper, and the storefront is us until the test changes it.
    EXPECT_EQ(pages.first()->reportKey(), QStringLiteral("arating|1000001|us"));
    // The same page re-keys itself on another storefront.
    store().setSelectedCountry(Model::Country::lookup(QStringLiteral("de")));
    // Read through the pointer found before the change, so it is the existing view that must have
    // taken the new key, not a replacement: with the storefront set to de, just the last part
    // differs.
    EXPECT_EQ(pages.first()->reportKey(), QStringLiteral("arating|1000001|de"));
}

} // namespace
