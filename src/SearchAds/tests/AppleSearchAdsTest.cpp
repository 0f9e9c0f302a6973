#include "AppleAdsTesting.h"

#include "Model/UserDefaults.h"
#include "SearchAds/ASAError.h"
#include "SearchAds/ASARedaction.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;

namespace {

class AppleSearchAdsTest : public ::testing::Test
{
protected:
    template<class T>
    ASAError failureOf(QCoro::Task<T> task)
    {
        try {
            syncWait(std::move(task));
        } catch (const ASAError &error) {
            return error;
        }
        ADD_FAILURE() << "no ASAError";
        return ASAError::decoding();
    }

    FakeAppleAds fake;
    Support::HttpClient http;
    AppleSearchAds client = fake.client(http);
    ASACredentials credentials = testCredentials(7);
};

} // namespace

TEST_F(AppleSearchAdsTest, ClientSecretIsAnES256TokenThatOpenSSLVerifiesForBothKeyForms)
{
    fake.clock->setNow(QDateTime::fromMSecsSinceEpoch(1767225600750, Qt::UTC)); // 2026-01-01 00:00:00.750
    for (const KeyForm form : {KeyForm::pkcs8, KeyForm::sec1}) {
        credentials.privateKeyPEM = makePrivateKeyPem(form);
        const QString secret = client.clientSecret(credentials);
        rememberSecret(secret);
        EXPECT_EQ(secret.count(u'.'), 2);
        EXPECT_FALSE(secret.contains(u'+') || secret.contains(u'/') || secret.contains(u'='));
        EXPECT_EQ(jwtPart(secret, 0), QJsonObject({{QStringLiteral("alg"), QStringLiteral("ES256")},
                                                   {QStringLiteral("kid"), QStringLiteral("key-1")}}));
        const QJsonObject claims = jwtPart(secret, 1);
        EXPECT_EQ(claims, QJsonObject({{QStringLiteral("sub"), QStringLiteral("SEARCHADS.client-1")},
                                       {QStringLiteral("aud"), fake.server.baseUrl().toString()},
                                       {QStringLiteral("iss"), QStringLiteral("SEARCHADS.team-1")},
                                       {QStringLiteral("iat"), 1767225600},
                                       {QStringLiteral("exp"), 1767225600 + 15552000}}));
        EXPECT_TRUE(verifyJwtSignature(secret, credentials.privateKeyPEM));
    }
}

TEST_F(AppleSearchAdsTest, ThousandSignaturesKeepRAndSPaddedToThirtyTwoBytes)
{
    // About one signature in 128 has an r or s with a leading zero byte; each must still verify.
    int verified = 0;
    for (int i = 0; i < 1000; ++i) {
        fake.clock->advance(std::chrono::seconds(1));
        const QString secret = client.clientSecret(credentials);
        rememberSecret(secret);
        verified += verifyJwtSignature(secret, credentials.privateKeyPEM) ? 1 : 0;
    }
    EXPECT_EQ(verified, 1000);
}

TEST_F(AppleSearchAdsTest, UnreadableKeysFailAsInvalidKeyBeforeAnythingIsSent)
{
    const QString good = makePrivateKeyPem();
    const struct {
        const char *name;
        QString pem;
    } cases[] = {
        {"empty", QString()},
        {"truncated", good.left(good.size() / 2)},
        {"P-384", makePrivateKeyPem(KeyForm::pkcs8, "P-384")},
        {"passphrase", makeEncryptedPrivateKeyPem()},
        {"not a key", QStringLiteral("-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        credentials.privateKeyPEM = c.pem;
        EXPECT_THROW(client.clientSecret(credentials), ASAError);
        EXPECT_EQ(failureOf(client.accessToken(credentials)), ASAError::invalidKey());
        EXPECT_EQ(failureOf(client.postQuery(credentials, 1, QStringLiteral("campaigns/query"), {})),
                  ASAError::invalidKey());
    }
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

TEST_F(AppleSearchAdsTest, TokenRequestIsAFormOfFourFieldsInOrder)
{
    credentials.clientId = QStringLiteral("SEARCHADS.a b&c=d+e");
    fake.queueTokens(1);
    EXPECT_EQ(syncWait(client.accessToken(credentials)), QStringLiteral("access-token-1"));

    ASSERT_EQ(fake.server.requests().size(), 1);
    const Support::RecordedRequest request = fake.server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.pathAndQuery, QStringLiteral("/auth/oauth2/token"));
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    const QList<QByteArray> fields = request.body.split('&');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "grant_type=client_credentials");
    EXPECT_EQ(fields[1], "client_id=SEARCHADS.a%20b%26c%3Dd%2Be");
    ASSERT_TRUE(fields[2].startsWith("client_secret="));
    const QString secret = QString::fromLatin1(fields[2].mid(14));
    EXPECT_TRUE(verifyJwtSignature(secret, credentials.privateKeyPEM));
    EXPECT_EQ(jwtPart(secret, 1).value(QStringLiteral("sub")).toString(), credentials.clientId);
    EXPECT_EQ(fields[3], "scope=searchadsorg");
}

TEST_F(AppleSearchAdsTest, RefusedOrEmptyTokenAnswersAreAuthorisationFailures)
{
    const QByteArray refusal = R"({"error":"invalid_client","error_description":"The client is unknown."})";
    const struct {
        FakeReply reply;
        QString message;
    } cases[] = {
        {FakeReply::json(refusal, 401), QString::fromUtf8(refusal)},
        {FakeReply::json(R"({"token_type":"Bearer"})"), QStringLiteral("no access token in response")},
        {FakeReply::json(R"({"access_token":42})"), QStringLiteral("no access token in response")},
        {FakeReply::text("not json"), QStringLiteral("no access token in response")},
        {FakeReply::text("\xff\xfe", 500), QStringLiteral("unknown")},
    };
    for (const auto &c : cases) {
        fake.server.route("POST", QStringLiteral("/auth/oauth2/token"), c.reply);
        EXPECT_EQ(failureOf(client.accessToken(credentials)), ASAError::auth(c.message));
    }
}

TEST_F(AppleSearchAdsTest, QueryCarriesTokenAccountAndCompactBodyAndReadsResultThenData)
{
    fake.queueTokens(1);
    const QJsonArray rows{QJsonObject{{QStringLiteral("id"), 1}}};
    const QJsonArray other{QJsonObject{{QStringLiteral("id"), 2}}};
    const QJsonObject body{{QStringLiteral("pagination"),
                            QJsonObject{{QStringLiteral("offset"), 0}, {QStringLiteral("pageSize"), 1000}}}};
    const struct {
        QByteArray answer;
        QJsonArray expected;
    } cases[] = {
        {compactJson({{QStringLiteral("result"), rows}, {QStringLiteral("data"), other}}), rows},
        {compactJson({{QStringLiteral("result"), QJsonArray{1, 2}}, {QStringLiteral("data"), other}}), other},
        {compactJson({{QStringLiteral("data"), other}}), other},
        {compactJson({{QStringLiteral("result"), QJsonObject{}}}), {}},
        {"", {}},
        {"[1,2]", {}},
    };
    for (const auto &c : cases) {
        fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), FakeReply::json(c.answer));
        const QList<QJsonObject> got =
            syncWait(client.postQuery(credentials, 123, QStringLiteral("campaigns/query"), body));
        QJsonArray gotArray;
        for (const QJsonObject &row : got)
            gotArray.append(row);
        EXPECT_EQ(gotArray, c.expected) << c.answer.toStdString();
    }

    const Support::RecordedRequest request = fake.apiRequests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.pathAndQuery, QStringLiteral("/v1/campaigns/query"));
    EXPECT_EQ(request.header("Authorization"), "Bearer access-token-1");
    EXPECT_EQ(request.header("X-AP-Context"), "adAccountId=123");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"pagination":{"offset":0,"pageSize":1000}})");
}

TEST_F(AppleSearchAdsTest, RefusalsAreNotRetriedAndEveryCallTakesANewToken)
{
    fake.queueTokens(5);
    const QByteArray errors =
        R"({"error":{"errors":[{"messageCode":"UNAUTHORIZED","message":"Invalid token","field":""}]}})";
    const int statuses[] = {401, 429, 500, 503};
    for (const int status : statuses) {
        fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), FakeReply::json(errors, status));
        EXPECT_EQ(failureOf(client.postQuery(credentials, 1, QStringLiteral("campaigns/query"), {})),
                  ASAError::http(status, QStringLiteral("Invalid token")));
    }
    fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), FakeReply::json("{}"));
    syncWait(client.postQuery(credentials, 1, QStringLiteral("campaigns/query"), {}));

    const QList<Support::RecordedRequest> api = fake.apiRequests();
    ASSERT_EQ(api.size(), 5) << "one request per call, none retried";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(api[i].header("Authorization"), QStringLiteral("Bearer access-token-%1").arg(i + 1).toUtf8());
    EXPECT_EQ(fake.tokenRequests(), 5);
}

TEST_F(AppleSearchAdsTest, ErrorMessageTable)
{
    const QString fiveHundred = QString(500, u'x');
    const struct {
        QByteArray body;
        QString text;
    } cases[] = {
        {R"({"error":{"errors":[{"field":"bid","message":"Too low"},{"field":"","message":"Try again"},{"field":"x"}]}})",
         QStringLiteral("bid: Too low\nTry again")},
        {R"({"error":{"errors":[]}})", QString()},
        {R"({"error":{"errors":[1]}})", QStringLiteral(R"({"error":{"errors":[1]}})")},
        {R"({"error":"plain"})", QStringLiteral(R"({"error":"plain"})")},
        {fiveHundred.toUtf8(), QString(200, u'x')},
        {QStringLiteral("é").repeated(300).toUtf8(), QStringLiteral("é").repeated(200)},
        {"\xff\xfe\xfd", QStringLiteral("Unknown error")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppleSearchAds::errorMessage(c.body), c.text) << c.body.left(80).toStdString();
}

TEST_F(AppleSearchAdsTest, SendAddsTheAccountToANewCampaignAndSendsNoBodyWithADelete)
{
    fake.server.route("POST", QStringLiteral("/v1/campaigns"), FakeReply::json(R"({"data":{"id":9}})"));
    fake.server.route("DELETE", QStringLiteral("/v1/keywords/77"), FakeReply::json("{}"));
    fake.server.route("PUT", QStringLiteral("/v1/adgroups/5"), FakeReply::json("{}"));

    ASAChange create = *ASAChange::createCampaign(QStringLiteral("Brand"), 10, QStringLiteral("Calm"),
                                                  {QStringLiteral("us")}, 20, QStringLiteral("USD"))
                            .change;
    create.request.body.insert(QStringLiteral("adAccountId"), 1);
    EXPECT_EQ(syncWait(client.send(create, credentials, 555)), QByteArray(R"({"data":{"id":9}})"));

    ASAChange remove = ASAChange::deleteKeyword(ASAKeyword{77, 5, QStringLiteral("yoga"), QStringLiteral("EXACT"), QString(), 0, QStringLiteral("USD")});
    remove.request.body.insert(QStringLiteral("ignored"), true);
    syncWait(client.send(remove, credentials, 555));

    ASAAdGroup group{5, 1, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.0, QStringLiteral("USD")};
    syncWait(client.send(*ASAChange::updateAdGroup(group, 1.5, std::nullopt).change, credentials, 555));

    const QList<Support::RecordedRequest> api = fake.apiRequests();
    ASSERT_EQ(api.size(), 3);
    QJsonObject expected = create.request.body;
    expected.insert(QStringLiteral("adAccountId"), 555);
    EXPECT_EQ(parsedBody(api[0]), expected);
    EXPECT_EQ(api[0].header("X-AP-Context"), "adAccountId=555");
    EXPECT_EQ(api[1].method, "DELETE");
    EXPECT_TRUE(api[1].body.isEmpty());
    EXPECT_EQ(api[2].method, "PUT");
    EXPECT_EQ(api[2].body, R"({"bidStrategy":{"bid":{"amount":"1.50","currency":"USD"}}})");
}

TEST_F(AppleSearchAdsTest, AnswersEchoingASecretShowRedactedInstead)
{
    fake.queueTokens(3);
    // The token sits where a 200-character cut would split it.
    const QByteArray padded = QByteArray(190, '.') + " Bearer access-token-1 rejected";
    fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), FakeReply::text(padded, 401));
    const ASAError cut = failureOf(client.postQuery(credentials, 1, QStringLiteral("campaigns/query"), {}));
    // Hidden before the cut: no leading piece of the token survives it.
    EXPECT_EQ(cut.body(), QString(190, u'.') + QStringLiteral(" Bearer [r"));

    const QByteArray echo = R"({"error":{"errors":[{"field":"Authorization","message":"Bearer access-token-2 expired"}]}})";
    fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), FakeReply::json(echo, 401));
    EXPECT_EQ(failureOf(client.postQuery(credentials, 1, QStringLiteral("campaigns/query"), {})).body(),
              QStringLiteral("Authorization: Bearer [redacted] expired"));

    // An identity provider that repeats the key it was never sent.
    const QString keyLine = credentials.privateKeyPEM.split(u'\n').at(1);
    fake.server.route("POST", QStringLiteral("/auth/oauth2/token"),
                      FakeReply::text("unexpected key " + keyLine.toUtf8(), 400));
    EXPECT_EQ(failureOf(client.accessToken(credentials)).message(), QStringLiteral("unexpected key [redacted]"));

    // One that repeats the whole form back, the client secret with it.
    fake.server.respond("POST", QStringLiteral("/auth/oauth2/token"), [](const Support::RecordedRequest &request) {
        return FakeReply::text("bad request: " + request.body, 400);
    });
    const QString echoed = failureOf(client.accessToken(credentials)).message();
    EXPECT_TRUE(echoed.startsWith(QStringLiteral("bad request: grant_type=client_credentials&client_id=SEARCHADS.client-1&")));
    EXPECT_TRUE(echoed.endsWith(QStringLiteral("&client_secret=[redacted]&scope=searchadsorg"))) << echoed.toStdString();
}

TEST_F(AppleSearchAdsTest, TheTokenRequestFollowsNoRedirectToAnotherHost)
{
    // Followed, the form with the client secret in it would go to whoever the answer names.
    Support::FakeHttpServer elsewhere;
    elsewhere.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(tokenAnswer(QStringLiteral("access-token-elsewhere"))));
    fake.server.route("POST", QStringLiteral("/auth/oauth2/token"),
                      redirectTo(elsewhere.url(QStringLiteral("/auth/oauth2/token"))));
    EXPECT_ANY_THROW(syncWait(client.accessToken(credentials)));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(fake.tokenRequests(), 1);
}

TEST(ASARedaction, HidesEverySecretAlsoWhenJsonEscapesItsSlashes)
{
    ASARedaction redaction;
    redaction.add(QStringLiteral("abc/def.ghi-jkl")).add(QStringLiteral("short")).addPem(
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEG\nCCqGSM49AwEHBG0wawIBAQQg\n-----END PRIVATE KEY-----\n"));
    EXPECT_EQ(redaction.apply(QStringLiteral("a abc/def.ghi-jkl b abc\\/def.ghi-jkl c")),
              QStringLiteral("a [redacted] b [redacted] c"));
    EXPECT_EQ(redaction.apply(QStringLiteral("short key")), QStringLiteral("short key")) << "too short to be a secret";
    EXPECT_EQ(redaction.apply(QStringLiteral("k=CCqGSM49AwEHBG0wawIBAQQg")), QStringLiteral("k=[redacted]"));
    EXPECT_EQ(redaction.apply(QByteArray("\xff abc/def.ghi-jkl")), QByteArray("\xff abc/def.ghi-jkl"))
        << "bytes that are not text are left alone";
}

TEST(AppleSearchAdsEndpoints, SettingThenEnvironmentThenApplesHostsAndPlainHttpOnlyToThisMachine)
{
    QTemporaryDir dir;
    const auto defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
    qunsetenv(AppleSearchAds::apiEnvironmentName);
    qunsetenv(AppleSearchAds::authEnvironmentName);
    EXPECT_EQ(AppleSearchAds::configuredEndpoints(*defaults),
              (AppleSearchAds::Endpoints{QUrl(QStringLiteral("https://api.ads.apple.com")),
                                         QUrl(QStringLiteral("https://appleid.apple.com"))}));

    qputenv(AppleSearchAds::apiEnvironmentName, "http://127.0.0.1:8080");
    qputenv(AppleSearchAds::authEnvironmentName, "http://auth.example.com");
    defaults->setValue(AppleSearchAds::authBaseKey, QStringLiteral("https://auth.example.com/base"));
    EXPECT_EQ(AppleSearchAds::configuredEndpoints(*defaults),
              (AppleSearchAds::Endpoints{QUrl(QStringLiteral("http://127.0.0.1:8080")),
                                         QUrl(QStringLiteral("https://auth.example.com/base"))}));

    defaults->setValue(AppleSearchAds::apiBaseKey, QStringLiteral("http://ads.example.com"));
    defaults->setValue(AppleSearchAds::authBaseKey, QStringLiteral("ftp://auth.example.com"));
    EXPECT_EQ(AppleSearchAds::configuredEndpoints(*defaults),
              (AppleSearchAds::Endpoints{QUrl(QStringLiteral("http://127.0.0.1:8080")),
                                         QUrl(QStringLiteral("https://appleid.apple.com"))}))
        << "a key never travels in plain http to another machine";
    qunsetenv(AppleSearchAds::apiEnvironmentName);
    qunsetenv(AppleSearchAds::authEnvironmentName);
}
