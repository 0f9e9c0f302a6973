#include "MCP/MCPConnectionTransport.h"

#include "MCP/MCPLog.h"
#include "MCP/MCPSocketError.h"
#include "MCP/MCPThread.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Velmora::MCP {

namespace {

// Requests read but not yet handled; past this the reader waits, so the client's writes back up.
constexpr size_t maxInbox = 32;
// Answers not yet taken by the client; past this no more of its requests are handled until it reads.
constexpr qsizetype maxOutgoingBytes = 4 * 1024 * 1024;
// Main-thread time one turn gives a connection's requests before the window's own events come next.
constexpr qint64 turnBudgetMs = 4;

} // namespace

// State shared by the transport (main thread), its reader thread and its writer thread.
struct MCPConnectionTransport::Shared
{
    std::mutex mutex;
    std::condition_variable wake; // the writer: something to send, or the end
    std::condition_variable room; // the reader: space in the inbox, or the end
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    std::deque<QByteArray> inbox;
    bool inputEnded = false;
    bool inputEndReported = false;
    // A turn of handling is scheduled, or waits for the writer to make room.
    bool turnScheduled = false;
    bool waitingForWriter = false;
    bool finishing = false;
    bool dropped = false;
    // Cleared (under `mutex`) when the transport goes, so no handler is posted after that.
    QObject *context = nullptr;
    Handlers handlers;
    std::weak_ptr<Shared> keepAlive;

    // Runs `call` on the context's thread, unless the transport is gone by then. Under `mutex`.
    void postLocked(std::function<void(const Handlers &)> call)
    {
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
    void post(std::function<void(const Handlers &)> call)
    {
        std::lock_guard lock(mutex);
        postLocked(std::move(call));
    }

    // Reader thread: queues one request, waiting while the inbox is full.
    void receive(const QByteArray &line)
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return inbox.size() < maxInbox || dropped; });
        if (dropped)
            return;
        inbox.push_back(line);
        scheduleTurnLocked();
    }
    void endInput()
    {
        std::lock_guard lock(mutex);
        inputEnded = true;
        scheduleTurnLocked();
    }
    void scheduleTurnLocked()
    {
        if (turnScheduled || waitingForWriter)
            return;
        turnScheduled = true;
        postLocked([keep = keepAlive](const Handlers &) {
            if (const auto self = keep.lock())
                self->turn();
        });
    }

    // Main thread: hands requests to the server for a few milliseconds, then lets the event loop
    // run before the next turn (a timer, so the window's input and painting come in between). A
    // client whose answers pile up unread gets no further turn until the writer catches up.
    void turn()
    {
        QElapsedTimer spent;
        spent.start();
        for (;;) {
            QByteArray line;
            bool ended = false;
            {
                std::lock_guard lock(mutex);
                if (dropped || !context) {
                    turnScheduled = false;
                    return;
                }
                if (queuedBytes > maxOutgoingBytes) {
                    turnScheduled = false;
                    waitingForWriter = true;
                    return;
                }
                if (inbox.empty()) {
                    turnScheduled = false;
                    if (!inputEnded || inputEndReported)
                        return;
                    inputEndReported = true;
                    ended = true;
                } else if (spent.elapsed() >= turnBudgetMs) {
                    QTimer::singleShot(0, context, [keep = keepAlive] {
                        if (const auto self = keep.lock())
                            self->turn();
                    });
                    return;
                } else {
                    line = std::move(inbox.front());
                    inbox.pop_front();
                    room.notify_one();
                }
            }
            if (ended) {
                handlers.inputEnded();
                return;
            }
            handlers.received(line);
        }
    }

    // Writer thread: one answer went out (or was dropped).
    void sentLocked(qsizetype bytes)
    {
        queuedBytes -= bytes;
        if (waitingForWriter && queuedBytes <= maxOutgoingBytes / 2) {
            waitingForWriter = false;
            scheduleTurnLocked();
        }
    }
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
                std::lock_guard lock(shared->mutex);
                shared->sentLocked(message.size());
            } catch (const MCPSocketError &error) {
                // The peer is gone or the connection closed: what is left cannot be delivered.
                qCDebug(mcpLog) << "MCP answer not delivered:" << error.description();
                std::lock_guard lock(shared->mutex);
                shared->queue.clear();
                shared->queuedBytes = 0;
                shared->dropped = true;
                shared->room.notify_all();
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
    m_connection->startReading([shared](const QByteArray &line) { shared->receive(line); },
                               [shared] { shared->endInput(); });
}

void MCPConnectionTransport::send(const QByteArray &message)
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->finishing || m_shared->dropped)
        return;
    m_shared->queue.push_back(message);
    m_shared->queuedBytes += message.size();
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
        m_shared->queuedBytes = 0;
        m_shared->wake.notify_one();
        m_shared->room.notify_all();
    }
    // Wakes a write blocked on a client that stopped reading, and the reader.
    m_connection->close();
}

} // namespace Velmora::MCP
