/*
 * Runs one stream socket with a reading thread and locked writes. The reader holds a shared
 * pointer to the connection, and close() merely shuts the socket down; the descriptor is released
 * in the destructor, after the last holder has gone.
 */
#include "MCP/MCPSocketConnection.h"

#include "MCP/MCPSocketError.h"
#include "MCP/MCPThread.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::MCP {

MCPSocketConnection::MCPSocketConnection(int fd) : m_fd(fd)
{
}

std::shared_ptr<MCPSocketConnection> MCPSocketConnection::adopt(int fd)
{
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<MCPSocketConnection>(new MCPSocketConnection(fd));
}

MCPSocketConnection::~MCPSocketConnection()
{
    ::close(m_fd);
}

void MCPSocketConnection::startReading(MCPLineFraming::LineHandler line, CloseHandler closed)
{
    // The exchange lets one caller through even if two threads arrive together; later calls return
    // and their handlers are dropped.
    if (m_reading.exchange(true))
        return;
    auto self = shared_from_this();
    auto body = [self, line = std::move(line), closed = std::move(closed)] {
        const int fd = self->m_fd;
        MCPLineFraming::readLines([fd](void *buffer, size_t size) { return ::read(fd, buffer, size); }, line);
        closed();
    };
    if (!MCPThread::start("velmora.mcp.reader", body)) {
        close();
        closed();
    }
}

void MCPSocketConnection::send(const QByteArray &message)
{
    // The lock covers the whole write, so two messages cannot mix their bytes on the stream.
    std::lock_guard lock(m_writeLock);
    if (m_closed.load())
        throw MCPSocketError::closed();
    QByteArray bytes = message;
    bytes.append('\n');
    const int fd = m_fd;
    const int error = MCPLineFraming::writeAll(
        [fd](const void *data, size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); }, bytes);
    if (error != 0)
        throw MCPSocketError::io(error);
}

void MCPSocketConnection::close()
{
    // Takes no write lock, so it can interrupt a send() that is blocked on a full socket.
    if (m_closed.exchange(true))
        return;
    ::shutdown(m_fd, SHUT_RDWR);
}

} // namespace Velmora::MCP
