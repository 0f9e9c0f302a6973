#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace Velmora::App {

// One running program per user: a second launch asks the first, over a local socket in the
// user's runtime folder, to show its window, and then ends. Only the same user is answered. The
// running copy holds a lock on a file beside the socket for as long as it runs, so launches at the
// same moment agree on one of them, and a socket is only ever replaced by the holder of the lock.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        primary,    // this process listens and goes on
        handedOver, // a running copy has the request (maybe still unread); this process should end
        failed      // neither: the process goes on without the guard
    };

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;
    // "velmora.sock" in the user's runtime folder.
    static QString defaultSocketPath();

    // Hands over to a running copy if there is one, else takes the lock and starts listening.
    // Blocks briefly (at most about `timeoutMs` per step of the hand-over, and as long again while a
    // copy starting at the same moment holds the lock without listening yet).
    Role start(QString *error = nullptr, int timeoutMs = 2000);
    QString socketPath() const { return m_path; }
    // Stops listening, removes the socket and lets go of the lock, so a program started now becomes
    // the running copy.
    void release();
    // The lock file beside the socket.
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }

    // Asks the copy listening at `path` to show itself; true when it confirmed.
    static bool handOver(const QString &path, int timeoutMs = 2000);
    // The user id of the process at the other end of a connected local socket, or -1.
    static long long peerUid(qintptr socketDescriptor);

signals:
    // Another launch of the program asked this one to show its window.
    void activationRequested();

private:
    enum class Reply {
        confirmed,  // a running copy took the request
        none,       // nobody of ours listens at the path
        unanswered  // a running copy holds the path but has not answered yet
    };
    static Reply ask(const QString &path, int timeoutMs);
    bool lock(QString *error);
    void unlock();
    bool listen(QString *error);
    void accept();

    QString m_path;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace Velmora::App
