#include "App/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Velmora::App {

namespace {

const QByteArray activateRequest = "activate\n";
const QByteArray activateReply = "ok\n";
constexpr qint64 maxRequestBytes = 64;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent) : QObject(parent), m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    unlock();
}

void SingleInstance::release()
{
    if (m_server) {
        // close() removes the socket file the server created.
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    unlock();
}

QString SingleInstance::defaultSocketPath()
{
    // The runtime folder belongs to the user alone (Qt creates a private one when none is set).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("velmora.sock"));
}

long long SingleInstance::peerUid(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

bool SingleInstance::handOver(const QString &path, int timeoutMs)
{
    return ask(path, timeoutMs) == Reply::confirmed;
}

SingleInstance::Reply SingleInstance::ask(const QString &path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return Reply::none;
    // A socket of another user at our path is not our program: ignore it.
    if (peerUid(socket.socketDescriptor()) != static_cast<long long>(getuid()))
        return Reply::none;
    // Still connected without an answer: a copy that is alive but busy.
    const auto silence = [&socket] {
        return socket.state() == QLocalSocket::ConnectedState ? Reply::unanswered : Reply::none;
    };
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return silence();
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return silence();
    }
    return socket.readLine(maxRequestBytes) == activateReply ? Reply::confirmed : Reply::none;
}

SingleInstance::Role SingleInstance::start(QString *error, int timeoutMs)
{
    // The running copy is busy (still starting, say) when it does not answer, and reads the request
    // once free. Taking its socket would start a second copy on the same data.
    if (ask(m_path, timeoutMs) != Reply::none)
        return Role::handedOver;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Another launch may be past its question too: whoever takes the lock is the running copy, and
    // the others keep asking it until it listens.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QString lockError;
        if (lock(&lockError))
            return listen(error) ? Role::primary : Role::failed;
        if (!lockError.isEmpty()) {
            // No lock can be had here at all (a read-only folder, say): go on as before, unguarded
            // against a launch at the same moment.
            if (error)
                *error = lockError;
            return Role::failed;
        }
        if (ask(m_path, timeoutMs) != Reply::none)
            return Role::handedOver;
        if (deadline.hasExpired()) {
            // The holder is alive (the lock goes with its process) but not answering yet: it is
            // the running copy, so this launch ends rather than start a second one.
            if (error)
                *error = QStringLiteral("another copy of Velmora is starting");
            return Role::handedOver;
        }
        QThread::msleep(20);
    }
}

bool SingleInstance::lock(QString *error)
{
    if (m_lockFd < 0) {
        m_lockFd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            *error = QStringLiteral("cannot open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    while (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            *error = QStringLiteral("cannot lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void SingleInstance::unlock()
{
    if (m_lockFd < 0)
        return;
    // Closing the file lets go of the lock; the file stays for the next copy.
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool SingleInstance::listen(QString *error)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
        // This process holds the lock, so no running copy owns the socket file: it is left over
        // from a copy that died.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
    }
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(socket->socketDescriptor()) != static_cast<long long>(getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxRequestBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maxRequestBytes);
            if (line == activateRequest) {
                socket->write(activateReply);
                socket->flush();
                emit activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace Velmora::App
