#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace Velmora::Support {

// One scripted answer of the fake server.
struct FakeReply
{
    struct Part
    {
        QByteArray data;
        std::chrono::milliseconds delayBefore{0};
        bool operator==(const Part &) const = default;
    };

    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Sent with Content-Length when `parts` is empty.
    QByteArray body;
    // Wait before anything is sent (for time-out tests).
    std::chrono::milliseconds delay{0};
    // When not empty: sent with "Transfer-Encoding: chunked", one chunk per part after its delay.
    QList<Part> parts;
    // Close the connection without answering (a transport failure for the client).
    bool hangUp = false;
    // Announce this Content-Length instead of the body's size (the connection then closes after
    // `body`); for checking that a client refuses a declared size before reading.
    std::optional<qint64> declaredLength;

    static FakeReply json(const QByteArray &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200);
    // Each line (a "\n" is appended) as its own chunk, `interval` apart; for server-sent events.
    static FakeReply streamedLines(const QList<QByteArray> &lines,
                                   std::chrono::milliseconds interval = std::chrono::milliseconds(0));

    bool operator==(const FakeReply &) const = default;
};

// What the fake server received.
struct RecordedRequest
{
    QByteArray method;
    QString pathAndQuery; // as sent, e.g. "/search?term=yoga&country=us"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString path() const;
    QUrlQuery query() const;
    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;

    bool operator==(const RecordedRequest &) const = default;
};

// An HTTP/1.1 server on 127.0.0.1 (free port) that answers from scripts. Replies are matched on
// method and path (the query is ignored for matching but recorded); each route keeps a FIFO of
// replies whose last one repeats. Unrouted requests get 404. Runs on the test's event loop.
class FakeHttpServer final : public QObject
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>" (no trailing slash).
    QUrl baseUrl() const;
    // baseUrl() with `pathAndQuery` appended.
    QUrl url(const QString &pathAndQuery) const;
    quint16 port() const;

    // Replaces the route's replies with this one.
    void route(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Appends a reply to the route's FIFO.
    void enqueue(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Answers every request of the route with what `responder` makes of it (a server that checks
    // what it is sent); takes precedence over scripted replies.
    void respond(const QByteArray &method, const QString &path,
                 std::function<FakeReply(const RecordedRequest &request)> responder);

    QList<RecordedRequest> requests() const { return m_requests; }
    // Requests received for that method and path (query ignored).
    int requestCount(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections a client opened and has not closed yet.
    int openConnections() const { return m_openConnections; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeReply &reply);
    void sendPart(QTcpSocket *socket, const QList<FakeReply::Part> &parts, int index);
    FakeReply takeReply(const RecordedRequest &request);

    QTcpServer *m_server;
    QHash<QString, std::deque<FakeReply>> m_routes;
    QHash<QString, std::function<FakeReply(const RecordedRequest &)>> m_responders;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_openConnections = 0;
};

} // namespace Velmora::Support
