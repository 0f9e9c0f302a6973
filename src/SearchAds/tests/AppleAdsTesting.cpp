/*
 * Gives the Apple Ads tests throwaway keys and credentials, a scripted local server, builders for
 * JSON answers and a check for JWT signatures. Beneath them runs a leak check for the whole test
 * program. Helpers that create a key or token, and the server's destructor, hand secrets to
 * rememberSecret(), while a message handler collects log lines. The two lists are compared once,
 * after the last test, so a secret may be remembered later than the line that carries it. Both
 * lists are guarded by watchMutex.
 */
#include "AppleAdsTesting.h"

#include "Support/HttpClient.h"

#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Velmora::SearchAds::Testing {

namespace {

QMutex watchMutex;
QStringList secretsSeen;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void keepLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The inner block releases the mutex before the message is passed on, so watchMutex is not
        // held while the previous handler runs.
        QMutexLocker lock(&watchMutex);
        logLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Watches the log of the whole test program.
class SecretLogWatch final : public ::testing::Environment
{
public:
    void SetUp() override { previousHandler = qInstallMessageHandler(keepLine); }
    void TearDown() override
    {
        // The old handler goes back first, so messages from here on no longer reach keepLine() and
        // the list under comparison stops growing.
        qInstallMessageHandler(previousHandler);
        QMutexLocker lock(&watchMutex);
        int leaks = 0;
        for (const QString &line : std::as_const(logLines)) {
            for (const QString &secret : std::as_const(secretsSeen)) {
                // Counts pairs of line and secret: one line holding two remembered secrets adds 2.
                // The match is a case-sensitive substring search, so a secret inside a longer
                // message is found too.
                if (line.contains(secret))
                    ++leaks;
            }
        }
        EXPECT_EQ(leaks, 0) << "a log line carried a secret";
    }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may delete it; the variable exists just to make the
// call happen.
[[maybe_unused]] ::testing::Environment *const watch = ::testing::AddGlobalTestEnvironment(new SecretLogWatch);

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

QString bioText(BIO *bio)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, which has no terminating zero, so the length is
    // required. The returned QString is a copy and outlives the BIO.
    const long length = BIO_get_mem_data(bio, &data);
    return QString::fromLatin1(data, int(length));
}

QString rememberedPem(const QString &pem)
{
    // The whole PEM catches a key logged in one piece; the single lines below catch a key that was
    // logged in part or with its line breaks changed.
    rememberSecret(pem.trimmed());
    for (const QString &line : pem.split(u'\n')) {
        // The BEGIN and END lines are the same for many keys and reveal nothing. Lines under 16
        // characters are skipped because a short tail could match harmless text; they stay covered
        // as part of the whole PEM.
        if (!line.startsWith(QLatin1String("-----")) && line.size() >= 16)
            rememberSecret(line);
    }
    return pem;
}

QByteArray fromBase64Url(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

void rememberSecret(const QString &secret)
{
    QMutexLocker lock(&watchMutex);
    // An empty string is contained in any line, so remembering one would fail the whole run. The
    // function locks watchMutex itself, and QMutex is not recursive, so a caller must not already
    // hold it.
    if (!secret.isEmpty() && !secretsSeen.contains(secret))
        secretsSeen.append(secret);
}

void rememberSecretsOf(const Support::FakeHttpServer &server)
{
    for (const Support::RecordedRequest &request : server.requests()) {
        if (request.path().endsWith(QLatin1String("/auth/oauth2/token"))) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            // Decoded fully, because a log would show the plain value and not its percent-encoded
            // form.
            rememberSecret(form.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded));
        }
        const QByteArray authorization = request.header("Authorization");
        if (!authorization.isEmpty())
            rememberSecret(QString::fromUtf8(authorization));
    }
}

// The null cipher and passphrase leave the key unencrypted in both forms. A curve other than P-256
// gives a key that does not fit ES256, for tests that need one.
QString makePrivateKeyPem(KeyForm form, const char *curve)
{
    Key key(EVP_EC_gen(curve), EVP_PKEY_free);
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (form == KeyForm::pkcs8)
        PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return rememberedPem(bioText(bio.get()));
}

QString makeEncryptedPrivateKeyPem()
{
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    char passphrase[] = "correct horse battery";
    // sizeof counts the terminating zero: the array has 22 bytes, the passphrase 21.
    PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), EVP_aes_256_cbc(), passphrase, int(sizeof passphrase - 1),
                                  nullptr, nullptr);
    return rememberedPem(bioText(bio.get()));
}

bool verifyJwtSignature(const QString &jwt, const QString &pem)
{
    const qsizetype lastDot = jwt.lastIndexOf(u'.');
    // A JWT signs the text "header.claims" exactly as it was sent, still base64url encoded, so the
    // input is cut from the token and not rebuilt from parsed JSON.
    const QByteArray signingInput = jwt.left(lastDot).toLatin1();
    const QByteArray raw = fromBase64Url(jwt.mid(lastDot + 1));
    // ES256 signatures are two 32-byte numbers, r then s. A signature left in DER form, typically
    // 70 to 72 bytes, is refused here, and the fixed reads at bytes 0 and 32 below rely on this
    // check.
    if (raw.size() != 64)
        return false;
    const QByteArray pemBytes = pem.toLatin1();
    // The BIO reads pemBytes in place without copying, so pemBytes must be declared before it and
    // stay unchanged.
    Bio bio(BIO_new_mem_buf(pemBytes.constData(), int(pemBytes.size())), BIO_free);
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key)
        return false;
    // Raw r‖s back to the DER form OpenSSL verifies.
    ECDSA_SIG *signature = ECDSA_SIG_new();
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    // The signature object takes over both numbers, so freeing it frees them as well.
    ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char *der = nullptr;
    // Given a null pointer, OpenSSL allocates the DER buffer itself, which is why it is released
    // with OPENSSL_free() below.
    const int derLength = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // OpenSSL returns 0 for a mismatch and may return a negative value for an error, so the result
    // is compared with 1 and not tested for non-zero.
    const bool valid = EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
                       && EVP_DigestVerify(context.get(), der, size_t(derLength),
                                           reinterpret_cast<const unsigned char *>(signingInput.constData()),
                                           size_t(signingInput.size()))
                              == 1;
    OPENSSL_free(der);
    return valid;
}

// Index 0 is the header and 1 the claims. An index out of range, or a part that is not a JSON
// object, gives an empty object.
QJsonObject jwtPart(const QString &jwt, int index)
{
    return QJsonDocument::fromJson(fromBase64Url(jwt.split(u'.').value(index))).object();
}

// Two calls share their ids but not their key, so a signature has to be checked against the PEM of
// the same credentials.
ASACredentials testCredentials(qint64 orgId)
{
    return ASACredentials{QStringLiteral("SEARCHADS.client-1"), QStringLiteral("SEARCHADS.team-1"),
                          QStringLiteral("key-1"), makePrivateKeyPem(), orgId};
}

QByteArray tokenAnswer(const QString &token)
{
    rememberSecret(token);
    return compactJson(QJsonObject{{QStringLiteral("access_token"), token},
                                   {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                   {QStringLiteral("expires_in"), 3600}});
}

FakeAppleAds::FakeAppleAds()
{
    server.route("POST", QStringLiteral("/auth/oauth2/token"),
                 Support::FakeReply::json(tokenAnswer(QStringLiteral("access-token-default"))));
}

// The body runs before the members are destroyed, so the server can still list its requests.
FakeAppleAds::~FakeAppleAds()
{
    rememberSecretsOf(server);
}

Support::FakeReply redirectTo(const QUrl &to)
{
    // 307 obliges a client that follows it to repeat the method and body, so a redirected POST
    // would carry its content to the new address.
    Support::FakeReply reply = Support::FakeReply::text("moved", 307);
    reply.headers.append({"Location", to.toEncoded()});
    return reply;
}

AppleSearchAds::Endpoints FakeAppleAds::endpoints() const
{
    // Both services share one address and are told apart by path: "/auth/oauth2/token" for tokens,
    // "/v1/" for the API.
    return AppleSearchAds::Endpoints{server.baseUrl(), server.baseUrl()};
}

AppleSearchAds FakeAppleAds::client(Support::HttpClient &http) const
{
    const AppleSearchAds::Endpoints fixed = endpoints();
    // The lambda holds a copy of the endpoints, so it does not refer back to this object.
    return AppleSearchAds([fixed] { return fixed; }, clock, http);
}

void FakeAppleAds::queueTokens(int count)
{
    for (int i = 0; i < count; ++i) {
        // Numbering continues across calls: queueTokens(2) and then queueTokens(1) issue
        // access-token-1, -2 and -3. A count of 0 leaves the routes as they are.
        const QString token = QStringLiteral("access-token-%1").arg(++m_tokensIssued);
        if (i == 0)
            server.route("POST", QStringLiteral("/auth/oauth2/token"), Support::FakeReply::json(tokenAnswer(token)));
        else
            server.enqueue("POST", QStringLiteral("/auth/oauth2/token"), Support::FakeReply::json(tokenAnswer(token)));
    }
}

int FakeAppleAds::tokenRequests() const
{
    return server.requestCount("POST", QStringLiteral("/auth/oauth2/token"));
}

QList<Support::RecordedRequest> FakeAppleAds::apiRequests() const
{
    QList<Support::RecordedRequest> requests;
    for (const Support::RecordedRequest &request : server.requests()) {
        if (request.path().startsWith(QLatin1String("/v1/")))
            requests.append(request);
    }
    return requests;
}

void FakeAppleAds::routeAccounts(const QList<std::pair<qint64, qint64>> &accounts)
{
    QJsonArray acls;
    for (const auto &[accountId, orgId] : accounts) {
        // Organisation 9 is the one paid in EUR, so a test can mix currencies: {101, 7} becomes
        // "Account 101" in USD, {102, 9} "Account 102" in EUR.
        acls.append(QJsonObject{
            {QStringLiteral("adAccount"),
             QJsonObject{{QStringLiteral("id"), accountId},
                         {QStringLiteral("name"), QStringLiteral("Account %1").arg(accountId)},
                         {QStringLiteral("orgId"), orgId},
                         {QStringLiteral("currency"), orgId == 9 ? QStringLiteral("EUR") : QStringLiteral("USD")}}},
            {QStringLiteral("roles"), QJsonArray{QStringLiteral("Admin")}}});
    }
    routeJson("GET", QStringLiteral("/v1/acls"),
              QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("acls"), acls}}}});
}

void FakeAppleAds::routeJson(const QByteArray &method, const QString &path, const QJsonObject &answer, int status)
{
    server.route(method, path, Support::FakeReply::json(compactJson(answer), status));
}

// Puts the rows directly under "data"; answers with "result" and "rows" come from resultRows() and
// are not interchangeable with these.
void FakeAppleAds::routeRows(const QString &path, const QJsonArray &rows)
{
    routeJson("POST", path, QJsonObject{{QStringLiteral("data"), rows}});
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray resultRows(const QJsonArray &rows)
{
    return compactJson({{QStringLiteral("result"), QJsonObject{{QStringLiteral("rows"), rows}}}});
}

QJsonObject searchTermRow(const QString &term, qint64 campaignId, qint64 impressions, qint64 taps, qint64 installs,
                          const QString &spend)
{
    return QJsonObject{
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("searchTermText"), term}, {QStringLiteral("campaignId"), campaignId}}},
        {QStringLiteral("totalMetrics"),
         QJsonObject{{QStringLiteral("impressions"), impressions},
                     {QStringLiteral("taps"), taps},
                     {QStringLiteral("totalInstalls"), installs},
                     {QStringLiteral("localSpend"),
                      QJsonObject{{QStringLiteral("amount"), spend}, {QStringLiteral("currency"), QStringLiteral("USD")}}}}}};
}

QJsonObject campaignRow(qint64 id, const QStringList &countries, const QString &currency)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), QStringLiteral("Campaign %1").arg(id)},
        {QStringLiteral("status"), QStringLiteral("ENABLED")},
        {QStringLiteral("countriesOrRegions"), QJsonArray::fromStringList(countries)},
        {QStringLiteral("dailyBudget"), QJsonObject{{QStringLiteral("amount"), QStringLiteral("50")},
                                                    {QStringLiteral("currency"), currency}}},
    };
}

QJsonObject parsedBody(const Support::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace Velmora::SearchAds::Testing
