#pragma once

#include "SearchAds/ASAValues.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace Velmora::SearchAds::Testing {

// Private keys made for a test. Every PEM made here is remembered as a secret (see SecretLogWatch).
enum class KeyForm { pkcs8, sec1 };
QString makePrivateKeyPem(KeyForm form = KeyForm::pkcs8, const char *curve = "P-256");
// A P-256 key in PKCS#8 protected by a passphrase.
QString makeEncryptedPrivateKeyPem();

// Checks the ES256 signature of a compact JWT against the public half of `pem`.
bool verifyJwtSignature(const QString &jwt, const QString &pem);
// The decoded header and claims of a compact JWT.
QJsonObject jwtPart(const QString &jwt, int index);

// Every log line of the test program is kept; when the program ends, none may contain a secret
// remembered here (private keys, client secrets, access tokens, Authorization headers).
void rememberSecret(const QString &secret);
// Remembers the client secrets and bearer tokens the fake server received.
void rememberSecretsOf(const Support::FakeHttpServer &server);

// Credentials with a fresh P-256 key.
ASACredentials testCredentials(qint64 orgId = 0);

// The body of an access-token answer; the token is remembered as a secret.
QByteArray tokenAnswer(const QString &token);

// An Apple Ads API and its identity provider on 127.0.0.1: the token endpoint answers "token-<n>"
// access tokens in turn (each remembered), everything else is scripted per test.
class FakeAppleAds
{
public:
    FakeAppleAds();
    ~FakeAppleAds();

    Support::FakeHttpServer server;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();

    AppleSearchAds::Endpoints endpoints() const;
    // A client talking to this server through `http`.
    AppleSearchAds client(Support::HttpClient &http) const;

    // The next token answers (replacing the default repeating one).
    void queueTokens(int count);
    int tokenRequests() const;
    QList<Support::RecordedRequest> apiRequests() const;
    // The accounts answer of "/v1/acls": one entry per (ad account id, organisation id).
    void routeAccounts(const QList<std::pair<qint64, qint64>> &accounts);
    void routeJson(const QByteArray &method, const QString &path, const QJsonObject &answer, int status = 200);
    // A query answer {"data": rows}.
    void routeRows(const QString &path, const QJsonArray &rows);

private:
    int m_tokensIssued = 0;
};

// A 307 to `to` (another server: another host for the client).
Support::FakeReply redirectTo(const QUrl &to);

QByteArray compactJson(const QJsonObject &object);
// {"result":{"rows":rows}}, the shape of report and popularity answers.
QByteArray resultRows(const QJsonArray &rows);
// A search-term report row.
QJsonObject searchTermRow(const QString &term, qint64 campaignId, qint64 impressions = 10, qint64 taps = 2,
                          qint64 installs = 1, const QString &spend = QStringLiteral("1.50"));
// A campaign row targeting the storefronts (none: every storefront).
QJsonObject campaignRow(qint64 id, const QStringList &countries, const QString &currency = QStringLiteral("USD"));
QJsonObject parsedBody(const Support::RecordedRequest &request);

} // namespace Velmora::SearchAds::Testing
