/*
 * Assembles the whole program and runs its life from the first window to quitting. create() fills
 * the gaps in the environment, opens the database, then builds stores, bridge, assistant and
 * settings window so that each part finds the ones it needs ready, and connects their signals.
 * Showing the workspace window leads through windowShown to startupTask, which starts the update
 * schedule and, if enabled, the bridge. Closing it may lead to quit, which stops the bridge and
 * saves. System actions such as opening a URL or starting a process go through callbacks of the
 * environment, so a caller can replace them.
 */
#include "App/VelmoraApp.h"

#include "App/AppDelegate.h"
#include "App/MenuBarController.h"
#include "App/MenuBarExtra.h"
#include "App/SaveStatusLine.h"
#include "App/SingleInstance.h"
#include "App/UpdateNotice.h"
#include "App/WarmupSteps.h"
#include "App/WorkspaceWindow.h"
#include "Assistant/AgentCampaignAccount.h"
#include "Assistant/AgentSession.h"
#include "Assistant/AgentTool.h"
#include "Assistant/AgentToolKit.h"
#include "Listing/ListingStore.h"
#include "MCP/MCPBridge.h"
#include "Model/Analytics.h"
#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/UserDefaults.h"
#include "Research/ChartStore.h"
#include "Research/CompetitorStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanMoneySource.h"
#include "Research/RankingScanStore.h"
#include "Research/ReviewRates.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TrendingStore.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Store/StaleTemporaries.h"
#include "Views/Assistant/AgentDock.h"
#include "Views/Chrome/GuiKeywordClipboard.h"
#include "Views/Kit/Theme.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>

namespace Velmora::App {

namespace {

// A ranking sweep has the monetization of the terms it finds and misses loaded as it goes.
Research::RankingScanEnvironment rankingScanEnvironment(Research::MonetizationStore &monetization)
{
    Research::RankingScanEnvironment environment;
    environment.money = Research::rankingScanMoney(monetization);
    return environment;
}

} // namespace

VelmoraApp::VelmoraApp(Environment environment) : m_environment(std::move(environment))
{
}

// Also runs for an app that create() gave up on because the database did not open; m_store is
// still empty then, hence the test.
VelmoraApp::~VelmoraApp()
{
    // The warm-ups run the feature stores' loads: they stop before the first of those stores goes,
    // or a load its store ends on the way out would go on into the next, already freed, store.
    if (m_store)
        m_store->stopWarmups();
    // Views and the tray item go before the stores they read.
    delete m_window.data();
    // Although this window has the app as its parent, it is deleted by hand: QObject deletes
    // children in its own destructor, which runs after the members of this class, the stores among
    // them, are gone.
    delete m_settingsWindow;
    delete m_menuBarExtra;
}

void VelmoraApp::trace(const QString &step) const
{
    if (m_environment.trace)
        m_environment.trace(step);
}

// Returns null when the workspace database cannot be opened, with the reason in `fatalError` if
// that is given. On success nothing is on screen yet: the caller still has to call
// openWorkspaceWindow, and the updater and the bridge wait for that window to be shown.
std::unique_ptr<VelmoraApp> VelmoraApp::create(Environment environment, QString *fatalError)
{
    // From here to the construction of the app, each value the caller left out gets its real
    // counterpart. Values that are set stay untouched, so a caller can run the program on another
    // database, without a tray or without starting processes.
    if (environment.databasePath.isEmpty())
        environment.databasePath = Model::ModelContainer::defaultPath();
    if (!environment.loginItem)
        environment.loginItem = LoginItem::standard();
    // The system is asked just when the caller gave no answer; a given false counts as an answer
    // and keeps the tray item away.
    if (!environment.trayAvailable)
        environment.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (!environment.capture)
        environment.capture = [](const QString &event) { Model::capture(event); };
    if (!environment.migrateSettings)
        environment.migrateSettings = [] { Services::LLMService::migrateSettings(); };
    if (!environment.quit)
        environment.quit = [] { QCoreApplication::quit(); };
    if (!environment.startDetached) {
        // The started program gets the home folder as its working directory instead of inheriting
        // the one of this process.
        environment.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments, QDir::homePath());
        };
    }
    if (!environment.openUrl)
        environment.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // The updater reads the same defaults as the rest of the program unless it was given its own,
    // so a feed address set there is found.
    if (!environment.updates.defaults)
        environment.updates.defaults = environment.defaults ? environment.defaults : Model::UserDefaults::standard();

    // The local environment is moved from here on; later steps have to read app->m_environment.
    std::unique_ptr<VelmoraApp> app(new VelmoraApp(std::move(environment)));
    app->trace(QStringLiteral("appDelegate"));
    AppDelegate::keepRunningInMenuBar = true;
    // Created, not started: nothing is checked before the workspace window is first shown.
    app->trace(QStringLiteral("updater"));
    // The app is the parent and frees the updater; the same holds for the installer and the menu
    // bar controller below.
    app->m_updater = new UpdateController(app->m_environment.updates, app.get());
    app->m_selfInstaller = new SelfInstaller(app->m_environment.selfInstall, app.get());
    app->trace(QStringLiteral("menuBar"));
    app->m_menuBar = new MenuBarController(app.get());

    app->trace(QStringLiteral("container"));
    QString error;
    // Opened before any store is built, as the stores work on its main context. A failure returns
    // here and the half-built app is destroyed on the way out.
    app->m_container = Model::ModelContainer::open(app->m_environment.databasePath, &error);
    if (!app->m_container) {
        if (fatalError)
            *fatalError = QStringLiteral("Velmora could not open its workspace. ") + error;
        return nullptr;
    }

    app->trace(QStringLiteral("settings"));
    app->m_settings = app->m_environment.defaults ? std::make_unique<Model::AppSettings>(app->m_environment.defaults)
                                                  : std::make_unique<Model::AppSettings>();
    // A kill between writing one of our files and renaming it into place leaves the unfinished copy.
    const QString derivedCache = app->m_environment.storeEnvironment.derivedCachePath.isEmpty()
                                     ? Services::DerivedCache::defaultFilePath()
                                     : app->m_environment.storeEnvironment.derivedCachePath;
    // Has to follow the creation of the settings, whose defaults name one of the files to look
    // beside. The current time goes along so that the age of a leftover can be judged.
    Store::removeStaleSaveTemporaries({derivedCache, app->m_settings->defaults().fileName(), app->loginItem().entryPath()},
                                      QDateTime::currentDateTimeUtc());
    // Installed before the first applyAppearance below, which works through this handler to reach
    // the theme.
    Model::AppSettings::setAppearanceHandler([](Model::AppSettings::Appearance appearance) {
        Views::Theme::applyAppearance(Model::AppSettings::rawValue(appearance));
    });
    // Every window is built in the stored appearance: a view that reads a colour while it is built
    // must not see the platform's palette first.
    app->m_settings->applyAppearance();

    app->trace(QStringLiteral("asa"));
    SearchAds::ASAStoreEnvironment asaEnvironment = app->m_environment.asaEnvironment;
    // Without defaults of its own the Apple Ads store shares those of the settings, so both read
    // and write one set.
    if (!asaEnvironment.defaults)
        asaEnvironment.defaults = app->m_settings->defaults().shared_from_this();
    app->m_asa = std::make_shared<SearchAds::ASAStore>(std::move(asaEnvironment));
    app->trace(QStringLiteral("campaignStore"));
    app->m_campaignStore = std::make_unique<SearchAds::ASACampaignStore>(*app->m_asa);

    app->trace(QStringLiteral("store"));
    app->m_store = std::make_unique<Store::AppStore>(*app->m_container->mainContext(), *app->m_settings, app->m_asa,
                                                     app->m_environment.storeEnvironment);
    // The feature stores get the same clients the environment names for the main store, or else
    // the shared ones. A replaced client thus serves all of them, and none goes round it to the
    // real service.
    Services::AppStoreClient *client = app->m_environment.storeEnvironment.appStoreClient
                                           ? app->m_environment.storeEnvironment.appStoreClient
                                           : &Services::AppStoreClient::shared();
    Services::CacheClient *cache = app->m_environment.storeEnvironment.cacheClient
                                       ? app->m_environment.storeEnvironment.cacheClient
                                       : &Services::CacheClient::shared();
    // The feature stores and the Workspace that hands every store to the views come with the store.
    app->m_suggestions = std::make_unique<Research::SuggestionStore>(*app->m_store, *client, *cache);
    // Built before the ranking scans, which load money figures through this store, and before the
    // listing store, which takes its address. In the same way suggestions come before scans, and
    // scans before competitors and trending; moving one up would dereference an empty pointer.
    app->m_monetization = std::make_unique<Research::MonetizationStore>(*app->m_store, *client, *cache);
    app->m_charts = std::make_unique<Research::ChartStore>(*app->m_store, *client, *cache);
    app->m_rankingScans = std::make_unique<Research::RankingScanStore>(
        *app->m_store, *app->m_suggestions, *client, *cache, rankingScanEnvironment(*app->m_monetization));
    app->m_competitors = std::make_unique<Research::CompetitorStore>(*app->m_store, *app->m_suggestions,
                                                                     *app->m_rankingScans, *client);
    app->m_trending = std::make_unique<Research::TrendingStore>(*app->m_store, *app->m_rankingScans, *client);
    app->m_market = std::make_unique<Research::MarketStore>(
        *app->m_store, *client,
        Research::CategorySummarySources{app->m_charts.get(), client, cache, &Research::ReviewRates::shared()});
    app->m_space = std::make_unique<Research::SpaceStore>(*app->m_store, *client);
    app->m_listing = std::make_unique<Listing::ListingStore>(
        *app->m_store, Listing::ListingSources{client, app->m_charts.get(), app->m_rankingScans.get(), app->m_market.get(),
                                               app->m_monetization.get(), cache, &Research::ReviewRates::shared()});
    // Comes after the last store, because it is put together from all of them. Bridge, assistant,
    // settings window and views then reach the stores through this one object.
    app->m_workspace = std::make_unique<Store::Workspace>(
        Store::Workspace{*app->m_store, *app->m_asa, *app->m_campaignStore, *app->m_suggestions, *app->m_monetization,
                         *app->m_charts, *app->m_rankingScans, *app->m_competitors, *app->m_trending,
                         *app->m_market, *app->m_space, *app->m_listing, *client});

    // The store's warm-ups run the feature stores' loads.
    installWarmupPlan(*app->m_workspace, Research::ReviewRates::shared());

    // The bridge for outside AI clients reads the workspace; the start-up task starts it.
    app->trace(QStringLiteral("mcp"));
    app->m_mcp = std::make_unique<MCP::MCPBridge>(*app->m_workspace);

    // The assistant starts empty: no transcript, closed, not running. It works on the workspace through
    // the tool kit; the Apple Ads changes it proposes are held and sent by the campaign store.
    app->trace(QStringLiteral("assistant"));
    // A tool provider from the environment replaces the standard kit entirely, so the clipboard
    // set below applies to the standard kit alone.
    if (app->m_environment.agentTools) {
        app->m_agentTools = app->m_environment.agentTools(*app->m_workspace);
    } else {
        // Kept in its concrete type until the clipboard is set, then moved into the member that
        // other code uses through the provider interface.
        auto tools = std::make_unique<Assistant::AgentToolKit>(*app->m_workspace);
        // The keyword export copies to the application's clipboard.
        tools->setClipboard(std::make_shared<Views::GuiKeywordClipboard>());
        app->m_agentTools = std::move(tools);
    }
    app->m_agentAds = std::make_unique<Assistant::AgentCampaignAccount>(*app->m_campaignStore);
    app->m_assistant = std::make_unique<Assistant::AgentSession>(*app->m_store, *app->m_agentAds, *app->m_settings,
                                                                 *app->m_agentTools);

    // The callbacks below capture this plain pointer, not the local unique_ptr, which is moved out
    // on return. The object itself stays where it is, so the pointer remains good for the app's
    // lifetime.
    VelmoraApp *self = app.get();
    // One settings window for the whole program; showing it applies the appearance.
    self->m_settingsWindow =
        new Views::SettingsWindow(Views::SettingsContext{*self->m_settings, *self->m_workspace, self->m_mcp.get()}, self);
    // Requests come from the workspace window and the Apple Ads parts; both go through the app's
    // own signal, so the two need not know the settings window.
    connect(self, &VelmoraApp::settingsRequested, self->m_settingsWindow, &Views::SettingsWindow::show);
    // Filled in above if the caller left it empty, so it holds a value here.
    if (*self->m_environment.trayAvailable) {
        self->m_menuBarExtra = new MenuBarExtra(
            *self->m_workspace, *self->m_menuBar, [self] { self->openWorkspaceWindow(); }, [self] { self->quit(); }, self);
    }
    // A change made in the settings window takes effect at once through these connections. They
    // are made after the settings have been loaded and first applied, so start-up does not run
    // them.
    connect(self->m_settings.get(), &Model::AppSettings::appearanceChanged, self,
            [self] { self->m_settings->applyAppearance(); });
    connect(self->m_settings.get(), &Model::AppSettings::keepRunningInMenuBarChanged, self,
            &VelmoraApp::keepRunningChanged);
    connect(self->m_settings.get(), &Model::AppSettings::opensAtLoginChanged, self, &VelmoraApp::opensAtLoginChanged);
    connect(self->m_settings.get(), &Model::AppSettings::mcpEnabledChanged, self, &VelmoraApp::mcpEnabledChanged);
    connect(self->m_updater, &UpdateController::answered, self, &VelmoraApp::showUpdateNotice);
    connect(self->m_selfInstaller, &SelfInstaller::handOverRequested, self, &VelmoraApp::handOver);
    return app;
}

// Needs the assistant, its tools and the workspace to exist, which create() has seen to. The dock
// becomes a child of `content` and goes with it.
void VelmoraApp::addAssistantDock(QWidget *content)
{
    // The assistant lies over the workspace content, in the window's bottom-right corner.
    const Assistant::AgentToolProvider *tools = m_agentTools.get();
    // The tools are captured as a plain pointer. That holds because the destructor deletes the
    // window, and the dock inside it, before the members are freed.
    Views::AgentPanelSources sources{*m_workspace, m_settings->defaults().shared_from_this(),
                                     [tools](const QString &name) {
                                         // An unknown tool name gives an empty optional and so
                                         // counts as not being an Apple Ads tool.
                                         const std::optional<Assistant::AgentTool> tool = tools->tool(name);
                                         return tool && tool->kind == Assistant::AgentTool::Kind::ads;
                                     }};
    new Views::AgentDock(*m_assistant, *m_settings, std::move(sources), Services::LLMService::hostedAvailable(), content);
}

// Shows the one workspace window, building it on the first call or after the earlier one was
// destroyed. `background` matters just when the window is built: a window that exists is restored
// and brought to the front either way.
void VelmoraApp::openWorkspaceWindow(bool background)
{
    if (m_window) {
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    Views::ContentView::Parts parts;
    parts.defaults = m_settings->defaults().shared_from_this();
    // The hooks may change the parts before the view takes them over by move; afterwards `parts`
    // is spent. The defaults are set first, so a hook can see or replace them.
    if (m_environment.configureParts)
        m_environment.configureParts(parts, *m_workspace);
    if (m_environment.configureAdsParts)
        m_environment.configureAdsParts(parts, *m_workspace, [this] { emit settingsRequested(); });
    auto *content = new Views::ContentView(*m_workspace, std::move(parts));
    m_window = new WorkspaceWindow(content, m_settings->defaults().shared_from_this());
    SaveStatusLine::attach(*m_window, m_workspace->store);
    // Connected before the window is shown below; otherwise the first `shown` would be missed and
    // with it the whole start-up task.
    connect(m_window, &WorkspaceWindow::shown, this, &VelmoraApp::windowShown);
    connect(m_window, &WorkspaceWindow::closed, this, &VelmoraApp::windowClosed);
    connect(m_window, &WorkspaceWindow::quitRequested, this, &VelmoraApp::quit);
    connect(m_window, &WorkspaceWindow::settingsRequested, this, &VelmoraApp::settingsRequested);
    connect(m_window, &WorkspaceWindow::checkForUpdatesRequested, m_updater, &UpdateController::checkForUpdates);
    addAssistantDock(content);
    if (background) {
        // Set before showing, as it acts at the moment of showing: the window appears minimized
        // without taking the focus from the program in use.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->showMinimized();
        return;
    }
    m_window->show();
}

// Keeps the guard's address without owning it, because handOver releases it and may start it
// again. Each activation request from another start brings this copy's window to the front.
void VelmoraApp::acceptHandOvers(SingleInstance &guard)
{
    m_guard = &guard;
    connect(&guard, &SingleInstance::activationRequested, this, [this] { openWorkspaceWindow(); });
}

// Runs on each `shown` of the window, not just the first, so what it calls has to bear repetition;
// the updater, for one, merely resets its schedule on later calls.
void VelmoraApp::windowShown()
{
    // A portable copy may hand over to the installed one here; nothing else starts then.
    trace(QStringLiteral("selfInstall"));
    // Returning here means no app_opened event, no update schedule and no bridge from this copy
    // while the installed one takes over.
    if (m_selfInstaller->selfInstallIfNeeded(m_window) == SelfInstaller::Outcome::handingOver)
        return;
    trace(QStringLiteral("applyAppearance"));
    m_settings->applyAppearance();
    // Read once so that the menu bar controller and AppDelegate get the same value.
    const bool keep = m_settings->keepRunningInMenuBar();
    trace(QStringLiteral("menuBar.apply"));
    m_menuBar->setKeepRunningInMenuBar(keep);
    m_menuBar->apply();
    AppDelegate::keepRunningInMenuBar = keep;
    trace(QStringLiteral("windowOpen"));
    m_menuBar->setWindowOpen(true);
    startupTask();
}

void VelmoraApp::startupTask()
{
    trace(QStringLiteral("app_opened"));
    m_environment.capture(QStringLiteral("app_opened"));
    trace(QStringLiteral("migrateSettings"));
    // Runs ahead of the updater and the bridge, so both start on settings that have been migrated.
    m_environment.migrateSettings();
    trace(QStringLiteral("updater.start"));
    m_updater->start();
    if (m_settings->mcpEnabled()) {
        trace(QStringLiteral("mcp.start"));
        m_mcp->start();
    }
}

// The window is marked closed first, then AppDelegate decides whether the program ends. It is told
// whether a tray exists, since without one a program that has no window left would be out of the
// user's reach.
void VelmoraApp::windowClosed()
{
    trace(QStringLiteral("windowClosed"));
    m_menuBar->setWindowOpen(false);
    if (AppDelegate::shouldTerminateAfterLastWindowClosed(trayAvailable()))
        quit();
}

// Passes a changed setting to the same two places windowShown fills, so the next closing of the
// window already follows it.
void VelmoraApp::keepRunningChanged()
{
    const bool keep = m_settings->keepRunningInMenuBar();
    m_menuBar->setKeepRunningInMenuBar(keep);
    m_menuBar->apply();
    AppDelegate::keepRunningInMenuBar = keep;
}

// If the login item cannot be changed, the setting is put back. For example, the user turns it on,
// the entry cannot be written, isEnabled() gives false, and the setting returns to off.
void VelmoraApp::opensAtLoginChanged()
{
    const bool wanted = m_settings->opensAtLogin();
    if (!MenuBarController::setLoginItem(wanted, loginItem())) {
        // The setting shows what the desktop really holds.
        m_settings->setOpensAtLogin(loginItem().isEnabled());
    }
}

void VelmoraApp::mcpEnabledChanged()
{
    if (m_settings->mcpEnabled())
        m_mcp->start();
    else
        m_mcp->stop();
}

void VelmoraApp::showUpdateNotice(const UpdateAnswer &answer)
{
    // One notice at a time: a newer answer takes the place of one still open.
    if (m_updateNotice)
        m_updateNotice->close();
    // The window is the parent if there is one; a null window leaves the notice standing on its
    // own. The notice deletes itself on closing, so no delete is needed here.
    m_updateNotice = makeUpdateNotice(answer, m_environment.openUrl, m_window);
    m_updateNotice->show();
}

// Gives way to the installed copy. The bridge and the single-instance guard are let go before the
// other program starts, so that it does not find this one still holding them; if the start fails,
// both are taken up again and this copy carries on.
void VelmoraApp::handOver(const QString &program)
{
    trace(QStringLiteral("handOver"));
    m_mcp->stop();
    if (m_guard)
        m_guard->release();
    // The installed program is started by its path alone: no shell, no command text.
    if (!m_environment.startDetached(program, {})) {
        qWarning("Velmora could not start the installed copy at %s; this copy goes on.", qPrintable(program));
        if (m_guard)
            m_guard->start();
        // The stop above was unconditional, so the setting decides whether the bridge should be
        // running again.
        if (m_settings->mcpEnabled())
            m_mcp->start();
        return;
    }
    quit();
}

// The common way out for the tray item, the window, a closed last window and a completed handover.
// The order matters: the bridge stops first so outside clients send no more work, then pending
// changes are saved and the defaults written, and the event loop is told to end last.
void VelmoraApp::quit()
{
    trace(QStringLiteral("quit"));
    m_mcp->stop();
    // Saves just when something is pending, so quitting an untouched workspace does not write to
    // it.
    if (m_container->mainContext()->hasChanges())
        m_store->save();
    m_settings->defaults().sync();
    m_environment.quit();
}

} // namespace Velmora::App
