#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <gtest/gtest.h>

using namespace Velmora::Support;

// OpenSSL frees its per-thread random generators when a thread stops; Qt's network thread can
// still be winding down at exit, which the leak checker reports at random. This program only
// runs TLS handshakes, so OpenSSL's own allocations are left out of the leak check here.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}

namespace {

QByteArray testData(const char *name)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The server side of TLS with the test certificate for 127.0.0.1 (self-signed: no authority vouches
// for it unless a test trusts it).
QSslConfiguration serverTls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(testData("untrusted-localhost.crt")));
    tls.setPrivateKey(QSslKey(testData("untrusted-localhost.key"), QSsl::Ec));
    EXPECT_FALSE(tls.privateKey().isNull());
    return tls;
}

} // namespace

// A server whose certificate no authority vouches for must fail the request; the client never
// ignores certificate errors.
TEST(HttpClientTls, UntrustedCertificateIsATransportFailure)
{
    QSslServer server;
    server.setSslConfiguration(serverTls());
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&handshakes] { ++handshakes; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    HttpClient client;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/secret").arg(server.serverPort()));
    try {
        syncWait(client.send(request));
        ADD_FAILURE() << "request to an untrusted server succeeded";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::transport);
    }
    EXPECT_EQ(handshakes, 1);
}

// Redirects from https may stay on https but never go down to http, where the request and its
// answer would travel in the clear: the client fails with a transport error and the plain server
// is never asked. The test trusts its own certificate for the length of the test.
TEST(HttpClientTls, ARedirectFromHttpsDownToHttpIsRefused)
{
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(QSslCertificate(testData("untrusted-localhost.crt")));
    QSslConfiguration::setDefaultConfiguration(trusting);

    FakeHttpServer plain;
    plain.route("GET", QStringLiteral("/landing"), FakeReply::text("in the clear"));
    QSslServer server;
    server.setSslConfiguration(serverTls());
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray secureOrigin = "https://127.0.0.1:" + QByteArray::number(server.serverPort());
    // /final answers; /up moves to /final on the same https origin; /down moves to the plain server.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &plain, secureOrigin] {
                const QByteArray request = socket->readAll();
                QByteArray answer;
                if (request.startsWith("GET /final "))
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                else if (request.startsWith("GET /up "))
                    answer = "HTTP/1.1 302 Found\r\nLocation: " + secureOrigin + "/final\r\nContent-Length: 0\r\n\r\n";
                else
                    answer = "HTTP/1.1 302 Found\r\nLocation: " + plain.url(QStringLiteral("/landing")).toEncoded()
                             + "\r\nContent-Length: 0\r\n\r\n";
                socket->write(answer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    HttpClient client;
    HttpRequest request;
    request.url = QUrl(QString::fromLatin1(secureOrigin + "/up"));
    const HttpResponse moved = syncWait(client.send(request));
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.body, QByteArray("ok"));

    request.url = QUrl(QString::fromLatin1(secureOrigin + "/down"));
    try {
        const HttpResponse response = syncWait(client.send(request));
        ADD_FAILURE() << "the redirect to http was followed or passed on (status " << response.status << ")";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::transport);
    }
    EXPECT_EQ(plain.requestCount("GET", QStringLiteral("/landing")), 0);
    QSslConfiguration::setDefaultConfiguration(original);
}
