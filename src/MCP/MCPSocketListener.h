#pragma once

#include "MCP/MCPSocketConnection.h"

#include <QString>

#include <functional>
#include <memory>
#include <pthread.h>
#include <sys/types.h>

namespace Velmora::MCP {

// The bridge's listening socket and its accept thread. The socket file is private to this user, a
// socket someone still answers on is never taken over, and only the file this listener bound is
// removed when it stops. Connections from another user are closed at once.
class MCPSocketListener final
{
public:
    using AcceptHandler = std::function<void(std::shared_ptr<MCPSocketConnection>)>;

    explicit MCPSocketListener(QString path);
    ~MCPSocketListener();
    MCPSocketListener(const MCPSocketListener &) = delete;
    MCPSocketListener &operator=(const MCPSocketListener &) = delete;

    QString path() const { return m_path; }
    // Binds, listens and starts the accept thread; `accepted` runs on that thread for each
    // connection. Throws MCPSocketError; a failed start leaves no descriptor and no file of ours.
    void start(AcceptHandler accepted);
    // Stops accepting, waits for the accept thread, closes the socket and removes our file.
    void stop();
    bool isListening() const;

    // Whose connections are served; this user unless a test says otherwise.
    void setPeerUid(uid_t uid) { m_peerUid = uid; }

private:
    struct Shared;
    static void acceptLoop(int listenFD, uid_t peerUid, const std::shared_ptr<Shared> &shared,
                           const AcceptHandler &accepted);
    void removeOwnFile();

    QString m_path;
    uid_t m_peerUid;
    std::shared_ptr<Shared> m_shared;
    pthread_t m_acceptThread{};
    bool m_threadRunning = false;
    // The bound file, so stop() leaves a file someone else put there alone.
    dev_t m_fileDevice = 0;
    ino_t m_fileInode = 0;
};

} // namespace Velmora::MCP
