#pragma once

#include "MCP/MCPSocketConnection.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace Velmora::MCP {

// Carries one bridge connection for its server on the main thread. Received lines reach the
// server through its event loop; answers are written by the transport's own writer thread, so a
// client that stops reading never holds up the main thread.
class MCPConnectionTransport final
{
public:
    struct Handlers
    {
        std::function<void(const QByteArray &line)> received;
        // The peer ended its input (or the reader stopped); every line came before this.
        std::function<void()> inputEnded;
        // The connection is closed and the writer has ended.
        std::function<void()> finished;
    };

    explicit MCPConnectionTransport(std::shared_ptr<MCPSocketConnection> connection);
    // Disconnects.
    ~MCPConnectionTransport();
    MCPConnectionTransport(const MCPConnectionTransport &) = delete;
    MCPConnectionTransport &operator=(const MCPConnectionTransport &) = delete;

    // Starts reading and writing (once). The handlers run on `context`'s thread, never after
    // `context` is gone or this transport is destroyed.
    void connect(QObject *context, Handlers handlers);
    // Queues one whole message; never blocks. Messages go out in order, each with a line feed.
    void send(const QByteArray &message);
    // Closes the connection once every queued message is written.
    void finish();
    // Closes the connection now; queued messages are dropped.
    void disconnect();

private:
    struct Shared;
    std::shared_ptr<MCPSocketConnection> m_connection;
    std::shared_ptr<Shared> m_shared;
    bool m_connected = false;
};

} // namespace Velmora::MCP
