/*
 * Checks the texts, the enabled state and the actions of the menu bar panel and of the tray menu
 * that offers the same actions. The panel reads its state from the store of a workspace, so the
 * tests change the store and then look at the panel again. Simple states are set by calling the
 * store's refresh bookkeeping directly; real refreshes run against a fake measurement that can be
 * held, answered or made to fail.
 */
#include "App/MenuBarButton.h"
#include "App/MenuBarContent.h"
#include "App/MenuBarController.h"
#include "App/MenuBarExtra.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/testing/SyncWait.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;
using App::MenuBarContent;

namespace {

// Builds a real store on a database and settings file in a temporary folder, with analytics going
// nowhere. No measurement is set up here, so tests that refresh for real use the other fixture
// below.
class MenuBarContentTest : public ::testing::Test
{
protected:
    // Each part is built on the one before it: the container gives the context, the store takes
    // context and settings, and the workspace takes the store.
    MenuBarContentTest()
    {
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        settings = std::make_unique<Model::AppSettings>(Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("s.ini"))));
        Store::AppStoreEnvironment environment;
        environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, nullptr, environment);
        stores = std::make_unique<Views::Testing::TestWorkspace>(*store);
    }
    ~MenuBarContentTest() override
    {
        // The workspace refers to the store and goes first. Deferred deletions are then run by
        // hand, while the container and settings they may still need are alive, as members are
        // destroyed after this body.
        stores.reset();
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first and so destroyed last, after the container that keeps its database in this
    // folder.
    QTemporaryDir dir;
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Views::Testing::TestWorkspace> stores;
    App::MenuBarController menuBar;
};

TEST(MenuBarTextsTest, percentageIsTheWholePartAndTheCountAgreesWithItsNoun)
{
    // The value is cut, not rounded: 0.999 gives 99%, so 100% never shows before the work is
    // complete.
    const std::pair<double, const char *> percents[] = {{0.0, "0%"}, {0.25, "25%"}, {0.999, "99%"}, {1.0, "100%"}};
    for (const auto &[progress, text] : percents)
        EXPECT_EQ(MenuBarContent::percentText(progress), QString::fromUtf8(text)) << progress;
    EXPECT_EQ(MenuBarContent::remainingText(1), QStringLiteral("1 keyword remaining"));
    EXPECT_EQ(MenuBarContent::remainingText(3), QStringLiteral("3 keywords remaining"));
    EXPECT_EQ(MenuBarContent::remainingText(0), QStringLiteral("0 keywords remaining"));
    EXPECT_EQ(MenuBarContent::remainingText(1200), QStringLiteral("1,200 keywords remaining"));
    // The count is grouped as on every screen, whatever the user's locale.
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        // The default locale belongs to the whole process. It is changed just long enough to build
        // the text and put back before the check, so later tests start from English again.
        QLocale::setDefault(locale);
        const QString text = MenuBarContent::remainingText(12'500);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(text, QStringLiteral("12,500 keywords remaining")) << locale.name().toStdString();
    }
}

TEST_F(MenuBarContentTest, statusFollowsTheRefreshBatch)
{
    int opened = 0;
    MenuBarContent panel(stores->workspace(), menuBar, [&opened] { ++opened; }, [] {});
    EXPECT_FALSE(panel.showsProgress());
    EXPECT_EQ(panel.statusText(), QStringLiteral("Data is up to date"));

    // One of four keywords finished gives 1/4 = 0.25, shown as 25%. The bar counts in thousandths
    // and so stands at 250, with 4 - 1 = 3 keywords remaining.
    store->beginRefresh({1, 2, 3, 4});
    store->endRefresh({1});
    ASSERT_TRUE(store->refreshProgress().has_value());
    EXPECT_TRUE(panel.showsProgress());
    EXPECT_EQ(panel.percentLabelText(), QStringLiteral("25%"));
    EXPECT_EQ(panel.progressValue(), 250);
    EXPECT_EQ(panel.remainingLabelText(), QStringLiteral("3 keywords remaining"));

    // With the last three finished the batch is over, and the panel goes back to its plain status.
    store->endRefresh({2, 3, 4});
    EXPECT_FALSE(panel.showsProgress());

    panel.openButton()->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(MenuBarContentTest, refreshNowNeedsASelectedAppThatIsNotRefreshing)
{
    MenuBarContent panel(stores->workspace(), menuBar, [] {}, [] {});
    ASSERT_EQ(store->selectedApp(), nullptr);
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_TRUE(panel.openButton()->isEnabled());
    EXPECT_TRUE(panel.quitButton()->isEnabled());

    // The panel already exists at this point, so the button has to follow the store's change of
    // selection.
    auto *app = container->mainContext()->insert(std::make_unique<Model::TrackedApp>(7, QStringLiteral("Seven")));
    ASSERT_TRUE(container->mainContext()->save());
    store->setSelectedApp(app);
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
    EXPECT_TRUE(MenuBarContent::canRefresh(*store));
}

// Runs real refreshes through the shared workspace fixture, whose fake measurement the tests steer
// by keyword text: a gate holds an answer back, and an entry in the live or failure table decides
// what it is.
class MenuBarRefreshTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    App::MenuBarController menuBar;
};

TEST_F(MenuBarRefreshTest, refreshNowIsOfferedOnceUntilTheRunningRefreshEnds)
{
    Model::TrackedApp *app = addApp(7);
    addKeyword(app, QStringLiteral("focus timer"));
    // The measurement of this keyword waits at the gate until it is fired, which keeps the refresh
    // running for as long as the checks need.
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("focus timer"), gate);
    Store::AppStore &appStore = makeStore();
    appStore.setSelectedApp(app);
    MenuBarContent panel(stores(), menuBar, [] {}, [] {});
    ASSERT_TRUE(panel.refreshButton()->isEnabled());

    panel.refreshButton()->trigger();
    // The number of rounds is limited, so a refresh that never starts fails the test instead of
    // hanging it.
    for (int i = 0; i < 50 && !gate->isWaiting(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(gate->isWaiting()) << "the refresh never reached the measurement";
    EXPECT_TRUE(appStore.isRefreshingApp());
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_FALSE(MenuBarContent::canRefresh(appStore));

    // A second press, from the panel or the tray menu, starts nothing while the first runs.
    panel.refreshButton()->trigger();
    MenuBarContent::refreshNow(appStore);
    // Gives a second refresh, had one been started, the chance to reach the measurement before the
    // calls are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(measurement.liveCalls.size(), 1);

    // Opens the gate; the refresh then needs further rounds of the event loop to finish and give
    // the button back.
    gate->fire();
    for (int i = 0; i < 50 && appStore.isRefreshingApp(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(appStore.isRefreshingApp());
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
}

TEST_F(MenuBarRefreshTest, dataIsUpToDateOnlyWhileEveryKeywordOfEveryAppHoldsAMeasurement)
{
    using Store::Testing::metricsOf;
    Model::TrackedApp *app = addApp(7);
    Model::Keyword *timer = addKeyword(app, QStringLiteral("focus timer"));
    // This app is never selected, yet its keyword has to count towards the status.
    Model::TrackedApp *other = addApp(8, 1);
    Model::Keyword *rain = addKeyword(other, QStringLiteral("rain"));
    Store::AppStore &appStore = makeStore();
    appStore.setSelectedApp(app);
    MenuBarContent panel(stores(), menuBar, [] {}, [] {});
    EXPECT_EQ(panel.statusText(), QStringLiteral("Some keywords are not measured yet"));

    measurement.live.insert(QStringLiteral("focus timer"), {metricsOf(3, 20, 30, 40), {}});
    measurement.live.insert(QStringLiteral("rain"), {metricsOf(5, 20, 30, 40), {}});
    // The keywords are passed directly, so one call measures both apps whatever the selection is.
    Support::syncWait(appStore.refreshKeywords({timer, rain}));
    EXPECT_EQ(panel.statusText(), QStringLiteral("Data is up to date"));

    // A failure in an app that is not selected still keeps the panel from calling the data current.
    measurement.failures.insert(QStringLiteral("rain"), std::make_exception_ptr(Services::iTunesError::transport(
                                                            QStringLiteral("Connection refused"))));
    clock->advance(60);
    // The keyword was measured successfully just before, so this shows that a later failure
    // outweighs the earlier result in the status.
    Support::syncWait(appStore.refreshKeywords({rain}));
    EXPECT_EQ(panel.statusText(),
              QStringLiteral("1 keyword could not be measured: the App Store could not be reached."));

    // The successful answer is still in the live table and was hidden by the failure entry; with
    // that gone, the next refresh succeeds.
    measurement.failures.remove(QStringLiteral("rain"));
    Support::syncWait(appStore.refreshKeywords({rain}));
    EXPECT_EQ(panel.statusText(), QStringLiteral("Data is up to date"));

    // A keyword added without measuring is not measured yet.
    ASSERT_EQ(appStore.addKeywords(QStringLiteral("white noise"), other, false), 1);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Some keywords are not measured yet"));
}

TEST_F(MenuBarContentTest, trayMenuOffersThePanelsActions)
{
    int opened = 0;
    int quit = 0;
    App::MenuBarExtra extra(stores->workspace(), menuBar, [&opened] { ++opened; }, [&quit] { ++quit; });
    QMenu *menu = extra.contextMenu();
    QStringList titles;
    // Separators have no useful text, so a dash stands for them and the comparison covers their
    // place as well.
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Open Velmora", "Refresh Now", "-", "Quit Velmora"}));

    // Qt emits this just before a menu is shown. The menu is never opened here, so the signal is
    // sent by hand to let the entries update.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "no app is selected";
    menu->actions()[0]->trigger();
    // The separator takes index 2, which puts the quit entry at 3.
    menu->actions()[3]->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
}

} // namespace
