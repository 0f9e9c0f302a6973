/*
 * Listens on a Unix socket path and hands each connection of the permitted user to a callback on
 * its own accept thread. start() clears a stale socket file, binds, records which file it made and
 * launches the thread; stop() wakes and joins that thread before it closes the descriptor and
 * removes the file. The two sides share the stopped flag under a lock.
 */
#include "MCP/MCPSocketListener.h"

#include "MCP/MCPSocketError.h"
#include "MCP/MCPSocketPath.h"
#include "MCP/MCPThread.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::MCP {

// State used by both the listener and its accept thread; stateLock guards the other two fields,
// and listenFD is -1 whenever nothing is listening.
struct MCPSocketListener::Shared
{
    std::mutex stateLock;
    int listenFD = -1;
    bool stopped = false;
};

namespace {

// True when a program accepts connections at the path; false for a socket file left behind.
bool someoneAnswers(const sockaddr_un &address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    int result;
    do {
        result = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // Only a refused connection marks the file as left behind. Other failures, such as EACCES,
    // count as answered, so the caller leaves the file in place.
    const bool answered = result == 0 || errno != ECONNREFUSED;
    ::close(probe);
    return answered;
}

} // namespace

void MCPSocketListener::acceptLoop(int listenFD, uid_t peerUid, const std::shared_ptr<Shared> &shared,
                                   const AcceptHandler &accepted)
{
    for (;;) {
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted wait or a client that gave up early concerns one connection, so the
            // loop goes on. Other errors end it, which is how the shutdown in stop() makes the
            // thread return.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        {
            // A connection accepted just as stop() ran is closed here and never reaches the
            // callback.
            std::lock_guard lock(shared->stateLock);
            if (shared->stopped) {
                ::close(fd);
                return;
            }
        }
        // The kernel supplies the peer's user id, so the client cannot choose it; a failed query
        // is treated like a foreign user.
        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != peerUid) {
            ::close(fd);
            continue;
        }
        // Ownership of the descriptor passes to the connection here. The callback runs on this
        // thread, so a slow one delays the next accept.
        accepted(MCPSocketConnection::adopt(fd));
    }
}

MCPSocketListener::MCPSocketListener(QString path)
    : m_path(std::move(path)), m_peerUid(::geteuid()), m_shared(std::make_shared<Shared>())
{
}

MCPSocketListener::~MCPSocketListener()
{
    stop();
}

bool MCPSocketListener::isListening() const
{
    std::lock_guard lock(m_shared->stateLock);
    return m_shared->listenFD >= 0;
}

void MCPSocketListener::start(AcceptHandler accepted)
{
    if (m_threadRunning)
        return;
    // Formed first, so a path that is too long throws before anything on disk is touched.
    const sockaddr_un address = MCPSocketPath::address(m_path);
    const QByteArray native = QFile::encodeName(m_path);

    // Uses lstat so that a symbolic link is not followed. A file that is not a socket is left
    // alone, and bind then fails with EADDRINUSE.
    struct stat existing = {};
    if (::lstat(native.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        if (someoneAnswers(address))
            throw MCPSocketError::inUse(m_path);
        ::unlink(native.constData());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw MCPSocketError::io(errno);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Saved at once, because close() may overwrite errno.
        const int code = errno;
        ::close(fd);
        throw MCPSocketError::io(code);
    }
    // Device and inode identify the file just bound; if lstat fails they stay zero and
    // removeOwnFile() does nothing.
    struct stat bound = {};
    ::lstat(native.constData(), &bound);
    m_fileDevice = bound.st_dev;
    m_fileInode = bound.st_ino;
    ::chmod(native.constData(), 0600);
    // Clients are refused until this call, so none gets in before the mode is set to 0600.
    if (::listen(fd, 8) != 0) {
        const int code = errno;
        ::close(fd);
        removeOwnFile();
        throw MCPSocketError::io(code);
    }
    {
        // Must precede the thread start: after an earlier stop() the flag is still true, and the
        // loop would quit at its first connection.
        std::lock_guard lock(m_shared->stateLock);
        m_shared->listenFD = fd;
        m_shared->stopped = false;
    }
    std::shared_ptr<Shared> shared = m_shared;
    const uid_t peerUid = m_peerUid;
    auto body = [fd, peerUid, shared, accepted = std::move(accepted)] {
        acceptLoop(fd, peerUid, shared, accepted);
    };
    if (!MCPThread::start("velmora.mcp.accept", body, &m_acceptThread)) {
        const int code = errno;
        {
            std::lock_guard lock(m_shared->stateLock);
            m_shared->listenFD = -1;
        }
        ::close(fd);
        removeOwnFile();
        // Thread creation need not set errno, so a zero code becomes EAGAIN and the error never
        // reads as success.
        throw MCPSocketError::io(code == 0 ? EAGAIN : code);
    }
    m_threadRunning = true;
}

void MCPSocketListener::stop()
{
    int fd;
    {
        // Taking the descriptor and leaving -1 makes a second stop(), such as the destructor's, do
        // nothing. The lock is released before the join because the accept loop takes it too.
        std::lock_guard lock(m_shared->stateLock);
        fd = m_shared->listenFD;
        m_shared->stopped = true;
        m_shared->listenFD = -1;
    }
    if (fd >= 0) {
        // Shutting the socket down wakes the blocked accept; the descriptor is closed only once
        // the accept thread has ended, so it can never use a reused number.
        ::shutdown(fd, SHUT_RDWR);
        if (m_threadRunning) {
            pthread_join(m_acceptThread, nullptr);
            m_threadRunning = false;
        }
        ::close(fd);
        removeOwnFile();
    }
}

void MCPSocketListener::removeOwnFile()
{
    if (m_fileInode == 0)
        return;
    const QByteArray native = QFile::encodeName(m_path);
    struct stat current = {};
    // Inode numbers are unique only within one device, so both must match before the file is
    // removed.
    if (::lstat(native.constData(), &current) == 0 && current.st_dev == m_fileDevice && current.st_ino == m_fileInode)
        ::unlink(native.constData());
    m_fileInode = 0;
}

} // namespace Velmora::MCP
