/*
 * Runs a small HTTP/1.1 server on the loopback interface that collects bytes per connection, cuts
 * complete requests out of them and passes method and target to the routes. Each open socket has a
 * buffer in m_pending; once that entry is gone, the connection is finished and later bytes are
 * ignored. listen() must succeed before requests can be answered, because it creates the routes.
 * Everything runs through Qt signals, so an event loop is needed.
 */
#include "FakeAppStoreServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace Velmora::Demo {

namespace {

// Requests here are a line and a few headers; anything larger is not one of ours.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

// Content-Length gives the size of the body even when the body is withheld, as HTTP expects for
// HEAD. Closing goes through disconnectFromHost(), which first lets the written bytes go out.
void send(QTcpSocket *socket, const FakeAppStoreReply &reply, bool withBody, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + (reply.contentType.isEmpty() ? QByteArray("text/plain") : reply.contentType) + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "Cache-Control: no-store\r\n\r\n";
    socket->write(head);
    if (withBody)
        socket->write(reply.body);
    if (!keepAlive)
        socket->disconnectFromHost();
}

} // namespace

FakeAppStoreServer::FakeAppStoreServer(QObject *parent)
    : QObject(parent),
      m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeAppStoreServer::accept);
}

FakeAppStoreServer::~FakeAppStoreServer() = default;

bool FakeAppStoreServer::listen(const Options &options, QString *error)
{
    if (!m_server->listen(QHostAddress::LocalHost, options.port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    // The routes need the real address for their links, and with port 0 the system picks the port
    // during listen(), so they can only be created afterwards.
    m_routes = std::make_unique<FakeAppStoreRoutes>(baseUrl(), options.movingRanks);
    return true;
}

quint16 FakeAppStoreServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeAppStoreServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeAppStoreServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeAppStoreServer::readFrom(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    // This refers to the entry in m_pending itself, so it must not be used after the entry is
    // removed; each removal below is followed by a return.
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // Several requests may arrive back to back on one connection.
    while (true) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > maxHeaderBytes) {
                send(socket, {431, "text/plain", "Request headers too large.\n"}, true, false);
                m_pending.remove(socket);
            }
            return;
        }
        // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off. The first line
        // must yield three parts, as in "GET /search?term=a HTTP/1.1".
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        qint64 contentLength = 0;
        bool keepAlive = true;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length")
                contentLength = value.toLongLong();
            else if (name == "connection" && value.toLower() == "close")
                keepAlive = false;
        }
        if (requestLine.size() != 3 || !requestLine[1].startsWith('/') || contentLength < 0) {
            send(socket, {400, "text/plain", "Malformed request.\n"}, true, false);
            m_pending.remove(socket);
            return;
        }
        // Checked before waiting for the body, so an oversized one is refused on its announced
        // length alone.
        if (contentLength > maxBodyBytes) {
            send(socket, {413, "text/plain", "Request body too large.\n"}, true, false);
            m_pending.remove(socket);
            return;
        }
        // With the blank line at offset 50 and a body of 10 bytes, the request is 50 + 4 + 10 = 64
        // bytes long. Until they are all there nothing is removed, and the headers are parsed
        // afresh on the next read.
        if (buffer.size() < headerEnd + 4 + contentLength)
            return; // the body is still on its way
        // Drops the request with its body, which no route looks at, and leaves the start of the
        // next one at the front.
        buffer.remove(0, headerEnd + 4 + contentLength);

        const QByteArray method = requestLine[0];
        const QString target = QString::fromLatin1(requestLine[1]);
        const FakeAppStoreReply reply = m_routes->answer(method, target);
        send(socket, reply, method != "HEAD", keepAlive);
        // Joined, not formatted: a path holds "%2C" and the like, which must reach the log as received.
        emit answered(QString::fromLatin1(method) + QLatin1Char(' ') + target + QLatin1Char(' ')
                      + QString::number(reply.status));
        if (!keepAlive) {
            m_pending.remove(socket);
            return;
        }
    }
}

} // namespace Velmora::Demo
