/*
 * Serves scripted HTTP replies on the loopback interface and records the requests it gets. Each
 * connection carries one request: accept() registers the socket, readFrom() collects bytes until
 * headers and body are complete, takeReply() picks the reply and answer() writes it. A reply with
 * parts continues through sendPart(), one chunk at a time. All of it runs on Qt signals and
 * timers, so the event loop has to turn.
 */
#include "Support/testing/FakeHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace Velmora::Support {

namespace {

// The method is upper-cased, so "get" and "GET" share a route, while the path stays
// case-sensitive. Lookups use a path without its query, so a route registered with a "?" in it is
// not matched.
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

QString pathOf(const QString &pathAndQuery)
{
    const qsizetype mark = pathAndQuery.indexOf(QLatin1Char('?'));
    return mark < 0 ? pathAndQuery : pathAndQuery.left(mark);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Other codes still give a well-formed status line, for example "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

} // namespace

FakeReply FakeReply::json(const QByteArray &body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

FakeReply FakeReply::text(const QByteArray &body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    reply.body = body;
    return reply;
}

// Each line becomes a part of its own, and the interval passes before each of them, the first
// included. An empty line still sends "\n", which ends an event in the event-stream format.
FakeReply FakeReply::streamedLines(const QList<QByteArray> &lines, std::chrono::milliseconds interval)
{
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    for (const QByteArray &line : lines)
        reply.parts.append(Part{line + '\n', interval});
    return reply;
}

QString RecordedRequest::path() const
{
    return pathOf(pathAndQuery);
}

QUrlQuery RecordedRequest::query() const
{
    const qsizetype mark = pathAndQuery.indexOf(QLatin1Char('?'));
    return mark < 0 ? QUrlQuery() : QUrlQuery(pathAndQuery.mid(mark + 1));
}

// Returns the first match when a header is repeated, and an empty array when there is none.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, so several servers can run side by side; port()
    // reports the choice.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

FakeHttpServer::~FakeHttpServer()
{
    m_server->close();
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

// The text is appended as it is, so it should begin with "/": "items" would run into the port
// number.
QUrl FakeHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

// Discards whatever was queued for the route and leaves this one reply, which is then served again
// and again.
void FakeHttpServer::route(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    m_routes[routeKey(method, path)] = {reply};
}

// Queued replies are used in order and the last one stays. After enqueuing a 503 and then a 200,
// the first request gets 503 and the later ones 200.
void FakeHttpServer::enqueue(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    m_routes[routeKey(method, path)].push_back(reply);
}

// Queries are ignored in the comparison. A request counts once it has fully arrived, even if its
// reply is still delayed.
int FakeHttpServer::requestCount(const QByteArray &method, const QString &path) const
{
    int count = 0;
    for (const RecordedRequest &request : m_requests) {
        if (request.method.compare(method, Qt::CaseInsensitive) == 0 && request.path() == path)
            ++count;
    }
    return count;
}

void FakeHttpServer::respond(const QByteArray &method, const QString &path,
                             std::function<FakeReply(const RecordedRequest &request)> responder)
{
    m_responders.insert(routeKey(method, path), std::move(responder));
}

FakeReply FakeHttpServer::takeReply(const RecordedRequest &request)
{
    const QString key = routeKey(request.method, request.path());
    // A responder takes precedence over replies queued for the same key, and those stay untouched.
    if (const auto responder = m_responders.constFind(key); responder != m_responders.cend())
        return (*responder)(request);
    auto it = m_routes.find(key);
    if (it == m_routes.end() || it->empty())
        return FakeReply::text("no route\n", 404);
    FakeReply reply = it->front();
    // The last reply is kept so that the route goes on answering.
    if (it->size() > 1)
        it->pop_front();
    return reply;
}

void FakeHttpServer::accept()
{
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // An entry in m_pending marks a socket whose request is still incomplete; the value
        // gathers its bytes.
        m_pending.insert(socket, {});
        ++m_openConnections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            --m_openConnections;
            // Deletion is deferred because this runs inside a signal of the socket itself.
            socket->deleteLater();
        });
    }
}

// Runs for each batch of bytes, so a request may come in pieces. Until it is complete the headers
// are parsed again on each call and nothing is recorded.
void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return; // already answered on this connection; extra bytes are ignored
    QByteArray &buffer = *it;
    buffer.append(socket->readAll());
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // value() yields an empty item when a field is missing, so a malformed request line does not
    // index out of bounds. trimmed() drops the "\r" left by splitting at "\n".
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest request;
    request.method = requestLine.value(0);
    request.pathAndQuery = QString::fromUtf8(requestLine.value(1));
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the length of the blank-line separator. With headerEnd at 50 and a Content-Length
    // of 10, the buffer needs 64 bytes. Without that header the body counts as empty.
    if (buffer.size() - (headerEnd + 4) < contentLength)
        return; // body not complete yet
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Ends the reading phase for this socket. The buffer reference dies here, so the body has to
    // be copied out beforehand.
    m_pending.erase(it);
    m_requests.append(request);

    const FakeReply reply = takeReply(request);
    // The socket is the timer's context object, so a delayed answer is dropped if the socket is
    // deleted first.
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, socket, [this, socket, reply] { answer(socket, reply); });
    else
        answer(socket, reply);
}

void FakeHttpServer::answer(QTcpSocket *socket, const FakeReply &reply)
{
    // Drops the connection without sending a status line.
    if (reply.hangUp) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (reply.parts.isEmpty()) {
        // A declared length replaces the real one: declaring 10 for a 5-byte body makes the client
        // see the connection close too early.
        head += "Content-Length: " + QByteArray::number(reply.declaredLength.value_or(reply.body.size())) + "\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
        return;
    }
    // The parts are sent over time, so each chunk carries its own size instead of a total up
    // front.
    head += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    sendPart(socket, reply.parts, 0);
}

void FakeHttpServer::sendPart(QTcpSocket *socket, const QList<FakeReply::Part> &parts, int index)
{
    // Past the last part, a zero-sized chunk marks the end of the body.
    if (index >= parts.size()) {
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const FakeReply::Part &part = parts.at(index);
    // The list is captured by value because the caller's reply may be gone when a delayed part is
    // due. Chunk sizes are hexadecimal, so 16 bytes are announced as "10".
    auto send = [this, socket, parts, index] {
        const QByteArray &data = parts.at(index).data;
        // An empty chunk would end the body early; an empty part is only a pause.
        if (!data.isEmpty())
            socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        // Pushes the chunk towards the network now instead of leaving it in the socket's buffer
        // beside the next one.
        socket->flush();
        sendPart(socket, parts, index + 1);
    };
    if (part.delayBefore.count() > 0)
        QTimer::singleShot(part.delayBefore, socket, send);
    else
        send();
}

} // namespace Velmora::Support
