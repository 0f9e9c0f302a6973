#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::MCP {

class MCPServer;
class MCPSocketConnection;
class MCPSocketListener;
class MCPToolCatalog;

// The application's MCP endpoint: listens on the bridge socket and runs one server per connection
// of velmora-mcp, offering the read-only workspace tools. Main thread only; each property has its
// own change signal, emitted only when the value changes.
class MCPBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MCPBridge)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(int connectionCount READ connectionCount NOTIFY connectionCountChanged)

public:
    explicit MCPBridge(std::unique_ptr<MCPToolCatalog> toolbox, QObject *parent = nullptr);
    // The application's bridge: its tools read the workspace's stores, which must outlive it.
    explicit MCPBridge(Store::Workspace &workspace, QObject *parent = nullptr);
    // Stops.
    ~MCPBridge() override;

    // Listens at the socket path (nothing when already running); a failure goes to lastError and
    // the log, never thrown.
    void start();
    // Stops listening and closes every connection.
    void stop();

    bool isRunning() const { return m_isRunning; }
    int connectionCount() const { return m_connectionCount; }
    std::optional<QDateTime> lastActivity() const { return m_lastActivity; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QString> socketPath() const { return m_socketPath; }
    MCPToolCatalog &toolbox() const { return *m_toolbox; }

    // The program's version, "0" when it has none.
    static QString appVersion();

signals:
    void isRunningChanged();
    void connectionCountChanged();
    void lastActivityChanged();
    void lastErrorChanged();
    void socketPathChanged();

private:
    void attachConnection(std::shared_ptr<MCPSocketConnection> connection);
    void removeServer(MCPServer *server);
    void setRunning(bool value);
    void setConnectionCount(int value);
    void setLastError(const std::optional<QString> &value);
    void setSocketPath(const std::optional<QString> &value);

    std::unique_ptr<MCPToolCatalog> m_toolbox;
    std::unique_ptr<MCPSocketListener> m_listener;
    QHash<MCPServer *, MCPServer *> m_servers;
    bool m_isRunning = false;
    int m_connectionCount = 0;
    std::optional<QDateTime> m_lastActivity;
    std::optional<QString> m_lastError;
    std::optional<QString> m_socketPath;
};

} // namespace Velmora::MCP
