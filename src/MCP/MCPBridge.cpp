/*
 * Accepts local socket connections and gives each one its own server, all sharing one tool
 * catalog. The listener's accept thread does no work on the bridge: it posts each connection to
 * the main thread, where it is attached or, after a stop, closed. A server leaves the table when
 * it reports that it has finished, or all leave together in a stop. State changes go through
 * setters that store first and then signal, so a slot reads the new value.
 */
#include "MCP/MCPBridge.h"

#include "MCP/MCPLog.h"
#include "MCP/MCPServer.h"
#include "MCP/MCPSocketError.h"
#include "MCP/MCPSocketListener.h"
#include "MCP/MCPSocketPath.h"
#include "MCP/MCPToolCatalog.h"
#include "MCP/MCPToolbox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace Velmora::MCP {

Q_LOGGING_CATEGORY(mcpLog, "velmora.mcp")

MCPBridge::MCPBridge(std::unique_ptr<MCPToolCatalog> toolbox, QObject *parent)
    : QObject(parent), m_toolbox(std::move(toolbox))
{
}

MCPBridge::MCPBridge(Store::Workspace &workspace, QObject *parent)
    : MCPBridge(std::make_unique<MCPToolbox>(workspace), parent)
{
}

MCPBridge::~MCPBridge()
{
    // The servers are children, which QObject deletes only after m_toolbox is gone, so they have
    // to be stopped while the catalog they refer to still exists.
    stop();
}

QString MCPBridge::appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

void MCPBridge::start()
{
    if (m_isRunning)
        return;
    const QString path = MCPSocketPath::path();
    // Kept local until it has started, so a failure leaves the bridge not running and only sets
    // the error.
    auto listener = std::make_unique<MCPSocketListener>(path);
    QPointer<MCPBridge> self(this);
    try {
        MCPSocketPath::prepareFolder(MCPSocketPath::folder());
        // The accept thread only hands the connection to the main thread; a bridge that is gone
        // by then leaves it to close when the last holder lets go.
        listener->start([self](std::shared_ptr<MCPSocketConnection> connection) {
            // Posted to the application object, not to the bridge, which may be gone by then;
            // `self` is tested on the main thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, connection] {
                    if (self)
                        self->attachConnection(connection);
                    else
                        connection->close();
                },
                Qt::QueuedConnection);
        });
    } catch (const MCPSocketError &error) {
        setLastError(error.description());
        qCWarning(mcpLog).noquote() << "MCP listener failed to start:" << error.description();
        return;
    }
    m_listener = std::move(listener);
    setSocketPath(path);
    // Connections accepted since the listener started are still queued for this thread, so they
    // find the bridge running.
    setRunning(true);
    setLastError(std::nullopt);
    qCInfo(mcpLog).noquote() << "MCP bridge listening at" << path;
}

void MCPBridge::stop()
{
    if (m_listener)
        m_listener->stop();
    m_listener.reset();
    setRunning(false);
    setSocketPath(std::nullopt);
    // The table is emptied before any server is stopped. A finished signal sent during the stop
    // then finds no entry in removeServer, and the loop runs over a copy that cannot change.
    const QList<MCPServer *> servers = m_servers.keys();
    m_servers.clear();
    setConnectionCount(0);
    for (MCPServer *server : servers) {
        server->stop();
        server->deleteLater();
    }
}

void MCPBridge::attachConnection(std::shared_ptr<MCPSocketConnection> connection)
{
    if (!m_isRunning) {
        // Accepted just before a stop.
        connection->close();
        return;
    }
    auto *server = new MCPServer(std::move(connection), *m_toolbox, appVersion(), this);
    m_servers.insert(server, server);
    setConnectionCount(int(m_servers.size()));
    // Signals are connected before the server starts, so one that finishes at once is still
    // removed.
    connect(server, &MCPServer::toolCalled, this, [this] {
        m_lastActivity = QDateTime::currentDateTimeUtc();
        emit lastActivityChanged();
    });
    connect(server, &MCPServer::finished, this, [this, server] { removeServer(server); });
    server->start();
}

void MCPBridge::removeServer(MCPServer *server)
{
    // Already taken out by a stop or an earlier finish.
    if (m_servers.remove(server) == 0)
        return;
    setConnectionCount(int(m_servers.size()));
    // Deferred because this runs inside the server's own signal.
    server->deleteLater();
}

void MCPBridge::setRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    emit isRunningChanged();
}

void MCPBridge::setConnectionCount(int value)
{
    if (m_connectionCount == value)
        return;
    m_connectionCount = value;
    emit connectionCountChanged();
}

void MCPBridge::setLastError(const std::optional<QString> &value)
{
    if (m_lastError == value)
        return;
    m_lastError = value;
    emit lastErrorChanged();
}

void MCPBridge::setSocketPath(const std::optional<QString> &value)
{
    if (m_socketPath == value)
        return;
    m_socketPath = value;
    emit socketPathChanged();
}

} // namespace Velmora::MCP
