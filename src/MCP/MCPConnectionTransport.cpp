#include "MCP/MCPConnectionTransport.h"

#include "MCP/MCPLog.h"
#include "MCP/MCPSocketError.h"
#include "MCP/MCPThread.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>



namespace Velmora::MCP {

struct MCPConnectionTransport::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> queue;
    bool finishing = false;
    bool dropped = false;
    // Cleared (under `mutex`) when the transport goes, so no handler is posted after that.
    QObject *context = nullptr;
    Handlers handlers;

    // Runs `call` on the context's thread, unless the transport is gone by then.
    void post(std::function<void(const Handlers &)> call)
    {
        std::lock_guard lock(mutex);
        if (!context)
            return;
        auto self = this;
        QMetaObject::invokeMethod(
            context,
            [self, call = std::move(call), keep = keepAlive.lock()] {
                // The context's thread is the only one that clears `context`, so no lock is needed.
                if (self->context)
                    call(self->handlers);
            },
            Qt::QueuedConnection);
    }

    std::weak_ptr<Shared> keepAlive;
};

MCPConnectionTransport::MCPConnectionTransport(std::shared_ptr<MCPSocketConnection> connection)
    : m_connection(std::move(connection)), m_shared(std::make_shared<Shared>())
{
    m_shared->keepAlive = m_shared;
}

MCPConnectionTransport::~MCPConnectionTransport()
{
    disconnect();
    std::lock_guard lock(m_shared->mutex);
    m_shared->context = nullptr;
}

void MCPConnectionTransport::connect(QObject *context, Handlers handlers)
{
    if (m_connected)
        return;
    m_connected = true;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->context = context;
        m_shared->handlers = std::move(handlers);
    }
    std::shared_ptr<Shared> shared = m_shared;
    std::shared_ptr<MCPSocketConnection> connection = m_connection;
    auto writer = [shared, connection] {
        for (;;) {
            QByteArray message;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->finishing || shared->dropped; });
                if (shared->dropped || shared->queue.empty())
                    break;
                message = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            try {
                connection->send(message);
            } catch (const MCPSocketError &error) {
                // The peer is gone or the connection closed: what is left cannot be delivered.
                qCDebug(mcpLog) << "MCP answer not delivered:" << error.description();
                std::lock_guard lock(shared->mutex);
                shared->queue.clear();
                shared->dropped = true;
            }
        }
        connection->close();
        shared->post([](const Handlers &handlers) { handlers.finished(); });
    };
    if (!MCPThread::start("velmora.mcp.writer", writer)) {
        m_connection->close();
        m_shared->post([](const Handlers &handlers) { handlers.finished(); });
        return;
    }
    m_connection->startReading(
        [shared](const QByteArray &line) {
            shared->post([line](const Handlers &handlers) { handlers.received(line); });
        },
        [shared] { shared->post([](const Handlers &handlers) { handlers.inputEnded(); }); });
}

void MCPConnectionTransport::send(const QByteArray &message)
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->finishing || m_shared->dropped)
        return;
    m_shared->queue.push_back(message);
    m_shared->wake.notify_one();
}

void MCPConnectionTransport::finish()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->finishing = true;
    m_shared->wake.notify_one();
}

void MCPConnectionTransport::disconnect()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->dropped = true;
        m_shared->queue.clear();
        m_shared->wake.notify_one();
    }
    // Wakes a write blocked on a client that stopped reading, and the reader.
    m_connection->close();
}

} // namespace Velmora::MCP
