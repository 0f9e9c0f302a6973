#include "Support/HttpClient.h"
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

// A server whose certificate no authority vouches for must fail the request; the client never
// ignores certificate errors.
TEST(HttpClientTls, UntrustedCertificateIsATransportFailure)
{
    QFile certFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/untrusted-localhost.crt"));
    QFile keyFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/untrusted-localhost.key"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    ASSERT_FALSE(tls.privateKey().isNull());

    QSslServer server;
    server.setSslConfiguration(tls);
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
