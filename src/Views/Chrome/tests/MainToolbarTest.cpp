/*
 * Tests the main toolbar against a real store, with a fake clipboard, a fake file chooser and
 * handlers that only log a word. Control runs both ways: tests change the store and read the
 * buttons, menus, progress strip and tooltips, or click and trigger them and read the store. Menus
 * are fetched again from the toolbar after a change, before their entries are compared. Requests
 * and delays are steered through the manual clock and the on-wire counter. A few tests need no
 * fixture and check text, look or availability rules directly.
 */
#include "ChromeTestEvents.h"
#include "ChromeTestWorkspace.h"

#include "Listing/AppRatingReport.h"
#include "Listing/ListingStore.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/DerivedCache.h"
#include "Services/RequestsOnWire.h"
#include "Store/AppStore.h"
#include "Store/ExportFileChooser.h"
#include "Store/KeywordClipboard.h"
#include "Support/testing/SyncWait.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/RefreshProgressStrip.h"
#include "Views/Chrome/SuggestionsButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Chrome/ToolbarReads.h"
#include "Views/Kit/AppRatingButton.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/audit/AccessibilityAudit.h"
#include "Views/Kit/testing/TestAppleAds.h"
#include "Views/Kit/testing/PaintCounter.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QLayout>
#include <gtest/gtest.h>
#include <tuple>

using namespace Velmora;
using namespace std::chrono_literals;
using Store::AppStore;
using Views::MainToolbar;

namespace {

// Holds the last text written, so a test can read what Copy Keywords produced without touching the
// system clipboard.
class FakeClipboard final : public Store::KeywordClipboard
{
public:
    void setPlainText(const QString &value) override { text = value; }
    QString text;
};

// Answers at once in place of a save dialog. It logs what it was asked and returns whatever the
// test put in answer, so answer has to be set before the export is triggered.
class FakeChooser final : public Store::ExportFileChooser
{
public:
    std::optional<QString> chooseSaveLocation(const QString &title, const QString &suggestedName,
                                              const QString &fileKind) override
    {
        asked.append(title + QLatin1Char('|') + suggestedName + QLatin1Char('|') + fileKind);
        return answer;
    }
    // One line for each call, as "title|suggested name|file kind".
    QStringList asked;
    std::optional<QString> answer;
};

// Titles of a menu's entries; a separator reads "—", a checked entry gets a leading "✓ ".
QStringList entries(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions()) {
        // The check mark is added to the listed title and is not part of the action's text, so
        // entry() has to be given the text without it.
        if (action->isSeparator())
            titles.append(QStringLiteral("—"));
        else
            titles.append((action->isChecked() ? QStringLiteral("✓ ") : QString()) + action->text());
    }
    return titles;
}

// Matches the action's raw text in full, which means an ampersand must be written doubled, as in
// "b&&w". A missing entry is recorded as a failure and gives null.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

class MainToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handlers stand in the order add, suggest, report, explore. Each appends its word to
        // calls, so a test sees both which ones ran and in what order.
        toolbar = std::make_unique<MainToolbar>(workspace.workspace(),
                                                MainToolbar::Actions{[this] { calls.append(QStringLiteral("add")); },
                                                                     [this] { calls.append(QStringLiteral("suggest")); },
                                                                     [this] { calls.append(QStringLiteral("report")); },
                                                                     [this] { calls.append(QStringLiteral("explore")); }});
        toolbar->setClipboard(clipboard);
        toolbar->setExportFileChooser(chooser);
        toolbar->resize(1180, 52);
        toolbar->show();
    }
    // The present number of apps serves as the sort index: the first app gets 0, the next 1, so a
    // new app sorts after those already there.
    Model::TrackedApp *selectApp(qint64 trackId, const QString &name, bool isTest = false)
    {
        Model::TrackedApp *app = workspace.addApp(trackId, name, workspace.context().appCount(), isTest);
        workspace.store().setSelectedApp(app);
        return app;
    }
    // isHidden() asks whether the widget itself was hidden. isVisible() would also be false
    // whenever the toolbar around it is not shown.
    static bool present(QWidget *widget) { return !widget->isHidden(); }

    // Declared before the toolbar, which is built on its stores and so must be destroyed first.
    ChromeTestWorkspace workspace;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    std::unique_ptr<MainToolbar> toolbar;
    QStringList calls;
};

// One toolbar goes through all the rows, so each row also checks the change from the state the row
// before left behind.
TEST_F(MainToolbarTest, ControlsByAppAndViewMode)
{
    struct Row
    {
        const char *name;
        int app; // 0 none, 1 App Store app, 2 test app
        AppStore::ViewMode mode;
        // Present and enabled are separate columns for the sort button, and both are checked in
        // each row. In "your space" it is hidden yet still enabled; in "no app" it is shown but
        // disabled.
        bool refresh, sortPresent, sortEnabled, ratingPresent, addEnabled, suggestionsPresent, tagsEnabled, moreEnabled;
    };
    const Row rows[] = {
        {"no app", 0, AppStore::ViewMode::keywords, false, true, false, false, false, false, false, false},
        {"no app, your space", 0, AppStore::ViewMode::aggregate, false, false, false, false, false, false, false, false},
        {"store app", 1, AppStore::ViewMode::keywords, true, true, true, true, true, true, true, true},
        {"test app", 2, AppStore::ViewMode::keywords, true, true, true, false, true, true, true, true},
        {"ranking", 1, AppStore::ViewMode::ranking, true, false, true, true, true, true, true, true},
        {"your space", 1, AppStore::ViewMode::aggregate, true, false, true, true, true, true, true, true},
        {"competitors", 1, AppStore::ViewMode::competitors, true, false, true, true, true, true, true, true},
        {"trending", 1, AppStore::ViewMode::trending, true, false, true, true, true, true, true, true},
        {"app rating", 1, AppStore::ViewMode::rating, true, false, true, true, true, true, true, true},
    };
    Model::TrackedApp *storeApp = workspace.addApp(100, QStringLiteral("Alpha"), 0);
    Model::TrackedApp *testApp = workspace.addApp(-1, QStringLiteral("Prototype"), 1, true);
    for (const Row &row : rows) {
        // Null clears the selection. The mode is set afterwards, so the row's mode is the one in
        // force when the checks run.
        workspace.store().setSelectedApp(row.app == 0 ? nullptr : row.app == 1 ? storeApp : testApp);
        workspace.store().setViewMode(row.mode);
        EXPECT_EQ(toolbar->refreshButton()->isEnabled(), row.refresh) << row.name;
        EXPECT_EQ(toolbar->viewModeMenuButton()->label(), AppStore::rawValue(row.mode)) << row.name;
        EXPECT_TRUE(toolbar->viewModeMenuButton()->isEnabled()) << row.name;
        EXPECT_TRUE(toolbar->countryPicker()->isEnabled()) << row.name;
        EXPECT_TRUE(toolbar->exploreButton()->isEnabled()) << row.name;
        EXPECT_EQ(present(toolbar->sortMenuButton()), row.sortPresent) << row.name;
        EXPECT_EQ(toolbar->sortMenuButton()->isEnabled(), row.sortEnabled) << row.name;
        EXPECT_EQ(present(toolbar->appRatingButton()), row.ratingPresent) << row.name;
        EXPECT_EQ(toolbar->addKeywordsButton()->isEnabled(), row.addEnabled) << row.name;
        EXPECT_EQ(present(toolbar->suggestionsButton()), row.suggestionsPresent) << row.name;
        EXPECT_EQ(toolbar->tagMenuButton()->isEnabled(), row.tagsEnabled) << row.name;
        EXPECT_EQ(toolbar->moreMenuButton()->isEnabled(), row.moreEnabled) << row.name;
        // No refresh runs in this test, so the strip has nothing to show in any row.
        EXPECT_FALSE(present(toolbar->progressStrip())) << row.name;
    }
}

TEST_F(MainToolbarTest, EveryControlIsReadByAName)
{
    // Without an app the suggestions button would be hidden and several others disabled.
    selectApp(100, QStringLiteral("Alpha"));
    const struct
    {
        QWidget *control;
        QString name;
    } named[] = {
        {toolbar->refreshButton(), QStringLiteral("Refresh rankings")},
        {toolbar->viewModeMenuButton(), AppStore::rawValue(AppStore::ViewMode::keywords)},
        {toolbar->countryPicker(), QStringLiteral("Storefront")},
        {toolbar->exploreButton(), QStringLiteral("Explore popular related terms for any seed")},
        {toolbar->sortMenuButton(), QStringLiteral("Sort keywords")},
        {toolbar->suggestionsButton(), QStringLiteral("Keyword suggestions for this app")},
        {toolbar->tagMenuButton(), QStringLiteral("Filter by tag")},
        {toolbar->moreMenuButton(), QStringLiteral("More")},
    };
    for (const auto &entry : named) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(entry.control);
        // Stops here on null, since the next lines read through the pointer.
        ASSERT_NE(iface, nullptr) << entry.name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), entry.name);
        // Client is the role Qt gives a plain widget, which tells a screen reader nothing about
        // what the control does.
        EXPECT_NE(iface->role(), QAccessible::Client) << entry.name.toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toolbar->countryPicker())->text(QAccessible::Value),
              QStringLiteral("US")) << "the storefront is read with its choice";
    // And nothing else on the toolbar is left without a name.
    for (const Views::ScreenAudit::Finding &finding : Views::ScreenAudit::unnamedControls(toolbar.get(), "toolbar"))
        ADD_FAILURE() << finding.toString().toStdString();
}

TEST_F(MainToolbarTest, TabGoesThroughTheControlsLeftToRight)
{
    selectApp(100, QStringLiteral("Alpha"));
    // Qt reports a focus widget only for the active window, so without this the loop below would
    // collect no stops.
    QApplication::setActiveWindow(toolbar.get());
    toolbar->refreshButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops;
    // Ends when focus comes round to a stop already seen. The limit of 20 and the null check keep
    // the loop finite if focus never returns or is lost.
    while (QApplication::focusWidget() && !stops.contains(QApplication::focusWidget()) && stops.size() < 20) {
        stops.append(QApplication::focusWidget());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
    // Guards the order check below, which would pass without comparing anything if Tab had stopped
    // after one control.
    ASSERT_GE(stops.size(), 9);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        // Mapped to the toolbar because controls may sit in different parents, where their own x
        // values could not be compared. Equal positions fail as well.
        EXPECT_LT(stops[i - 1]->mapTo(toolbar.get(), QPoint()).x(), stops[i]->mapTo(toolbar.get(), QPoint()).x())
            << "stop " << i << " lies left of the one before";
    }
    EXPECT_TRUE(stops.contains(toolbar->addKeywordsButton()));
    EXPECT_TRUE(stops.contains(toolbar->suggestionsButton()));
}

TEST_F(MainToolbarTest, ControlsStayPutWhetherOrNotTheAppHasARatingButton)
{
    Model::TrackedApp *storeApp = workspace.addApp(100, QStringLiteral("Alpha"), 0);
    Model::TrackedApp *testApp = workspace.addApp(-1, QStringLiteral("Prototype"), 1, true);
    // Selects the app and returns the measures that must not change. For Add Keywords only the top
    // is taken, so it may move sideways when the rating button goes, but not up or down.
    const auto placement = [this](Model::TrackedApp *app) {
        workspace.store().setSelectedApp(app);
        toolbar->adjustSize();
        // Lays the toolbar out now. Otherwise the geometry could still be that of the previous
        // app, since Qt applies layout changes later from the event loop.
        toolbar->layout()->activate();
        return std::tuple{toolbar->height(), toolbar->minimumHeight(), toolbar->refreshButton()->geometry(),
                          toolbar->addKeywordsButton()->geometry().top()};
    };
    const auto withRating = placement(storeApp);
    ASSERT_TRUE(present(toolbar->appRatingButton()));
    const auto withoutRating = placement(testApp);
    ASSERT_FALSE(present(toolbar->appRatingButton()));
    EXPECT_EQ(withRating, withoutRating);
    // With no app the rating button is hidden too, and the measures must still match.
    EXPECT_EQ(placement(nullptr), withRating);
}

TEST_F(MainToolbarTest, MenusWriteViewModeAndSort)
{
    selectApp(100, QStringLiteral("Alpha"));
    QMenu *modes = toolbar->viewModeMenu();
    // None of these titles carries a check mark: the current mode is shown by the button's label
    // instead. The sort menu below does mark its choice.
    EXPECT_EQ(entries(modes),
              (QStringList{"Keywords", "Ranking For", "Your Space", "Competitors", "Trending", "App Rating"}));
    entry(modes, QStringLiteral("Competitors"))->trigger();
    EXPECT_EQ(workspace.store().viewMode(), AppStore::ViewMode::competitors);
    EXPECT_EQ(toolbar->viewModeMenuButton()->label(), QStringLiteral("Competitors"));

    // Goes back to a mode in which the sort button is present; Competitors hides it.
    workspace.store().setViewMode(AppStore::ViewMode::keywords);
    QMenu *sorts = toolbar->sortMenu();
    EXPECT_EQ(entries(sorts), (QStringList{"✓ Recently Added", "Momentum", "Opportunity", "Demand", "Popularity",
                                          "Difficulty", "Est. Downloads", "Est. MRR", "Position", "A-Z"}));
    entry(sorts, QStringLiteral("A-Z"))->trigger();
    EXPECT_EQ(workspace.store().keywordSort(), AppStore::KeywordSort::alphabetical);
    EXPECT_EQ(entries(toolbar->sortMenu()).last(), QStringLiteral("✓ A-Z"));
}

TEST_F(MainToolbarTest, RefreshShowsAsSpinnerAndProgressStrip)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    workspace.store().addKeywords(QStringLiteral("one, two"), app, false);
    // Set before the click, because a measurement reads the delay as it runs. The manual clock
    // does not move by itself, so the refresh stays under way for the checks that follow.
    workspace.setMeasurementDelay(1s);
    toolbar->refreshButton()->click();
    EXPECT_TRUE(workspace.store().isRefreshingApp());
    EXPECT_TRUE(toolbar->refreshButton()->isSpinning());
    EXPECT_FALSE(toolbar->refreshButton()->isEnabled());
    EXPECT_TRUE(present(toolbar->progressStrip()));
    // Reaches the end of the one-second sleeps. The event loop then has to run before the refresh
    // is seen to finish, hence the wait.
    workspace.clock().advance(1s);
    ASSERT_TRUE(ChromeTestEvents::waitFor([&] { return !workspace.store().isRefreshingApp(); }));
    EXPECT_FALSE(toolbar->refreshButton()->isSpinning());
    EXPECT_TRUE(toolbar->refreshButton()->isEnabled());
    EXPECT_FALSE(present(toolbar->progressStrip()));
    // Two keywords and two log entries: adding them measured nothing on top of the refresh.
    EXPECT_EQ(workspace.measured().size(), 2);
}

TEST_F(MainToolbarTest, ProgressStripCountsTheKeywordsStillWaiting)
{
    selectApp(100, QStringLiteral("Alpha"));
    Store::AppStore &store = workspace.store();
    // These ids belong to no stored keyword; the strip works from the ids passed to beginRefresh
    // and endRefresh alone.
    const QList<Model::PersistentId> ids{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010};
    store.beginRefresh(ids);
    ASSERT_TRUE(present(toolbar->progressStrip()));
    EXPECT_EQ(Views::RefreshProgressStrip::percentText(toolbar->progressStrip()->progress()), QStringLiteral("0%"));
    // Six of ten are done, which gives 60% and leaves 4 waiting.
    store.endRefresh(ids.mid(0, 6));
    EXPECT_EQ(Views::RefreshProgressStrip::percentText(toolbar->progressStrip()->progress()), QStringLiteral("60%"));
    EXPECT_EQ(toolbar->progressStrip()->toolTip(), QStringLiteral("Loading live App Store data: 4 keywords remaining."));
    // Three more leave one, which switches the text to the singular "keyword".
    store.endRefresh(ids.mid(6, 3));
    EXPECT_EQ(toolbar->progressStrip()->toolTip(), QStringLiteral("Loading live App Store data: 1 keyword remaining."));
    store.endRefresh(ids.mid(9));
    EXPECT_FALSE(present(toolbar->progressStrip()));
}

// 0.999 reads 99% and not 100%, so the strip does not claim to be complete early; 0.0049 is 0.49%
// and reads 0%.
TEST(RefreshProgressStripText, PercentIsTruncatedAndCountsAreGrouped)
{
    const struct
    {
        double progress;
        const char *text;
    } cases[] = {{0.0, "0%"}, {0.6, "60%"}, {0.999, "99%"}, {0.0049, "0%"}, {1.0, "100%"}};
    for (const auto &c : cases)
        EXPECT_EQ(Views::RefreshProgressStrip::percentText(c.progress), QString::fromUtf8(c.text)) << c.progress;
    EXPECT_EQ(Views::RefreshProgressStrip::helpText(1200),
              QStringLiteral("Loading live App Store data: 1,200 keywords remaining."));
}

TEST_F(MainToolbarTest, SuggestionsBadgeAndHelp)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    const QString key = workspace.store().appKey(*app);
    // The key joins the app id and the storefront. The lists stored below go under it, which is
    // how they reach this app's button.
    ASSERT_EQ(key, QStringLiteral("100-us"));
    Views::SuggestionsButton *button = toolbar->suggestionsButton();
    struct Row
    {
        // Empty means no list was ever stored, while 0 stores an empty list; both give the same
        // help and no badge.
        std::optional<qsizetype> count;
        bool loading;
        std::optional<QString> badge;
        QString help;
    };
    // While loading, the badge gives way even though a count of 5 is held, but the help still
    // names it.
    const Row rows[] = {
        {std::nullopt, false, std::nullopt, QStringLiteral("Keyword suggestions for this app")},
        {0, false, std::nullopt, QStringLiteral("Keyword suggestions for this app")},
        {1, false, QStringLiteral("1"), QStringLiteral("1 keyword suggestions for this app")},
        {12500, false, QStringLiteral("12,500"), QStringLiteral("12,500 keyword suggestions for this app")},
        {5, true, std::nullopt, QStringLiteral("5 keyword suggestions for this app")},
    };
    // The last row leaves a forced mining running: the list held stays until a new one replaces it.
    Research::SuggestionStore &suggestions = workspace.workspace().suggestions;
    // The rows share one store and build on each other. The one without a list has to come first,
    // because storing has no counterpart here that takes a list away.
    for (const Row &row : rows) {
        if (row.count)
            suggestions.storeSuggestions(key, Research::SuggestionStore::Suggestions(*row.count));
        // The suggestions are default-constructed; just their number matters to the badge and the
        // help.
        if (row.loading) {
            [[maybe_unused]] QCoro::Task<> mining = suggestions.loadSuggestions(app, true, Support::FetchPriority::user);
        }
        EXPECT_EQ(Views::SuggestionsButton::badgeText(button->count(), button->isLoading()), row.badge) << row.help.toStdString();
        EXPECT_EQ(button->isLoading(), row.loading);
        EXPECT_EQ(button->toolTip(), row.help);
    }
    button->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("suggest")});
}

TEST_F(MainToolbarTest, TheSuggestionsSpinnerTurnsOnlyWhileARequestIsOnTheWire)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    app->setGenre(QStringLiteral("Productivity")); // a second seed phrase: two searches to mine
    Views::SuggestionsButton *button = toolbar->suggestionsButton();
    // The test environment turns motion off, so it is turned on here to let the spinner turn. The
    // guard turns it off again even when an ASSERT returns early, so later tests are not affected.
    Views::Motion::setEnabled(true);
    const auto stillAgain = qScopeGuard([] { Views::Motion::setEnabled(false); });
    Services::RequestsOnWire &onWire = workspace.appStoreClient().requestsOnWire();
    // Declared outside the block below, so the task object lasts until the test ends and not just
    // while the first request is held.
    [[maybe_unused]] QCoro::Task<> mining;
    {
        // Other work's request is out as the mining starts.
        const Services::RequestsOnWire::Request sent(onWire);
        mining = workspace.workspace().suggestions.loadSuggestions(app, true, Support::FetchPriority::background);
        // Loading and animating are two states: the mining is under way from here to the end of
        // the test, while the animation comes and goes with the requests.
        ASSERT_TRUE(button->isLoading());
        EXPECT_TRUE(button->isAnimating());
    }
    // Its first search went out at once; once that is answered, the next waits its turn at the
    // App Store's pacing and nothing is being fetched.
    QElapsedTimer waited;
    // Runs on real time, not the workspace clock, and gives up after ten seconds so that a lost
    // answer fails the test instead of hanging it.
    waited.start();
    while (onWire.isBusy() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_FALSE(onWire.isBusy());
    ASSERT_TRUE(button->isLoading());
    EXPECT_FALSE(button->isAnimating()) << "a mining that waits shows a still spinner";
    {
        // A Request counts as being on the wire for as long as the object lives: the spinner turns
        // inside this block and stops at its end.
        const Services::RequestsOnWire::Request sent(onWire);
        EXPECT_TRUE(button->isAnimating());
    }
    EXPECT_FALSE(button->isAnimating()) << "the answer came: the spinner stands still again";
}

TEST(SuggestionsButton, AStillSpinnerCostsNoRepaint)
{
    Views::Motion::setEnabled(true);
    const auto stillAgain = qScopeGuard([] { Views::Motion::setEnabled(false); });
    Views::SuggestionsButton button;
    // Set before the loading state, so the spinner appears standing still and does not begin to
    // turn on its own.
    button.setTurning(false);
    button.setState(0, true);
    button.show();
    // Lets the painting caused by show() pass before the counter exists, so it is not counted.
    Views::Testing::PaintCounter::settle();
    const Views::Testing::PaintCounter counter(&button);
    // Every request of other work that goes out and comes back while the mining waits.
    for (int i = 0; i < 3; ++i) {
        // Started and stopped without running the event loop in between, so no animation step can
        // fall due. Settling afterwards gives any repaint that was asked for the chance to be
        // counted.
        button.setTurning(true);
        ASSERT_TRUE(button.isAnimating());
        button.setTurning(false);
        Views::Testing::PaintCounter::settle();
    }
    EXPECT_EQ(counter.paints(), 0) << "the spinner was started and stopped before it moved a step";
    button.setState(0, false);
    Views::Testing::PaintCounter::settle();
    // This also proves that the counter sees paints, so the zero above is a real result.
    EXPECT_EQ(counter.paints(), 1) << "the bulb replaces the spinner";
}

TEST_F(MainToolbarTest, TagFilterMenuMarksAndTogglesTheFilter)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    Store::AppStore &store = workspace.store();
    EXPECT_EQ(entries(toolbar->tagMenu()), QStringList{QStringLiteral("✓ All Keywords")});

    store.addKeywords(QStringLiteral("one, two"), app, false);
    // Qt reads a single ampersand in an action's text as a mnemonic mark, so the menu has to show
    // "b&w" as "b&&w". The store keeps the tag as typed.
    store.addTag(QStringLiteral("b&w"), store.visibleKeywords());
    store.addTag(QStringLiteral("alpha"), store.visibleKeywords().mid(0, 1));
    // "alpha" comes before "b&&w" although it was added later, so the menu does not follow the
    // order of adding.
    EXPECT_EQ(entries(toolbar->tagMenu()), (QStringList{"✓ All Keywords", "—", "alpha", "b&&w"}));

    entry(toolbar->tagMenu(), QStringLiteral("b&&w"))->trigger();
    EXPECT_EQ(store.activeTagFilter(), QStringLiteral("b&w"));
    EXPECT_EQ(toolbar->tagMenuButton()->label(), QStringLiteral("tag.fill"));
    EXPECT_EQ(entries(toolbar->tagMenu()), (QStringList{"All Keywords", "—", "alpha", "✓ b&&w"}));

    entry(toolbar->tagMenu(), QStringLiteral("b&&w"))->trigger();
    EXPECT_EQ(store.activeTagFilter(), std::nullopt) << "choosing the marked tag again clears the filter";
    EXPECT_EQ(toolbar->tagMenuButton()->label(), QStringLiteral("tag"));

    entry(toolbar->tagMenu(), QStringLiteral("alpha"))->trigger();
    // The filter is on "alpha" at this point, so clearing it is the work of All Keywords and not
    // of a second choice of the same tag.
    entry(toolbar->tagMenu(), QStringLiteral("All Keywords"))->trigger();
    EXPECT_EQ(store.activeTagFilter(), std::nullopt);
}

TEST_F(MainToolbarTest, MoreMenuExportsAndCopiesTheVisibleKeywords)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    Store::AppStore &store = workspace.store();
    QMenu *menu = toolbar->moreMenu();
    EXPECT_EQ(entries(menu), (QStringList{"Refresh All Keywords", "Regenerate Suggestions", "—",
                                         "Export Keywords to CSV…", "Copy Keywords", "—", "Apple Search Ads Report…",
                                         "Connect Apple Search Ads in Settings to enable reports"}));
    // The app has no keywords yet, so both actions are off.
    EXPECT_FALSE(entry(menu, QStringLiteral("Export Keywords to CSV…"))->isEnabled());
    EXPECT_FALSE(entry(menu, QStringLiteral("Copy Keywords"))->isEnabled());

    store.addKeywords(QStringLiteral("habit tracker, focus"), app, false);
    menu = toolbar->moreMenu();
    ASSERT_TRUE(entry(menu, QStringLiteral("Copy Keywords"))->isEnabled());
    entry(menu, QStringLiteral("Copy Keywords"))->trigger();
    EXPECT_TRUE(clipboard->text.startsWith(QStringLiteral("Keyword,Notes,Country,Popularity,Demand,Difficulty")));
    // Two line breaks separate three lines: the header and one row for each of the two keywords.
    EXPECT_EQ(clipboard->text.count(QLatin1Char('\n')), 2);

    QTemporaryDir dir;
    chooser->answer = dir.filePath(QStringLiteral("out.csv"));
    entry(toolbar->moreMenu(), QStringLiteral("Export Keywords to CSV…"))->trigger();
    // The suggested file name is built from the app's name. The list holds a single entry, so the
    // chooser was asked once, and not by the copy before.
    EXPECT_EQ(chooser->asked, QStringList{QStringLiteral("Export Keywords|Alpha Keywords.csv|csv")});
    QFile written(*chooser->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file and the clipboard must hold the same text, so the header checked above covers both.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), clipboard->text);

    // A search that hides every keyword leaves nothing to export or copy.
    store.setSearchText(QStringLiteral("zzz"));
    menu = toolbar->moreMenu();
    EXPECT_FALSE(entry(menu, QStringLiteral("Export Keywords to CSV…"))->isEnabled());
    EXPECT_FALSE(entry(menu, QStringLiteral("Copy Keywords"))->isEnabled());

    // Makes sure no mining is already running, as the check after the trigger would then prove
    // nothing.
    ASSERT_FALSE(workspace.workspace().suggestions.isLoadingSuggestions(*app));
    entry(menu, QStringLiteral("Regenerate Suggestions"))->trigger();
    EXPECT_TRUE(workspace.workspace().suggestions.isLoadingSuggestions(*app)) << "the app's suggestions are mined anew";
}

TEST(AppleAdsReport, AvailableOnlyWhenOnConnectedAndComplete)
{
    const struct
    {
        const char *name;
        bool enabled, complete, connect;
        bool available;
    } cases[] = {
        {"on, complete: connected at launch", true, true, false, true},
        {"on, complete, connecting", true, true, true, false},
        {"off", false, true, false, false},
        {"key id missing", true, false, false, false},
    };
    for (const auto &c : cases) {
        // A new store for each case, so a failed connection does not carry over to the next.
        Views::Testing::TestAppleAds ads(c.enabled, c.complete);
        SearchAds::ASAStore &asa = ads.store();
        // The connection's first step is taken at once; it then fails, as nothing answers.
        std::optional<QCoro::Task<>> connecting;
        if (c.connect)
            connecting.emplace(asa.connect());
        EXPECT_EQ(Views::appleAdsReportAvailable(asa), c.available) << c.name;
        if (connecting) {
            // Runs the connection to its end. The state is then failed, which also counts as not
            // available, although the settings are still on and complete.
            Support::syncWait(std::move(*connecting));
            ASSERT_EQ(asa.state().kind, SearchAds::ASAStore::ConnectionState::Kind::failed) << c.name;
            EXPECT_FALSE(Views::appleAdsReportAvailable(asa)) << c.name << ", failed";
        }
    }
}

TEST_F(MainToolbarTest, ReportItemFollowsTheAppleAdsConnection)
{
    selectApp(100, QStringLiteral("Alpha"));
    Views::Testing::TestAppleAds ads(true, true);
    // A second set of stores around the same AppStore, this time with an Apple Ads store; the
    // fixture's own toolbar has none and shows the connect note instead.
    Views::Testing::TestWorkspace stores(workspace.store(),
                                         {&workspace.appStoreClient(), nullptr, &ads.store(), nullptr, nullptr});
    MainToolbar withAds(stores.workspace(), {{}, {}, [this] { calls.append(QStringLiteral("report")); }, {}});
    QMenu *menu = withAds.moreMenu();
    // With reports available the item itself is last, with no note after it. Turning Apple Ads off
    // below disables the item and brings the note back.
    EXPECT_EQ(entries(menu).last(), QStringLiteral("Apple Search Ads Report…"));
    entry(menu, QStringLiteral("Apple Search Ads Report…"))->trigger();
    EXPECT_EQ(calls, QStringList{QStringLiteral("report")});

    ads.store().setEnabled(false);
    menu = withAds.moreMenu();
    EXPECT_FALSE(entry(menu, QStringLiteral("Apple Search Ads Report…"))->isEnabled());
    EXPECT_EQ(entries(menu).last(), QStringLiteral("Connect Apple Search Ads in Settings to enable reports"));
}

TEST_F(MainToolbarTest, AppRatingButtonReadsTheReportKeyAndOpensTheRatingView)
{
    Model::TrackedApp *app = selectApp(100, QStringLiteral("Alpha"));
    // The country is chosen while the app is selected, so it also becomes the app's override, and
    // the key below ends in "de".
    workspace.store().selectCountry(Model::Country::lookup(QStringLiteral("de")));
    EXPECT_EQ(workspace.workspace().listing.appRatingCacheKey(*app), QStringLiteral("arating|100|de"));
    EXPECT_EQ(Views::listingScore(workspace.workspace(), *app), Views::ListingScore{}) << "no report cached yet";

    // A report the listing store cached under the key gives the toolbar its score and band.
    Listing::AppRatingReport report;
    report.appId = 100;
    report.country = QStringLiteral("de");
    report.modelVersion = Listing::AppRatingReport::currentModelVersion;
    report.result.score = 62;
    report.result.band = Listing::ARBand::strong;
    report.builtAt = QDateTime::currentDateTimeUtc();
    // Written straight into the derived cache, so the score has to be found by its key without a
    // report being built.
    workspace.store().derivedCache().setEntry(Services::DerivedCache::Section::appRatings,
                                              QStringLiteral("arating|100|de"), report.toJson());
    EXPECT_EQ(Views::listingScore(workspace.workspace(), *app),
              (Views::ListingScore{Views::AppRatingScore{62, Views::RatingBand::strong}, false}));
    EXPECT_EQ(app->countryOverride(), QStringLiteral("de"));

    // A global page is put in front first, so the click has to do two things: leave that page and
    // switch the view mode.
    workspace.store().setGlobalPage(AppStore::GlobalPage::trending);
    toolbar->appRatingButton()->click();
    EXPECT_EQ(workspace.store().globalPage(), std::nullopt);
    EXPECT_EQ(workspace.store().viewMode(), AppStore::ViewMode::rating);
}

TEST_F(MainToolbarTest, ActionsReachTheirHandlers)
{
    selectApp(100, QStringLiteral("Alpha"));
    toolbar->addKeywordsButton()->click();
    toolbar->exploreButton()->click();
    // Each click logs its word once and in order, so no button sets off a handler that belongs to
    // another.
    EXPECT_EQ(calls, (QStringList{"add", "explore"}));
}

TEST(PillButtonLook, SpinnerKeepsTheTitleAndTheHeight)
{
    Views::PillButton pill(QStringLiteral("Add Keywords"), QStringLiteral("plus"), Views::PaletteRole::accent, false, {});
    const QSize plain = pill.sizeHint();
    EXPECT_EQ(plain.height(), 30);
    pill.setShowsSpinner(true);
    EXPECT_EQ(pill.title(), QStringLiteral("Add Keywords"));
    EXPECT_EQ(pill.sizeHint().height(), 30);
    // The spinner may widen the pill but not narrow it, so the title keeps its room; the height
    // stays at 30.
    EXPECT_GE(pill.sizeHint().width(), plain.width());
}

} // namespace
