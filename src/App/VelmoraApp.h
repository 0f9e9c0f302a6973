#pragma once

#include "App/LoginItem.h"
#include "App/SelfInstaller.h"
#include "App/UpdateController.h"
#include "App/WorkspaceWindow.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStoreEnvironment.h"
#include "Store/Workspace.h"
#include "Views/Shell/ContentView.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Model {
class AppSettings;
class ModelContainer;
class UserDefaults;
}
namespace Velmora::Store {
class AppStore;
}
namespace Velmora::Research {
class ChartStore;
class CompetitorStore;
class MarketStore;
class MonetizationStore;
class RankingScanStore;
class SpaceStore;
class SuggestionStore;
class TrendingStore;
}
namespace Velmora::Listing {
class ListingStore;
}
namespace Velmora::MCP {
class MCPBridge;
}
namespace Velmora::Assistant {
class AgentAdsAccount;
class AgentSession;
class AgentToolProvider;
}

namespace Velmora::Views {
class SettingsWindow;
}

namespace Velmora::App {

class MenuBarController;
class MenuBarExtra;
class SingleInstance;

// The program: builds every long-lived object once, in a fixed order, and keeps it until exit;
// opens the workspace window, runs its start-up work, applies setting changes at once, and decides
// what closing the window means.
class VelmoraApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VelmoraApp)

public:
    // What the program uses from its surroundings; every member left empty takes the real one.
    struct Environment
    {
        QString databasePath;
        std::shared_ptr<Model::UserDefaults> defaults;
        std::optional<LoginItem> loginItem;
        std::optional<bool> trayAvailable;
        Store::AppStoreEnvironment storeEnvironment;
        // The Apple Ads connection's surroundings; its user defaults are the settings' own.
        SearchAds::ASAStoreEnvironment asaEnvironment;
        std::function<void(const QString &event)> capture;
        std::function<void()> migrateSettings;
        std::function<void()> quit;
        // The views the workspace frame places.
        std::function<void(Views::ContentView::Parts &, Store::Workspace &)> configureParts;
        // The Apple Ads screens, given the workspace and the way to the settings window.
        std::function<void(Views::ContentView::Parts &, Store::Workspace &, std::function<void()> openSettings)>
            configureAdsParts;
        // Each construction and start-up step as it runs.
        std::function<void(const QString &step)> trace;
        // The assistant's tools over the workspace; none: it offers none until the tool kit is built.
        std::function<std::unique_ptr<Assistant::AgentToolProvider>(Store::Workspace &)> agentTools;
        // The update checks; their user defaults are the settings' own.
        UpdateController::Environment updates;
        // Where this program and the user's home are, for installing a portable copy.
        SelfInstaller::Environment selfInstall;
        // Starts a program on its own, without a shell (default: QProcess::startDetached).
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        // Opens a web page in the browser (default: the desktop's handler).
        std::function<void(const QUrl &url)> openUrl;
    };

    // The program, or none with `fatalError` set when the workspace cannot be opened (nothing
    // else is built then, and the database is left as it was).
    static std::unique_ptr<VelmoraApp> create(Environment environment, QString *fatalError);
    ~VelmoraApp() override;

    // Shows the workspace window: raises the open one, else builds a new one. In the background
    // (a launch by velmora-mcp) a new window starts minimised and takes no focus.
    void openWorkspaceWindow(bool background = false);
    // A later launch of the program shows this one's window.
    void acceptHandOvers(SingleInstance &guard);
    // Starts the installed copy at `program` and ends this one: the bridge stops and the
    // single-instance guard lets go first, so the new copy takes both over.
    void handOver(const QString &program);
    // Ends the program: the bridge stops (its socket goes), unsaved workspace changes and the
    // settings are written, then the event loop ends.
    void quit();
    WorkspaceWindow *window() const { return m_window.data(); }

    Model::AppSettings &settings() const { return *m_settings; }
    SearchAds::ASAStore &asa() const { return *m_asa; }
    SearchAds::ASACampaignStore &campaignStore() const { return *m_campaignStore; }
    Store::AppStore &store() const { return *m_store; }
    Store::Workspace &workspace() const { return *m_workspace; }
    Assistant::AgentSession &assistant() const { return *m_assistant; }
    MCP::MCPBridge &mcp() const { return *m_mcp; }
    MenuBarController &menuBar() const { return *m_menuBar; }
    UpdateController &updater() const { return *m_updater; }
    SelfInstaller &selfInstaller() const { return *m_selfInstaller; }
    // The notice of the last update check the user should hear of, while it is open.
    QMessageBox *updateNotice() const { return m_updateNotice.data(); }
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra; }
    // The one settings window ("Settings…", "Connect in Settings").
    Views::SettingsWindow &settingsWindow() const { return *m_settingsWindow; }
    LoginItem &loginItem() { return *m_environment.loginItem; }
    bool trayAvailable() const { return *m_environment.trayAvailable; }

signals:
    // "Connect in Settings" and the like ask for the settings window.
    void settingsRequested();

private:
    void addAssistantDock(QWidget *content);
    explicit VelmoraApp(Environment environment);
    void trace(const QString &step) const;
    void windowShown();
    void windowClosed();
    void startupTask();
    void keepRunningChanged();
    void opensAtLoginChanged();
    void mcpEnabledChanged();
    void showUpdateNotice(const UpdateAnswer &answer);

    Environment m_environment;
    UpdateController *m_updater = nullptr;
    SelfInstaller *m_selfInstaller = nullptr;
    QPointer<SingleInstance> m_guard;
    QPointer<QMessageBox> m_updateNotice;
    MenuBarController *m_menuBar = nullptr;
    std::unique_ptr<Model::ModelContainer> m_container;
    std::unique_ptr<Model::AppSettings> m_settings;
    std::shared_ptr<SearchAds::ASAStore> m_asa;
    std::unique_ptr<SearchAds::ASACampaignStore> m_campaignStore;
    std::unique_ptr<Store::AppStore> m_store;
    std::unique_ptr<Research::SuggestionStore> m_suggestions;
    std::unique_ptr<Research::MonetizationStore> m_monetization;
    std::unique_ptr<Research::ChartStore> m_charts;
    std::unique_ptr<Research::RankingScanStore> m_rankingScans;
    std::unique_ptr<Research::CompetitorStore> m_competitors;
    std::unique_ptr<Research::TrendingStore> m_trending;
    std::unique_ptr<Research::MarketStore> m_market;
    std::unique_ptr<Research::SpaceStore> m_space;
    std::unique_ptr<Listing::ListingStore> m_listing;
    std::unique_ptr<Store::Workspace> m_workspace;
    std::unique_ptr<MCP::MCPBridge> m_mcp;
    std::unique_ptr<Assistant::AgentToolProvider> m_agentTools;
    std::unique_ptr<Assistant::AgentAdsAccount> m_agentAds;
    std::unique_ptr<Assistant::AgentSession> m_assistant;
    MenuBarExtra *m_menuBarExtra = nullptr;
    Views::SettingsWindow *m_settingsWindow = nullptr;
    QPointer<WorkspaceWindow> m_window;
};

} // namespace Velmora::App
