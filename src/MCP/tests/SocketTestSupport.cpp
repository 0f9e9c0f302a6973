/*
 * Gives socket tests a thread-safe record of received lines and closes, and blocking helpers for
 * the client end of a Unix socket. The sink's callbacks and waits share one mutex and condition
 * variable. The read helpers limit each wait with poll, so a silent peer fails a test instead of
 * hanging it.
 */
#include "SocketTestSupport.h"

#include "MCP/MCPSocketPath.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::MCP::Testing {

void LineSink::line(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    m_lines.append(bytes);
    // Wakes every waiter; each checks its own condition again.
    m_changed.notify_all();
}

void LineSink::closed()
{
    std::lock_guard lock(m_mutex);
    ++m_closes;
    m_changed.notify_all();
}

bool LineSink::waitForLines(int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // The condition is checked before sleeping too, so lines that came in earlier count.
    return m_changed.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
}

bool LineSink::waitForClose(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_closes > 0; });
}

QList<QByteArray> LineSink::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

int LineSink::closeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_closes;
}

int connectTo(const QString &path)
{
    const sockaddr_un address = MCPSocketPath::address(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Waits up to 5 s for bytes or the end; the number read, 0 at the end, -1 on time-out or error.
ssize_t readSome(int fd, char *buffer, size_t size)
{
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 5000) <= 0)
        return -1;
    return ::read(fd, buffer, size);
}

} // namespace

QByteArray readLines(int fd, int count)
{
    QByteArray bytes;
    char buffer[4096];
    // May return more than `count` lines, as a read takes whatever is there. On a time-out the
    // bytes so far are returned.
    while (bytes.count('\n') < count) {
        const ssize_t got = readSome(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

QByteArray readAvailable(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    pollfd entry{fd, POLLIN, 0};
    // A zero time-out makes poll return at once; the loop ends when nothing is readable.
    while (::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN)) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool readsToEnd(int fd)
{
    char buffer[4096];
    for (;;) {
        // The bytes are dropped; only the end of the stream matters.
        const ssize_t got = readSome(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
    }
}

} // namespace Velmora::MCP::Testing
