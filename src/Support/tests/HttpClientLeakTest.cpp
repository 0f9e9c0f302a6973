/*
 * Times out plain requests and streams against a local server that never finishes its answers,
 * then checks that the client closed the connections and leaked no memory. The order matters:
 * connections are counted while client and server still exist, both are then destroyed, deferred
 * deletions are carried out, and only then does the leak check run.
 */
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VELMORA_LEAK_CHECK 1
#endif

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace {

// Answers every request with the start of a chunked body, one byte, then nothing more, and counts
// the connections the client still holds open.
class DrippingServer
{
public:
    DrippingServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_open;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --m_open;
                    // Deleted later because the socket is still emitting this signal.
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // One complete chunk of one byte, but no closing zero-length chunk, so the
                    // client must keep waiting for more.
                    socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n");
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/drip").arg(m_server.serverPort())); }
    int openConnections() const { return m_open; }

private:
    QTcpServer m_server;
    int m_open = 0;
};

HttpError::Kind failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        syncWait(std::move(task));
    } catch (const HttpError &error) {
        return error.kind;
    }
    // Reached when the request succeeds; the value differs from the expected timeout, so the check
    // fails.
    return HttpError::Kind::transport;
}

} // namespace

// Runs in a program of its own so that the leak check sees only what these exchanges left behind.
TEST(HttpClientTimeOuts, TimedOutExchangesAreAbandonedWholeAndLeaveNothingBehind)
{
    {
        DrippingServer server;
        HttpClient client;
        HttpRequest request;
        request.url = server.url();
        request.timeout = 150ms;
        HttpRequest idle = request;
        // The total limit is far beyond the idle limit, so only the 150 ms without data can end
        // this request.
        idle.timeout = 10s;
        idle.idleTimeout = 150ms;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(failureOf(client.send(request)), HttpError::Kind::timeout);
            EXPECT_EQ(failureOf(client.send(idle)), HttpError::Kind::timeout);
            try {
                // The time-out may strike while opening or while reading, so both are inside the
                // try.
                auto stream = syncWait(client.openStream(request));
                while (syncWait(stream->readSome())) {
                }
                ADD_FAILURE() << "the stream did not time out";
            } catch (const HttpError &error) {
                EXPECT_EQ(error.kind, HttpError::Kind::timeout);
            }
        }
        // The network layer drops each abandoned download instead of reading on for nobody.
        QDeadlineTimer deadline(5000);
        while (server.openConnections() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(server.openConnections(), 0);
    }
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        // processEvents() does not carry out deletions deferred outside an event loop, so they are
        // sent explicitly. Several rounds catch objects whose deletion defers others.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
#ifdef VELMORA_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}
