/*
 * Runs the whole application in one process, from VelmoraApp::create through opening, closing,
 * hand-over and quit, and checks what it does at each stage. A fixture supplies an Environment
 * whose files lie in a temporary folder and whose callbacks record steps, events, started programs
 * and opened addresses, or count quits, instead of acting on the machine. Tests that need App
 * Store traffic build the application on a fake HTTP server and then read back the requests it
 * received. Start-up has two halves: create builds the parts, and openWorkspaceWindow does the
 * rest, so settings or files meant to affect start-up are put in place before create.
 */
#include "App/AppDelegate.h"
#include "App/MenuBarController.h"
#include "App/MenuBarExtra.h"
#include "App/SingleInstance.h"
#include "App/VelmoraApp.h"
#include "App/WorkspaceWindow.h"
#include "PortableCopyFixture.h"
#include "Assistant/AgentSession.h"
#include "MCP/MCPBridge.h"
#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "SearchAds/ASACampaignStore.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/JumpingClock.h"
#include "Support/testing/SyncWait.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QScreen>
#include <gtest/gtest.h>

#include <future>

using namespace Velmora;
using App::VelmoraApp;

namespace {

// An App Store client without an address: every request fails at once, before any wait or
// connection, so the warm-ups that start with the window finish inside the test that started them.
Services::AppStoreClient &offlineClient()
{
    // One client serves all the tests. The Environment holds only its address, so it has to
    // outlive each application built on it, which a function-local static does.
    static Services::AppStoreClient client(Support::HttpClient::shared(), Support::Clock::system(),
                                           Services::AppStoreEndpoints::allAt(QUrl()), nullptr);
    return client;
}

// GoogleTest makes a new fixture for each test, so the folder, the settings and the records start
// empty. The callbacks made by environment() capture this, so an application must be destroyed
// before its fixture; the tests hold theirs in local variables, which go first.
class VelmoraAppTest : public ::testing::Test
{
protected:
    VelmoraAppTest()
    {
        // Every application made in one test gets this same settings object, which is how a second
        // start within a test finds what the first one stored.
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        // The bridge listens inside the test's own folder.
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        // XDG runtime directories are meant to be open to their owner alone. These three flags
        // give read, write and enter to the owner and nothing to others, mode 0700.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The variable belongs to the whole process, so each test points it at its own folder
        // before an application can work out where its socket goes.
        qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());
        // The store is set through a static call and not through the Environment, so it has to be
        // in place before create builds a part that might read a secret.
        Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>());
    }
    ~VelmoraAppTest() override
    {
        // deleteLater only posts an event, and no event loop runs after the test body. Delivering
        // those events here deletes leftover windows while dir, defaults and the records still
        // exist, because a destructor's body runs before the members are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Model::Keychain::setStore(nullptr);
    }

    // Each call returns a new Environment, but the paths, the settings and the callbacks lead to
    // this one fixture. Two applications made in the same test therefore share a database, a
    // settings file and the records. A test may change the returned value before passing it to
    // create.
    VelmoraApp::Environment environment(bool trayAvailable = true)
    {
        VelmoraApp::Environment env;
        // The fixture does not make the data folder, so the first create in a test normally starts
        // with neither folder nor file.
        env.databasePath = dir.filePath(QStringLiteral("data/workspace.sqlite"));
        env.defaults = defaults;
        // The login item is kept below the temporary folder, where the test of a refused change
        // can put a plain file in the way.
        env.loginItem = App::LoginItem(dir.filePath(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/velmora"));
        env.trayAvailable = trayAvailable;
        env.storeEnvironment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        // Events from the stores are dropped; the events list takes only those that come through
        // env.capture.
        env.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        // The warm-ups that start with the window read the App Store: here one that is never reached.
        env.storeEnvironment.appStoreClient = &offlineClient();
        // Answers nullopt to each name, so variables set on the machine that runs the tests cannot
        // change a result.
        env.asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        env.capture = [this](const QString &event) { events.append(event); };
        // The parentheses tell the work from its trace step: "migrateSettings" followed by
        // "(migrated)" shows that the callback really ran, and ran after the step was traced.
        env.migrateSettings = [this] { steps.append(QStringLiteral("(migrated)")); };
        // Quitting is only counted and the process goes on, so a test can inspect the application
        // afterwards and notice a second quit.
        env.quit = [this] { ++quits; };
        env.trace = [this](const QString &step) { steps.append(step); };
        // No update feed, and this test program is no portable copy.
        env.updates.environmentFeedUrl = QString();
        // An installed program is looked for below this folder and not in the real home. The
        // portable-copy tests also set programPath, which stays at its default here.
        env.selfInstall.home = dir.filePath(QStringLiteral("home"));
        // Reports success without starting anything. Each call adds one list with the program
        // first and its arguments after it, so a start without arguments is recorded as {program}.
        env.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append(QStringList{program} + arguments);
            return true;
        };
        env.openUrl = [this](const QUrl &url) { opened.append(url); };
        return env;
    }

    std::unique_ptr<VelmoraApp> create(bool trayAvailable = true)
    {
        QString error;
        auto app = VelmoraApp::create(environment(trayAvailable), &error);
        // A fatal assertion needs a function that returns void, so this one can only be EXPECT.
        // The failure is reported with its message and the null pointer is still returned, which
        // is why tests follow up with ASSERT_TRUE(app).
        EXPECT_TRUE(app) << error.toStdString();
        return app;
    }

    // An App Store and a switched-off cache service on a fake server, on a clock that skips every wait.
    struct FakeAppStore
    {
        // The order of these members matters: client and cache are built from server, http and
        // clock. Members are initialised in the order they are declared and destroyed in reverse,
        // so what the two depend on outlives them.
        Support::FakeHttpServer server;
        Support::HttpClient http;
        std::shared_ptr<Support::JumpingClock> clock = std::make_shared<Support::JumpingClock>();
        Services::AppStoreClient client{http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                        std::make_shared<Services::HintsCache>()};
        // The default Configuration is what leaves the cache service switched off.
        Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
    };

    // The application with its stores reading `store`.
    std::unique_ptr<VelmoraApp> createOn(FakeAppStore &store)
    {
        VelmoraApp::Environment env = environment();
        // The Environment takes plain addresses, so the FakeAppStore must outlive the application.
        // The tests declare it first, and local variables are destroyed in reverse order.
        env.storeEnvironment.appStoreClient = &store.client;
        env.storeEnvironment.cacheClient = &store.cache;
        // The stores share the clock of the clients, so dates a test takes from it agree with what
        // the stores see as the present.
        env.storeEnvironment.clock = store.clock;
        QString error;
        auto app = VelmoraApp::create(env, &error);
        EXPECT_TRUE(app) << error.toStdString();
        return app;
    }

    // Declared before defaults, so the folder is removed only after the fixture has let go of the
    // settings backed by a file in it.
    QTemporaryDir dir;
    std::shared_ptr<Model::UserDefaults> defaults;
    // Filled from two sources, env.trace and env.migrateSettings, in the order in which they are
    // called.
    QStringList steps;
    QStringList events;
    QList<QStringList> started;
    QList<QUrl> opened;
    int quits = 0;
};

// Both halves of start-up are compared as whole lists, so an added, missing or moved step fails
// here. A deliberate change to the start-up order means changing these lists too.
TEST_F(VelmoraAppTest, buildsItsPartsInOrderAndRunsTheWindowsStartUpWorkWhenShown)
{
    auto app = create();
    ASSERT_TRUE(app);
    EXPECT_EQ(steps, (QStringList{"appDelegate", "updater", "menuBar", "container", "settings", "asa", "campaignStore",
                                  "store", "mcp", "assistant"}));
    // After create the updater exists but is idle, nothing has been reported and the bridge is not
    // listening; the same three are checked again once the window has opened.
    EXPECT_FALSE(app->updater().isStarted());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(app->mcp().isRunning());
    // The workspace store reads Apple Ads through the one connection store, which keeps its settings
    // with the others.
    EXPECT_EQ(dynamic_cast<SearchAds::ASAStore *>(&app->store().asa()), &app->asa());
    EXPECT_EQ(&app->campaignStore().asa(), &app->asa());
    app->asa().setClientId(QStringLiteral("client"));
    EXPECT_EQ(defaults->stringValue(SearchAds::ASAStore::clientIdKey), QStringLiteral("client"));
    // The assistant starts empty, closed and idle.
    EXPECT_TRUE(app->assistant().entries().isEmpty());
    EXPECT_FALSE(app->assistant().isOpen());
    EXPECT_FALSE(app->assistant().isRunning());
    EXPECT_TRUE(app->assistant().draft().isEmpty());
    EXPECT_EQ(app->assistant().revision(), 0);

    // Drops the ten build steps, so the next list holds only what opening the window adds.
    steps.clear();
    app->openWorkspaceWindow();
    ASSERT_NE(app->window(), nullptr);
    EXPECT_EQ(app->window()->objectName(), QStringLiteral("workspace"));
    EXPECT_EQ(app->window()->size(), QSize(1180, 760));
    EXPECT_EQ(app->window()->windowTitle(), QStringLiteral("Velmora"));
    // selfInstall leads because a portable copy may hand over and quit at that point, before the
    // later steps run and before app_opened is reported.
    EXPECT_EQ(steps, (QStringList{"selfInstall", "applyAppearance", "menuBar.apply", "windowOpen", "app_opened",
                                  "migrateSettings", "(migrated)", "updater.start", "mcp.start"}));
    EXPECT_TRUE(app->updater().isStarted());
    EXPECT_EQ(events, QStringList{"app_opened"});
    EXPECT_TRUE(app->menuBar().windowIsOpen());
    EXPECT_TRUE(app->mcp().isRunning()) << app->mcp().lastError().value_or(QString()).toStdString();
}

// The stores reach one another as the application builds them: category summaries read the top
// charts, and a ranking sweep has the monetization of its terms loaded by the monetization store.
TEST_F(VelmoraAppTest, theWorkspaceHandsOutEveryStoreWiredToTheOthers)
{
    using Support::FakeReply;
    // Declared ahead of the application, which keeps the addresses of the client and cache inside
    // it.
    FakeAppStore fake;
    Support::FakeHttpServer &server = fake.server;
    // The replies are well-formed but empty, so requests succeed and find nothing. The test is
    // about which requests are made, not about their results.
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    server.route("GET", QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=6014/json"),
                 FakeReply::json(R"({"feed":{"entry":[]}})"));
    const std::shared_ptr<Support::JumpingClock> &clock = fake.clock;
    auto app = createOn(fake);
    ASSERT_TRUE(app);
    Store::Workspace &workspace = app->workspace();
    EXPECT_EQ(&workspace.store, &app->store());
    EXPECT_EQ(&workspace.appStoreClient, &fake.client);

    // Compares the path alone, without the query. The log is read anew at each call, so requests
    // made after the lambda was created count too.
    const auto askedFor = [&server](const QString &path) {
        for (const auto &request : server.requests()) {
            if (request.path() == path)
                return true;
        }
        return false;
    };
    // syncWait returns once the loading has finished, so the request log can be read straight
    // after it. Genre 6014 and the store "us" have to match the chart path routed above.
    Support::syncWait(workspace.market.loadCategorySummary(Model::AppGenre{6014, QStringLiteral("Games"), {}}, false,
                                                           Support::FetchPriority::user, QStringLiteral("us")));
    EXPECT_TRUE(askedFor(QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=6014/json")))
        << "the summary sums up the chart the chart store reads";

    Model::TrackedApp::Data data;
    data.trackId = 42;
    data.name = QStringLiteral("Calm Habits");
    data.dateAdded = clock->now();
    // The context takes ownership of the app and hands back a plain pointer, which stays usable
    // only as long as the context keeps the object.
    Model::TrackedApp *tracked = app->store().modelContext().insert(std::make_unique<Model::TrackedApp>(data));
    ASSERT_TRUE(app->store().modelContext().save());
    const QString sweepKey = Research::RankingScanStore::rankingScanKey(42, QStringLiteral("us"));
    const QList<Model::AppKeywordRank> found{{QStringLiteral("habit tracker"), 3, 40, 30, {}, 120}};
    // Plants the outcome of a ranking sweep instead of running one: one found term under the sweep
    // key, and an empty list of misses under the key derived from it. Both are built for app 42 in
    // the "us" store, the app whose money is loaded below.
    app->store().derivedCache().setEntry(Services::DerivedCache::Section::profiles, sweepKey, Research::encodeRanks(found));
    app->store().derivedCache().setEntry(Services::DerivedCache::Section::profiles, Research::missedKey(sweepKey),
                                         Research::encodeRanks({}));
    // Forgets the requests of the category summary, so what is gathered next comes from
    // loadRankingMoney.
    server.clearRequests();
    Support::syncWait(workspace.rankingScans.loadRankingMoney(tracked));
    QStringList searched;
    for (const auto &request : server.requests()) {
        // The term travels percent-encoded; FullyDecoded turns "habit%20tracker" back into "habit
        // tracker" for the comparison.
        if (request.path() == QStringLiteral("/search"))
            searched.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
    }
    // Comparing the whole list shows that the term was searched exactly once and that no other
    // term was searched.
    EXPECT_EQ(searched, QStringList{QStringLiteral("habit tracker")}) << "the found term's market is read once";
    // The loading mark must be gone once the sweep has returned, or the term would go on looking
    // busy.
    EXPECT_FALSE(workspace.monetization.isLoadingMonetization(QStringLiteral("habit tracker"), QStringLiteral("us")));
}

TEST_F(VelmoraAppTest, theStoresWarmUpEachTrackedAppThroughThePlanTheApplicationInstalls)
{
    FakeAppStore fake;
    const Support::FakeHttpServer &server = fake.server;
    const std::shared_ptr<Support::JumpingClock> &clock = fake.clock;
    auto app = createOn(fake);
    ASSERT_TRUE(app);
    Model::TrackedApp::Data data;
    data.trackId = 42;
    data.name = QStringLiteral("Calm Habits");
    // The genre's name decides which chart is read: "Health & Fitness" has to lead to genre=6013
    // in the grossing chart's path checked below.
    data.genre = QStringLiteral("Health & Fitness");
    data.dateAdded = clock->now();
    Model::ModelContext &context = app->store().modelContext();
    Model::TrackedApp *tracked = context.insert(std::make_unique<Model::TrackedApp>(data));
    auto *keyword = context.insert(std::make_unique<Model::Keyword>(QStringLiteral("habit tracker"), QStringLiteral("us"),
                                                                    clock->now()));
    keyword->setLastUpdated(clock->now());
    // Ties the keyword to the tracked app before the save; the warm-up reaches the term as one of
    // that app's keywords.
    keyword->setApp(tracked);
    ASSERT_TRUE(context.save());

    // The fake App Store answers nothing useful; what matters is what the pass asks of it.
    Support::syncWait(app->store().warmAllApps(false));
    // paths keeps every request in the order received, while searched keeps only the terms sent to
    // /search.
    QStringList paths;
    QStringList searched;
    for (const auto &request : server.requests()) {
        paths.append(request.path());
        if (request.path() == QStringLiteral("/search"))
            searched.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
    }
    // The market first: the store's charts, then (among others) the app's genre's grossing chart.
    ASSERT_FALSE(paths.isEmpty());
    // Only the first request has a fixed position, the chart without a genre. The others are
    // tested for presence alone, so their order may change without failing this test.
    EXPECT_EQ(paths.first(), QStringLiteral("/us/rss/topfreeapplications/limit=100/json"));
    EXPECT_TRUE(paths.contains(QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=6013/json")));
    // The app's listing report looks it up; its keyword's market is searched.
    EXPECT_TRUE(paths.contains(QStringLiteral("/lookup")));
    EXPECT_TRUE(searched.contains(QStringLiteral("habit tracker")));
}

TEST_F(VelmoraAppTest, theBridgeFollowsItsSettingAtOnceAndStopsAtQuit)
{
    // Stored before create, so the application already finds the bridge switched off when its
    // window opens.
    defaults->setValue(Model::AppSettings::mcpEnabledKey, false);
    auto app = create();
    ASSERT_TRUE(app);
    app->openWorkspaceWindow();
    EXPECT_FALSE(steps.contains(QStringLiteral("mcp.start")));
    EXPECT_FALSE(app->mcp().isRunning());
    app->settings().setMcpEnabled(true);
    EXPECT_TRUE(app->mcp().isRunning());
    EXPECT_TRUE(QFile::exists(*app->mcp().socketPath()));
    app->settings().setMcpEnabled(false);
    EXPECT_FALSE(app->mcp().isRunning());
    // Switched on once more so that there is a running bridge for the quit to stop.
    app->settings().setMcpEnabled(true);
    // Here the quit comes from the window, in the next test from app->quit(); both must reach
    // env.quit once.
    app->window()->quitRequested();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(app->mcp().isRunning());
}

TEST_F(VelmoraAppTest, quittingWritesUnsavedChangesAndTheSettingsAndRemovesTheBridgeSocket)
{
    auto app = create();
    ASSERT_TRUE(app);
    app->openWorkspaceWindow();
    // Copied while the bridge runs, because the path may no longer be offered once it has stopped.
    const QString socket = *app->mcp().socketPath();
    ASSERT_TRUE(QFile::exists(socket));
    Model::ModelContext &context = app->store().modelContext();
    context.insert(std::make_unique<Model::TrackedApp>(42, QStringLiteral("Unsaved")));
    app->settings().setKeepRunningInMenuBar(false);
    // Makes sure there is something to write. Without pending changes, the later check that none
    // remain would prove nothing.
    ASSERT_TRUE(context.hasChanges());

    app->quit();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_FALSE(context.hasChanges());
    // Read back by other readers, before the event loop turns again.
    QString error;
    // A second container opens the same file while the application is still alive, so it finds app
    // 42 only if quit really wrote it to the database.
    auto reopened = Model::ModelContainer::open(dir.filePath(QStringLiteral("data/workspace.sqlite")), &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    ASSERT_NE(reopened->mainContext()->fetchApp(42), nullptr);
    EXPECT_EQ(reopened->mainContext()->fetchApp(42)->name(), QStringLiteral("Unsaved"));
    QSettings file(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // An INI file keeps a bool as text, hence the comparison with "false".
    EXPECT_EQ(file.value(Model::AppSettings::keepRunningInMenuBarKey).toString(), QStringLiteral("false"));
}

TEST_F(VelmoraAppTest, aBackgroundLaunchStartsMinimisedWithoutFocus)
{
    auto app = create();
    ASSERT_TRUE(app);
    app->openWorkspaceWindow(true);
    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->isMinimized());
    // With this attribute Qt shows the window without activating it, so the program the user is
    // working in keeps the focus.
    EXPECT_TRUE(app->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    // A minimised start is still a full one: the bridge starts as it does after an ordinary
    // launch.
    EXPECT_TRUE(steps.contains(QStringLiteral("mcp.start")));
    EXPECT_TRUE(app->mcp().isRunning());
}

TEST_F(VelmoraAppTest, aWorkspaceThatCannotBeOpenedStopsStartUpAndIsLeftAsItWas)
{
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QFile file(dir.filePath(QStringLiteral("data/workspace.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An SQLite database begins with a fixed header, which 4096 times "x" is not, so opening the
    // file must fail. The file is closed before create so that all the bytes are on disk.
    file.write(QByteArray(4096, 'x'));
    file.close();

    QString error;
    auto app = VelmoraApp::create(environment(), &error);
    EXPECT_FALSE(app);
    // What failed and what to do, in the user's words: no internal names.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Velmora could not open its workspace. The workspace file ")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("ModelContainer"))) << error.toStdString();
    // These are the first four of the ten build steps; "settings" and what follows it are never
    // reached.
    EXPECT_EQ(steps, (QStringList{"appDelegate", "updater", "menuBar", "container"})) << "nothing after the container is built";
    // A start that failed must not leave settings behind either.
    EXPECT_FALSE(defaults->contains(Model::AppSettings::keepRunningInMenuBarKey));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The same bytes show that the file was neither replaced by a new database nor altered.
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

TEST_F(VelmoraAppTest, closingTheWindowQuitsOrKeepsRunningInTheTray)
{
    // Closing quits unless keep and tray both hold. In the third row the user wants the program to
    // stay, but without a tray there is no icon to bring the window back, so it quits all the
    // same.
    const struct
    {
        bool keep;
        bool tray;
        bool quits;
    } table[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::Message() << "keep=" << row.keep << " tray=" << row.tray);
        quits = 0;
        auto app = create(row.tray);
        // Set in each row, because the rows share one settings file and the value of the row
        // before would otherwise carry over.
        app->settings().setKeepRunningInMenuBar(row.keep);
        app->openWorkspaceWindow();
        // The setting is mirrored in a static member, which is shared by all applications in the
        // process and so has to follow the current one.
        EXPECT_EQ(App::AppDelegate::keepRunningInMenuBar, row.keep);
        app->window()->close();
        // The closed window is deleted through a posted event. Delivering it here is what lets
        // app->window() be null in the check further down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(quits, row.quits ? 1 : 0);
        EXPECT_FALSE(app->menuBar().windowIsOpen());
        // This follows the setting and not the presence of a tray: in the third row it is true
        // while menuBarExtra() is null.
        EXPECT_EQ(app->menuBar().showsMenuBarExtra(), row.keep);
        EXPECT_EQ(app->menuBarExtra() != nullptr, row.tray);
        if (app->menuBarExtra()) {
            EXPECT_EQ(app->menuBarExtra()->isVisible(), row.keep);
        }
        EXPECT_EQ(app->window(), nullptr);

        // Reopening (from the tray or a second launch) builds a fresh window and hides the tray item.
        app->openWorkspaceWindow();
        EXPECT_TRUE(app->menuBar().windowIsOpen());
        EXPECT_FALSE(app->menuBar().showsMenuBarExtra());
    }
}

// A save that fails (a full disk, a folder turned read-only) is said at the foot of the window, and
// the line goes once a save succeeds again.
TEST_F(VelmoraAppTest, aFailedSaveIsSaidInTheWindowUntilTheNextGoodSave)
{
    auto app = create();
    ASSERT_TRUE(app);
    app->openWorkspaceWindow();
    App::WorkspaceWindow *window = app->window();
    ASSERT_NE(window, nullptr);
    // The label is found by its object name, so renaming it in the window makes this null and
    // stops the test.
    auto *line = window->findChild<QLabel *>(QStringLiteral("saveStatus"));
    ASSERT_NE(line, nullptr);
    // isVisibleTo asks whether the label would show whenever its window does, so the answer does
    // not depend on the window itself being on screen.
    EXPECT_FALSE(line->isVisibleTo(window));

    Store::AppStore &store = app->workspace().store;
    Model::ModelContext &context = store.modelContext();
    context.insert(std::make_unique<Model::TrackedApp>(7, QStringLiteral("Kept")));
    ASSERT_TRUE(store.save());
    // A second app with the same App Store id is refused by the workspace file.
    Model::TrackedApp *clash = context.insert(std::make_unique<Model::TrackedApp>(7, QStringLiteral("Clash")));
    // Id 7 is already saved, so the second app with id 7 makes the whole save fail.
    ASSERT_FALSE(store.save());
    EXPECT_TRUE(line->isVisibleTo(window));
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Save failed: "))) << line->text().toStdString();
    EXPECT_EQ(line->text(), store.statusMessage());

    // The clashing app is still in the context after the failed save. With both holding id 7 the
    // file would refuse the next save as well, so it is taken out first; the pointer must not be
    // used after this.
    context.deleteObject(clash);
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(line->isVisibleTo(window));
    EXPECT_TRUE(line->text().isEmpty());
}

TEST_F(VelmoraAppTest, openingWhileAWindowIsOpenRaisesThatWindow)
{
    auto app = create();
    app->openWorkspaceWindow();
    App::WorkspaceWindow *window = app->window();
    app->openWorkspaceWindow();
    // The same pointer shows that no second window was built, and the single app_opened shows that
    // the start-up work was not repeated.
    EXPECT_EQ(app->window(), window);
    EXPECT_EQ(events, QStringList{"app_opened"});
}

TEST_F(VelmoraAppTest, aSecondLaunchBringsBackTheClosedWindow)
{
    auto app = create();
    App::SingleInstance guard(dir.filePath(QStringLiteral("velmora.sock")));
    ASSERT_EQ(guard.start(), App::SingleInstance::Role::primary);
    // Connects the guard to the application; from here on a hand-over from a second launch opens
    // the window.
    app->acceptHandOvers(guard);
    app->openWorkspaceWindow();
    app->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(app->window(), nullptr);
    EXPECT_TRUE(app->menuBar().showsMenuBarExtra());

    // The second launch is another process in life; its blocking hand-over runs on its own thread here.
    const QString path = guard.socketPath();
    // The path is captured by value, so the other thread never touches the guard, which belongs to
    // this one.
    std::future<bool> second = std::async(std::launch::async, [path] { return App::SingleInstance::handOver(path); });
    // The guard answers from this thread's event loop. Waiting in get() at once would stop the
    // loop while the other side waits for its answer, so the future is only polled, with a wait of
    // 0 ms, between turns of at most 10 ms.
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(second.get());
    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->isVisible());
    EXPECT_TRUE(app->menuBar().windowIsOpen());
    EXPECT_FALSE(app->menuBar().showsMenuBarExtra());
}

TEST_F(VelmoraAppTest, settingChangesApplyAtOnceAndARefusedLoginItemResetsTheSetting)
{
    auto app = create();
    app->openWorkspaceWindow();

    app->settings().setKeepRunningInMenuBar(false);
    // One change has to reach two places, the menu bar's own state and the static flag in
    // AppDelegate.
    EXPECT_FALSE(app->menuBar().keepRunningInMenuBar());
    EXPECT_FALSE(App::AppDelegate::keepRunningInMenuBar);

    app->settings().setOpensAtLogin(true);
    EXPECT_TRUE(app->loginItem().isEnabled());
    EXPECT_TRUE(app->settings().opensAtLogin());
    app->settings().setOpensAtLogin(false);
    EXPECT_FALSE(app->loginItem().isEnabled());

    // The autostart folder cannot be made: the desktop refuses, and the setting says so.
    QFile blocker(dir.filePath(QStringLiteral("config/autostart")));
    // The folder has to be gone before a plain file can take its name. With a file at that path
    // the folder cannot be made again, so the login item has nowhere to be written.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("config/autostart"))).removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::internal::CaptureStdout();
    app->settings().setOpensAtLogin(true);
    const std::string output = testing::internal::GetCapturedStdout();
    // rfind with a start position of 0 can match only at the beginning, so a result of 0 means the
    // output starts with this text.
    EXPECT_EQ(output.rfind("Login item change failed: ", 0), 0u);
    EXPECT_FALSE(app->settings().opensAtLogin());
    // The stored value has to be reset along with the one in memory, or the next start would claim
    // a login item that does not exist.
    EXPECT_EQ(defaults->boolValue(Model::AppSettings::opensAtLoginKey), false);
}

TEST_F(VelmoraAppTest, theAppearanceSettingIsAppliedWhenShownAndWhenChanged)
{
    // The palette belongs to the whole process, so it is first set to light; a dark palette after
    // create can then only come from the stored setting.
    QApplication::setPalette(Views::Theme::lightPalette());
    defaults->setValue(Model::AppSettings::appearanceKey, QStringLiteral("dark"));
    auto app = create();
    // Before any window is built: the settings window and the workspace start in the stored appearance.
    EXPECT_EQ(Views::Palette::appearanceOf(QApplication::palette()), Views::Appearance::dark);
    app->openWorkspaceWindow();
    EXPECT_EQ(Views::Palette::appearanceOf(QApplication::palette()), Views::Appearance::dark);
    app->settings().setAppearance(Model::AppSettings::Appearance::light);
    EXPECT_EQ(Views::Palette::appearanceOf(QApplication::palette()), Views::Appearance::light);
}

TEST_F(VelmoraAppTest, menuCommandsPostTheirNotifications)
{
    auto app = create();
    app->openWorkspaceWindow();
    QStringList posted;
    // Serves as the context of the connection. The notification center outlives this test, and
    // receiver, declared after posted, is destroyed before it, which ends the connection while the
    // list still exists.
    QObject receiver;
    QObject::connect(&Views::NotificationCenter::defaultCenter(), &Views::NotificationCenter::posted, &receiver,
                     [&posted](const QString &name) { posted.append(name); });
    app->window()->assistantAction()->trigger();
    app->window()->tourAction()->trigger();
    EXPECT_EQ(posted, (QStringList{"toggleAssistant", "velmora.showTutorial"}));
    EXPECT_EQ(app->window()->assistantAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));

    app->window()->sidebarAction()->trigger();
    EXPECT_FALSE(app->window()->content()->sidebarVisible());
}

// With no remembered place the window opens at the default size, held to the screen, centred on
// it whatever the window manager would choose.
void expectDefaultPlacement(const QWidget &window)
{
    const QRect available = window.screen()->availableGeometry();
    // boundedTo takes the smaller width and the smaller height separately: a default of 1180 by
    // 760 on a free area of 1024 by 768 gives 1024 by 760.
    EXPECT_EQ(window.size(), App::WorkspaceWindow::defaultSize.boundedTo(available.size()));
    EXPECT_EQ(window.geometry().center(), available.center());
}

TEST_F(VelmoraAppTest, theWindowComesBackWithItsSizeAndPlaceAtTheNextStart)
{
    // Differs from the default in both size and place, so a window that ignored the stored
    // placement would not pass.
    const QRect placed(QPoint(140, 90), QSize(1320, 830));
    {
        // The inner scope destroys this application before the next one opens the same database,
        // as between two real starts.
        auto app = create(false);
        app->openWorkspaceWindow();
        expectDefaultPlacement(*app->window());
        app->window()->setGeometry(placed);
        app->window()->close();
        // Once the window has been deleted, its placement has to be in defaults, the only thing
        // besides the database file that the next application shares with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        auto app = create(false);
        app->openWorkspaceWindow();
        EXPECT_EQ(app->window()->geometry(), placed);
    }
    // Unreadable stored placement: the default size and place.
    defaults->setValue(App::WorkspaceWindow::geometryKey, QStringLiteral("not a placement"));
    auto app = create(false);
    app->openWorkspaceWindow();
    expectDefaultPlacement(*app->window());
}

} // namespace

namespace {

// Runs the event loop until done() holds, or five seconds pass.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first turn, so one that already holds returns without
    // handling any events.
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more instead of looking at the timer, so a condition met during the last turn
    // counts even when the five seconds are over.
    return done();
}

} // namespace

TEST_F(VelmoraAppTest, settingsAndCheckForUpdatesAreMenuCommands)
{
    Support::FakeHttpServer feed;
    feed.route("GET", QStringLiteral("/feed.json"),
               Support::FakeReply::json(R"({"version": "99.0", "releasePage": "https://velmora.example/99"})"));
    // The feed's address comes from the settings here, so it is stored before the application and
    // its updater exist.
    defaults->setValue(App::UpdateController::feedUrlKey, feed.url(QStringLiteral("/feed.json")).toString());
    auto app = create();
    int settingsRequests = 0;
    QObject::connect(app.get(), &VelmoraApp::settingsRequested, [&settingsRequests] { ++settingsRequests; });
    app->openWorkspaceWindow();
    EXPECT_EQ(app->window()->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(app->window()->settingsAction()->text(), QStringLiteral("Settings…"));
    app->window()->settingsAction()->trigger();
    EXPECT_EQ(settingsRequests, 1);
    // One settings window, on the application's own stores and bridge; asking again brings it forward.
    QPointer<QWidget> settingsWindow = app->settingsWindow().window();
    ASSERT_FALSE(settingsWindow.isNull());
    EXPECT_TRUE(settingsWindow->isVisible());
    app->window()->settingsAction()->trigger();
    // settingsWindow is a QPointer and becomes null if the window is deleted, so a new window that
    // happened to get the old address could not pass for the first one.
    EXPECT_EQ(app->settingsWindow().window(), settingsWindow.data());
    app->settingsWindow().close();

    EXPECT_EQ(app->window()->checkForUpdatesAction()->text(), QStringLiteral("Check for Updates…"));
    app->window()->checkForUpdatesAction()->trigger();
    // The feed's reply arrives through the event loop, so the notice cannot be there yet when
    // trigger() returns.
    ASSERT_TRUE(waitUntil([&app] { return app->updateNotice() != nullptr; }));
    QMessageBox *notice = app->updateNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal()) << "the window stays usable while the notice is up";
    EXPECT_EQ(notice->text(), QStringLiteral("A new version of Velmora is available"));
    // The default button has to lead to the releasePage given in the feed; openUrl only records
    // the address, so no browser starts.
    notice->defaultButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://velmora.example/99"))});
    // One request in all, though the updater starts with the window and the menu command then asks
    // as well.
    EXPECT_EQ(feed.requestCount("GET", QStringLiteral("/feed.json")), 1);
}

// A portable copy started while the same build is installed hands over at once: the bridge and the
// single-instance guard let go, the installed program starts, and this copy quits before any
// other start-up work.
TEST_F(VelmoraAppTest, aPortableCopyHandsOverToTheInstalledOne)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    // Both copies are made with 7, the case of the same build on each side, so no newer
    // installation is involved. The last argument marks this one as the portable copy.
    const App::InstallLayout portable =
        App::Testing::makeCopy(dir.filePath(QStringLiteral("stick/bin/velmora")), 7, true);
    // The place is worked out from the same home folder that environment() passes on, otherwise
    // the portable copy would not find it.
    const App::InstallLayout installed = App::Testing::makeCopy(App::PortableInstall::installedProgram(home), 7, false);
    App::SingleInstance guard(dir.filePath(QStringLiteral("run/velmora.sock")));
    ASSERT_EQ(guard.start(), App::SingleInstance::Role::primary);

    VelmoraApp::Environment env = environment();
    env.selfInstall.programPath = portable.program;
    QString error;
    auto app = VelmoraApp::create(env, &error);
    ASSERT_TRUE(app) << error.toStdString();
    // Here the application learns of the guard it has to release, so this must come before the
    // window is opened.
    app->acceptHandOvers(guard);
    app->openWorkspaceWindow();

    // The build steps in front of selfInstall are cut off. That the list ends with "quit" shows
    // that neither the appearance, the window nor the bridge was reached.
    EXPECT_EQ(steps.mid(steps.indexOf(QStringLiteral("selfInstall"))),
              (QStringList{"selfInstall", "handOver", "quit"}));
    EXPECT_EQ(started, QList<QStringList>{QStringList{installed.program}});
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(app->mcp().isRunning());
    // The socket has to be gone for the installed program to become the primary one; otherwise it
    // would hand its launch over to the copy that is quitting.
    EXPECT_FALSE(QFile::exists(guard.socketPath())) << "the installed copy becomes the running one";
    EXPECT_TRUE(events.isEmpty());
}

// The installed program is started by its path with no shell between: a quote, a space and
// "$(…)" in the path are only characters.
TEST_F(VelmoraAppTest, theHandOverStartsTheProgramAtAnAwkwardPathAsItIs)
{
    // If a shell ever read this path as code, the part in "$(…)" would run and leave a file named
    // pwned, which the last three checks look for.
    const QString home = dir.filePath(QStringLiteral("home of O'Brien $(touch pwned)"));
    const QString ran = dir.filePath(QStringLiteral("ran"));
    const App::InstallLayout portable = App::Testing::makeCopy(dir.filePath(QStringLiteral("stick/bin/velmora")), 3, true);
    // The installed program is a small script that writes the path it was started by to the file
    // ran. "$0" is expanded once and its content is not evaluated again, so the script itself does
    // not run the "$(…)" in its path.
    App::Testing::makeCopy(App::PortableInstall::installedProgram(home), 3, false,
                           "#!/bin/sh\necho \"$0\" > '" + ran.toUtf8() + "'\n");

    VelmoraApp::Environment env = environment();
    env.selfInstall = {portable.program, home};
    // Takes out the recorder set by environment(), so the application really starts the program.
    env.startDetached = {};
    QString error;
    auto app = VelmoraApp::create(env, &error);
    ASSERT_TRUE(app) << error.toStdString();
    app->openWorkspaceWindow();
    EXPECT_EQ(quits, 1);
    // The program runs on its own after the hand-over, so its output has to be waited for. The
    // shell creates the file before echo writes to it, which is why an empty file counts as not
    // ready.
    ASSERT_TRUE(waitUntil([&ran] { return !App::Testing::readFile(ran).isEmpty(); }));
    // trimmed removes the line end that echo adds; the rest must equal the path character for
    // character.
    EXPECT_EQ(App::Testing::readFile(ran).trimmed(), App::PortableInstall::installedProgram(home).toUtf8());
    // touch with a bare name writes to the folder it runs in, so the installed home, the user's
    // home and the current folder are each checked.
    EXPECT_FALSE(QFile::exists(QDir(home).filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}
