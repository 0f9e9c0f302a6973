#pragma once

#include "MCP/MCPLineFraming.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Velmora::MCP {

// One accepted bridge connection: a reader thread that cuts the bytes into lines, and whole-message
// writes serialised by a lock from any thread. Held by shared pointer: the reader thread keeps the
// connection alive while it runs, and the descriptor is closed only when the last holder lets go,
// so no thread can ever read or write a descriptor number that was already reused.
class MCPSocketConnection final : public std::enable_shared_from_this<MCPSocketConnection>
{
public:
    using CloseHandler = std::function<void()>;

    // Takes over an open stream socket.
    static std::shared_ptr<MCPSocketConnection> adopt(int fd);
    ~MCPSocketConnection();
    MCPSocketConnection(const MCPSocketConnection &) = delete;
    MCPSocketConnection &operator=(const MCPSocketConnection &) = delete;

    // Starts the reader thread (once): each complete non-empty line goes to `line`, in order, and
    // `closed` runs once after the last line, all on the reader thread. A line over 8 MiB ends it.
    void startReading(MCPLineFraming::LineHandler line, CloseHandler closed);
    // Writes the message and a line feed as one unit; throws MCPSocketError (closed, io). Never
    // raises SIGPIPE.
    void send(const QByteArray &message);
    // Ends the connection both ways, once: the peer sees the end of the stream and the reader ends.
    // Does not wait for a write in progress, which then fails.
    void close();
    bool isClosed() const { return m_closed.load(); }

private:
    explicit MCPSocketConnection(int fd);

    const int m_fd;
    std::mutex m_writeLock;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_reading{false};
};

} // namespace Velmora::MCP
