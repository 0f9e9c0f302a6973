// The Connections tab of the settings window: agents not allowed, the bridge starting, ready, with
// two agents connected and failed, and a snippet just copied; then the tab in the settings window.
#include "RankingsGallery.h"

#include "MCP/MCPBridge.h"
#include "Model/AppSettings.h"
#include "Views/Settings/ConnectionsSettingsParts.h"
#include "Views/Settings/ConnectionsSettingsTab.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTabWidget>
#include <QTemporaryDir>

namespace Velmora::Views::Gallery {

namespace {

const QString helperPath = QStringLiteral("/home/ana/.local/bin/velmora-mcp");

// The bridge listens in a private folder of its own for the page.
struct Bridge
{
    explicit Bridge(Store::Workspace &workspace) : bridge(workspace)
    {
        previous = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(folder.filePath(QStringLiteral("run")));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.filePath(QStringLiteral("run")).toUtf8());
    }
    ~Bridge()
    {
        bridge.stop();
        qputenv("XDG_RUNTIME_DIR", previous);
    }
    Bridge(const Bridge &) = delete;
    Bridge &operator=(const Bridge &) = delete;

    QTemporaryDir folder;
    QByteArray previous;
    MCP::MCPBridge bridge;
};

bool render(const Context &c, const QString &name, const std::function<void(Gallery::Workspace &, Bridge &)> &arrange,
            const std::function<void(ConnectionsSettingsTab &)> &act = {})
{
    Gallery::Workspace data;
    Store::Workspace &workspace = data.makeWorkspace();
    Bridge bridge(workspace);
    arrange(data, bridge);
    ConnectionsSettingsTab tab(SettingsContext{*data.settings, workspace, &bridge.bridge}, {helperPath, nullptr});
    tab.resize(560, 760);
    if (act)
        act(tab);
    settle(200);
    return save(&tab, c, name);
}

const Registration off("settings-connections-off", [](const Context &c) {
    return render(c, QStringLiteral("settings-connections-off"),
                  [](Gallery::Workspace &data, Bridge &) { data.settings->setMcpEnabled(false); });
});

const Registration starting("settings-connections-starting", [](const Context &c) {
    return render(c, QStringLiteral("settings-connections-starting"),
                  [](Gallery::Workspace &data, Bridge &) { data.settings->setMcpEnabled(true); });
});

const Registration ready("settings-connections-ready", [](const Context &c) {
    return render(c, QStringLiteral("settings-connections-ready"), [](Gallery::Workspace &data, Bridge &bridge) {
        data.settings->setMcpEnabled(true);
        bridge.bridge.start();
    });
});

const Registration agents("settings-connections-two-agents", [](const Context &c) {
    QList<std::shared_ptr<QLocalSocket>> clients;
    return render(c, QStringLiteral("settings-connections-two-agents"),
                  [&clients](Gallery::Workspace &data, Bridge &bridge) {
                      data.settings->setMcpEnabled(true);
                      bridge.bridge.start();
                      for (int i = 0; i < 2; ++i) {
                          auto client = std::make_shared<QLocalSocket>();
                          client->connectToServer(bridge.bridge.socketPath().value_or(QString()));
                          client->waitForConnected(2000);
                          clients.append(client);
                      }
                      settleUntil([&bridge] { return bridge.bridge.connectionCount() == 2; }, 5000);
                  });
});

const Registration failed("settings-connections-failed", [](const Context &c) {
    return render(c, QStringLiteral("settings-connections-failed"), [](Gallery::Workspace &data, Bridge &bridge) {
        data.settings->setMcpEnabled(true);
        // A runtime "folder" that is a file: the bridge cannot listen.
        const QString file = bridge.folder.filePath(QStringLiteral("not-a-folder"));
        QFile(file).open(QIODevice::WriteOnly);
        qputenv("XDG_RUNTIME_DIR", file.toUtf8());
        bridge.bridge.start();
    });
});

const Registration copied("settings-connections-codex-copied", [](const Context &c) {
    return render(
        c, QStringLiteral("settings-connections-codex-copied"),
        [](Gallery::Workspace &data, Bridge &bridge) {
            data.settings->setMcpEnabled(true);
            bridge.bridge.start();
        },
        [](ConnectionsSettingsTab &tab) {
            tab.setSelectedClient(QStringLiteral("codex"));
            tab.copySnippet();
        });
});

const Registration window("settings-connections-window", [](const Context &c) {
    Gallery::Workspace data;
    Store::Workspace &workspace = data.makeWorkspace();
    Bridge bridge(workspace);
    data.settings->setMcpEnabled(true);
    bridge.bridge.start();
    SettingsWindow settingsWindow(SettingsContext{*data.settings, workspace, &bridge.bridge});
    settingsWindow.show();
    settingsWindow.view()->tabWidget()->setCurrentIndex(2);
    settle(200);
    return save(settingsWindow.window(), c, QStringLiteral("settings-connections-window"));
});

} // namespace

} // namespace Velmora::Views::Gallery
