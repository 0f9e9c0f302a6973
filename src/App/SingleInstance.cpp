#include "App/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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
}

void SingleInstance::release()
{
    if (!m_server)
        return;
    // close() removes the socket file the server created.
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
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
    switch (ask(m_path, timeoutMs)) {
    case Reply::confirmed:
        return Role::handedOver;
    case Reply::unanswered:
        // The running copy is busy (still starting, say) and reads the request once free. Taking
        // its socket would start a second copy on the same data.
        return Role::handedOver;
    case Reply::none:
        break;
    }
    if (listen(error))
        return Role::primary;
    return Role::failed;
}

bool SingleInstance::listen(QString *error)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
        // Nobody answered at this path a moment ago: the file is left over from a copy that died.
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
