#include "Model/Keychain.h"
#include "Services/CacheAuthenticator.h"
#include "Services/CacheClient.h"
#include "Services/CacheServiceError.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

using namespace Velmora;
using Services::CacheClient;
using Support::FakeReply;
using Support::RecordedRequest;
using Support::syncWait;

namespace {

const QString rankingsPath = QStringLiteral("/api/cache/rankings");

// ECDSA-SHA256 check of a DER signature against a DER SubjectPublicKeyInfo.
bool verifies(const QByteArray &publicKeyDer, const QByteArray &message, const QByteArray &signature)
{
    const auto *data = reinterpret_cast<const unsigned char *>(publicKeyDer.constData());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &data, long(publicKeyDer.size())),
                                                            EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

Model::AppStoreApp app(qint64 id)
{
    Model::AppStoreApp record;
    record.trackId = id;
    record.trackName = QStringLiteral("App %1").arg(id);
    record.sellerName = QStringLiteral("Seller %1").arg(id);
    record.bundleId = QStringLiteral("com.example.app%1").arg(id);
    record.price = 0.99;
    record.userRatingCount = id * 10;
    record.artworkUrl100 = QStringLiteral("https://is1.example.com/%1/100.png").arg(id);
    record.artworkUrl512 = QStringLiteral("https://is1.example.com/%1/512.png").arg(id);
    return record;
}

class CacheClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Model::Keychain::setStore(secrets);
        server.route("POST", QStringLiteral("/api/device/register"),
                     FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        server.route("POST", rankingsPath, FakeReply::json("{}"));
    }
    void TearDown() override { Model::Keychain::setStore(nullptr); }

    std::unique_ptr<CacheClient> client(QString developerToken = {})
    {
        return std::make_unique<CacheClient>(CacheClient::Configuration{server.baseUrl(), developerToken, true}, http, clock);
    }

    QList<RecordedRequest> serviceRequests() const
    {
        QList<RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path().startsWith(QStringLiteral("/api/cache/")))
                found.append(request);
        }
        return found;
    }

    QJsonObject lastRankingBody() const
    {
        const auto requests = serviceRequests();
        return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
    }

    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
};

TEST_F(CacheClientTest, BaseUrlMustBeHttpsUnlessTheTestHookAllowsLoopback)
{
    const struct {
        const char *url;
        bool usable;
        bool usableWithHook;
    } cases[] = {
        {"https://cache.example.com", true, true},
        {"https://cache.example.com/v1/", true, true},
        {"http://cache.example.com", false, false},
        {"http://127.0.0.1:8080", false, true},
        {"http://localhost:8080", false, false},
        {"https://user:secret@cache.example.com", false, false},
        {"https://cache.example.com/?next=1", false, false},
        {"ftp://cache.example.com", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CacheClient::isUsableBaseUrl(QUrl(QString::fromLatin1(c.url)), false), c.usable);
        EXPECT_EQ(CacheClient::isUsableBaseUrl(QUrl(QString::fromLatin1(c.url)), true), c.usableWithHook);
    }
}

TEST_F(CacheClientTest, ConfigurationFromTheEnvironmentTakesOnlyHttpsAndHeaderSafeTokens)
{
    Services::LocalEnvironment::setFilePathForTesting(QStringLiteral("/nonexistent/velmora/.env"));
    const struct {
        const char *url;
        const char *token;
        QUrl expectedUrl;
        QString expectedToken;
    } cases[] = {
        {"https://cache.example.com/", "dev-token", QUrl(QStringLiteral("https://cache.example.com/")), QStringLiteral("dev-token")},
        {"http://cache.example.com", " dev-token ", QUrl(), QStringLiteral("dev-token")},
        {"http://127.0.0.1:9000", "two words", QUrl(), QString()},
        {"", "", QUrl(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        qputenv("VELMORA_CACHE_URL", c.url);
        qputenv("VELMORA_CACHE_TOKEN", c.token);
        const auto configuration = CacheClient::configurationFromEnvironment();
        EXPECT_EQ(configuration.baseUrl, c.expectedUrl);
        EXPECT_EQ(configuration.developerToken, c.expectedToken);
        EXPECT_FALSE(configuration.allowLoopbackHttpForTesting);
    }
    qunsetenv("VELMORA_CACHE_URL");
    qunsetenv("VELMORA_CACHE_TOKEN");
    Services::LocalEnvironment::setFilePathForTesting(QString());
}

TEST_F(CacheClientTest, NothingIsRequestedWhileTheServiceIsNotConfigured)
{
    const CacheClient::Configuration configurations[] = {
        {QUrl(), QStringLiteral("dev-token"), true},
        {server.baseUrl(), QStringLiteral("dev-token"), false}, // plain http without the test hook
    };
    for (const auto &configuration : configurations) {
        CacheClient off(configuration, http, clock);
        EXPECT_FALSE(off.isConfigured());
        EXPECT_FALSE(off.isAvailable());
        EXPECT_FALSE(syncWait(off.fetchChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), 0)));
        EXPECT_FALSE(syncWait(off.fetchAppFacts(42, QStringLiteral("us"))));
        EXPECT_FALSE(syncWait(off.fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))));
        EXPECT_FALSE(syncWait(off.fetchCategories(QStringLiteral("us"), 6014)));
        EXPECT_FALSE(syncWait(off.fetchReviewRates()));
        syncWait(off.contributeSearchRanking(QStringLiteral("yoga"), QStringLiteral("us"), {app(1)}, {{1, 1}}, {}));
        syncWait(off.contributeRanking(QStringLiteral("pilates"), QStringLiteral("us"), 1, {{1, 1}}, 30, 40, 50, 1, {}, {app(1)}));
        EXPECT_THROW(syncWait(off.signedPost("POST", QStringLiteral("/api/cache/apps"), QJsonObject())),
                     Services::CacheServiceError);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(secrets->count(), 0); // no device key made either
}

TEST_F(CacheClientTest, StorefrontCodesAreLowerCasedAndTermsTrimmedAndEncoded)
{
    server.route("GET", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}", 404));
    auto cache = client();
    syncWait(cache->fetchRanking(QStringLiteral("  C++ & Yoga/Ünï \n"), QStringLiteral("US")));
    syncWait(cache->fetchAppFacts(42, QStringLiteral("GB")));
    syncWait(cache->fetchChart(QStringLiteral("De"), QStringLiteral("topfreeapplications"), 0));
    syncWait(cache->fetchCategories(QStringLiteral("FR"), 6014));
    // Nothing to ask about: no request.
    syncWait(cache->fetchRanking(QStringLiteral(" \t "), QStringLiteral("us")));
    syncWait(cache->fetchAppFacts(0, QStringLiteral("us")));
    syncWait(cache->fetchAppFacts(-3, QStringLiteral("us")));
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us/../x")));

    QStringList targets;
    for (const auto &request : serviceRequests())
        targets.append(request.method + ' ' + request.pathAndQuery);
    EXPECT_EQ(targets, (QStringList{
                           QStringLiteral("GET /api/cache/rankings?kw=c%2B%2B%20%26%20yoga%2F%C3%BCn%C3%AF&cc=us"),
                           QStringLiteral("GET /api/cache/apps?id=42&cc=gb"),
                           QStringLiteral("GET /api/cache/charts?cc=de&feed=topfreeapplications&genre=0"),
                           QStringLiteral("GET /api/cache/categories?cc=fr&genre=6014"),
                       }));
}

TEST_F(CacheClientTest, SignatureHeadersVerifyWithTheDevicePublicKey)
{
    server.route("GET", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}", 404));
    server.route("POST", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"ok":true})"));
    auto cache = client();
    EXPECT_TRUE(cache->isConfigured());
    EXPECT_FALSE(cache->isAvailable()); // not registered yet
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    syncWait(cache->signedPost("POST", QStringLiteral("/api/cache/apps"),
                               QJsonObject{{QStringLiteral("appId"), 7}, {QStringLiteral("country"), QStringLiteral("us")}}));
    EXPECT_TRUE(cache->isAvailable());

    ASSERT_EQ(server.requestCount("POST", QStringLiteral("/api/device/register")), 1);
    RecordedRequest registration;
    for (const auto &request : server.requests()) {
        if (request.path() == QStringLiteral("/api/device/register"))
            registration = request;
    }
    const QByteArray publicKey = QByteArray::fromBase64(
        QJsonDocument::fromJson(registration.body).object().value(QStringLiteral("publicKey")).toString().toLatin1());
    ASSERT_FALSE(publicKey.isEmpty());

    const auto requests = serviceRequests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto &request : requests) {
        SCOPED_TRACE(request.pathAndQuery.toStdString());
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
        EXPECT_EQ(request.header("X-Device-Id"), QByteArray("device-1"));
        EXPECT_EQ(request.header("X-Device-Nonce"), QByteArray("nonce-1"));
        const QByteArray message = request.method + '\n' + request.pathAndQuery.toLatin1() + "\nnonce-1\n"
                                 + QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
        const QByteArray signature = QByteArray::fromBase64(request.header("X-Device-Signature"));
        EXPECT_TRUE(verifies(publicKey, message, signature));
        EXPECT_FALSE(verifies(publicKey, message + 'x', signature));
    }

    // The key and registration live in the keychain only, and a later start reuses them.
    EXPECT_TRUE(secrets->read(Model::Keychain::service, Services::CacheAuthenticator::keyAccount)
                    ->startsWith(QStringLiteral("-----BEGIN PRIVATE KEY-----")));
    EXPECT_EQ(secrets->read(Model::Keychain::service, Services::CacheAuthenticator::tokenAccount), QStringLiteral("token-1"));
    auto restarted = client();
    EXPECT_TRUE(restarted->isAvailable());
    syncWait(restarted->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/device/register")), 1);
    EXPECT_TRUE(verifies(publicKey,
                         "GET\n" + serviceRequests().last().pathAndQuery.toLatin1() + "\nnonce-1\n"
                             + QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex(),
                         QByteArray::fromBase64(serviceRequests().last().header("X-Device-Signature"))));
}

TEST_F(CacheClientTest, RequestsAtOnceRegisterTheDeviceOnce)
{
    server.route("GET", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}", 404));
    auto cache = client();
    auto first = cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"));
    auto second = cache->fetchRanking(QStringLiteral("pilates"), QStringLiteral("us"));
    syncWait(std::move(first));
    syncWait(std::move(second));
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/device/register")), 1);
    const auto requests = serviceRequests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto &request : requests)
        EXPECT_EQ(request.header("X-Device-Id"), QByteArray("device-1"));
}

TEST_F(CacheClientTest, ANonceIsReusedUntilItExpires)
{
    server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1","expiresIn":60})"));
    server.route("GET", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}", 404));
    auto cache = client();
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    clock->advance(std::chrono::seconds(50));
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/device/challenge")), 1);

    server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-2"})"));
    clock->advance(std::chrono::seconds(10)); // within the safety margin of the expiry
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))); // without an expiry: single use
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/device/challenge")), 3);
    EXPECT_EQ(serviceRequests().last().header("X-Device-Nonce"), QByteArray("nonce-2"));
}

TEST_F(CacheClientTest, SignedPostReportsAnAnswerOutside200AsAnError)
{
    server.route("POST", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"error":"refused"})", 403));
    auto cache = client();
    try {
        syncWait(cache->signedPost("POST", QStringLiteral("/api/cache/apps"), QJsonObject{{QStringLiteral("appId"), 1}}));
        ADD_FAILURE() << "no error";
    } catch (const Services::CacheServiceError &error) {
        EXPECT_EQ(error.kind, Services::CacheServiceError::Kind::http);
        EXPECT_EQ(error.status, 403);
    }
    server.route("POST", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"ok":true})"));
    EXPECT_EQ(syncWait(cache->signedPost("POST", QStringLiteral("/api/cache/apps"), QJsonObject())), QByteArray(R"({"ok":true})"));
}

TEST_F(CacheClientTest, DeveloperTokenReplacesTheRegisteredBearerToken)
{
    server.route("GET", QStringLiteral("/api/cache/review-rates"), FakeReply::json(R"({"rates":{"Games":40.5}})"));
    auto cache = client(QStringLiteral("dev-token"));
    EXPECT_TRUE(cache->isAvailable());
    EXPECT_EQ(syncWait(cache->fetchReviewRates()), (QHash<QString, double>{{QStringLiteral("Games"), 40.5}}));
    EXPECT_EQ(serviceRequests().last().header("Authorization"), QByteArray("Bearer dev-token"));
}

TEST_F(CacheClientTest, FailedRegistrationMakesNoServiceRequestAndWaitsBeforeRetrying)
{
    server.route("POST", QStringLiteral("/api/device/register"), FakeReply::json("{}", 503));
    auto cache = client();
    EXPECT_FALSE(syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))));
    EXPECT_FALSE(syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))));
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/api/device/register")), 1);
    EXPECT_TRUE(serviceRequests().isEmpty());

    server.route("POST", QStringLiteral("/api/device/register"),
                 FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
    server.route("GET", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}", 404));
    clock->advance(std::chrono::seconds(Services::CacheAuthenticator::registrationRetrySeconds));
    syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    EXPECT_EQ(serviceRequests().size(), 1);
}

TEST_F(CacheClientTest, UndecodableOrFailedRepliesGiveNone)
{
    const struct {
        const char *name;
        FakeReply reply;
    } cases[] = {
        {"not JSON", FakeReply::json("<html>")},
        {"wrong type", FakeReply::json(R"({"total":"3","apps":[]})")},
        {"array", FakeReply::json("[]")},
        {"empty envelope", FakeReply::json(R"({"data":null})")},
        {"server error", FakeReply::json(R"({"total":3,"apps":[]})", 500)},
        {"missing entry", FakeReply::json("{}", 404)},
    };
    auto cache = client();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", QStringLiteral("/api/cache/rankings"), c.reply);
        server.route("GET", QStringLiteral("/api/cache/apps"), c.reply);
        server.route("GET", QStringLiteral("/api/cache/charts"), c.reply);
        server.route("GET", QStringLiteral("/api/cache/review-rates"), c.reply);
        EXPECT_FALSE(syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))));
        EXPECT_FALSE(syncWait(cache->fetchChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), 0)));
        EXPECT_FALSE(syncWait(cache->fetchReviewRates()));
    }
    server.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"iapProbed":"yes"})"));
    EXPECT_FALSE(syncWait(cache->fetchAppFacts(42, QStringLiteral("us"))));
    server.route("GET", QStringLiteral("/api/cache/review-rates"), FakeReply::json(R"({"rates":[1,2]})"));
    EXPECT_FALSE(syncWait(cache->fetchReviewRates()));
}

TEST_F(CacheClientTest, PooledRepliesAreReadBareOrInAnEnvelopeAndCheckedBeforeUse)
{
    auto cache = client();
    server.route("GET", QStringLiteral("/api/cache/rankings"),
                 FakeReply::json(R"({"data":{"total":120,"apps":[{"id":5,"rank":1},{"id":9,"rank":2}],
                                 "demand":40,"difficulty":55,"popularity":61,"icons":["https://is1.example.com/a.png"]}})"));
    const auto ranking = syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us")));
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->total, 120);
    EXPECT_EQ(ranking->apps, (QList<Services::PooledRanking::RankedApp>{{5, 1}, {9, 2}}));
    EXPECT_EQ(ranking->demand, 40);
    EXPECT_FALSE(ranking->confidence);

    server.route("GET", QStringLiteral("/api/cache/rankings"),
                 FakeReply::json(R"({"total":120,"apps":[],"popularity":140})"));
    EXPECT_FALSE(syncWait(cache->fetchRanking(QStringLiteral("yoga"), QStringLiteral("us"))));

    server.route("GET", QStringLiteral("/api/cache/apps"),
                 FakeReply::json(R"({"subtitle":"Breathe","iap":{"hasIAP":true,"items":[{"name":"Pro","price":4.99}]},
                                 "velocity":3.5})"));
    const auto facts = syncWait(cache->fetchAppFacts(42, QStringLiteral("us")));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->subtitle, QStringLiteral("Breathe"));
    EXPECT_EQ(facts->iap->items, (QList<Services::PooledAppFacts::Item>{{QStringLiteral("Pro"), 4.99}}));
    server.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"velocity":-2})"));
    EXPECT_FALSE(syncWait(cache->fetchAppFacts(42, QStringLiteral("us"))));

    const QByteArray goodApp = R"({"trackId":5,"trackName":"Calm","artworkUrl100":"https://is1.example.com/5.png"})";
    server.route("GET", QStringLiteral("/api/cache/charts"), FakeReply::json("[" + goodApp + "]"));
    const auto chart = syncWait(cache->fetchChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), 6014));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->size(), 1);
    EXPECT_EQ(chart->first().trackName, QStringLiteral("Calm"));
    const QByteArray insecureApp = R"({"trackId":6,"trackName":"Bad","artworkUrl100":"http://evil.example.com/6.png"})";
    server.route("GET", QStringLiteral("/api/cache/charts"), FakeReply::json("[" + goodApp + "," + insecureApp + "]"));
    EXPECT_FALSE(syncWait(cache->fetchChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), 6014)));
    QByteArray tooMany = "[";
    for (int i = 1; i <= 201; ++i)
        tooMany += (i > 1 ? "," : "") + QByteArray(R"({"trackId":)") + QByteArray::number(i) + "}";
    server.route("GET", QStringLiteral("/api/cache/charts"), FakeReply::json(tooMany + "]"));
    EXPECT_FALSE(syncWait(cache->fetchChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), 6014)));

    server.route("GET", QStringLiteral("/api/cache/review-rates"), FakeReply::json(R"({"rates":{"Games":-1}})"));
    EXPECT_FALSE(syncWait(cache->fetchReviewRates()));

    // A category summary, enveloped; one without its figures, or out of range, counts as none.
    server.route("GET", QStringLiteral("/api/cache/categories"),
                 FakeReply::json(R"({"data":{"demand":61,"difficulty":48,"subscriptionShare":0.4,"appsSampled":70,)"
                                 R"("topIcons":["https://is1.mzstatic.com/a.png"],"appCount":100,"audience":null}})"));
    const auto summary = syncWait(cache->fetchCategories(QStringLiteral("us"), 6014));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->demand, 61);
    EXPECT_EQ(summary->audience, std::nullopt);
    EXPECT_TRUE(summary->isComplete());
    server.route("GET", QStringLiteral("/api/cache/categories"), FakeReply::json(R"({"data":{"genreId":6014,"apps":[]}})"));
    EXPECT_FALSE(syncWait(cache->fetchCategories(QStringLiteral("us"), 6014)));
    server.route("GET", QStringLiteral("/api/cache/categories"),
                 FakeReply::json(R"({"demand":61,"difficulty":48,"subscriptionShare":0.4,"appsSampled":70,)"
                                 R"("topIcons":["http://is1.mzstatic.com/a.png"],"appCount":100})"));
    EXPECT_FALSE(syncWait(cache->fetchCategories(QStringLiteral("us"), 6014))) << "an icon that is not https";
}

TEST_F(CacheClientTest, ASearchRankingIsPublishedOncePerStorefrontAndTerm)
{
    auto cache = client();
    const QList<std::pair<const char *, const char *>> searches = {
        {"Yoga", "US"}, {" yoga ", "us"}, {"YOGA", "us"}, {"yoga\n", "Us"}};
    // All started before any finishes, like searches that complete together.
    std::vector<QCoro::Task<>> publications;
    for (const auto &[term, storefront] : searches)
        publications.push_back(cache->contributeSearchRanking(QString::fromUtf8(term), QString::fromUtf8(storefront),
                                                           {app(1)}, {{1, 1}}, {}));
    for (auto &publication : publications)
        syncWait(std::move(publication));
    // Nothing to publish: a blank term, or no results.
    syncWait(cache->contributeSearchRanking(QStringLiteral("  "), QStringLiteral("us"), {app(1)}, {{1, 1}}, {}));
    syncWait(cache->contributeSearchRanking(QStringLiteral("pilates"), QStringLiteral("us"), {}, {}, {}));

    EXPECT_EQ(server.requestCount("POST", rankingsPath), 1);
    EXPECT_EQ(cache->contributedThisSession(), QSet<QString>{QStringLiteral("us|yoga")});
    EXPECT_EQ(lastRankingBody().value(QStringLiteral("keyword")).toString(), QStringLiteral("yoga"));
    EXPECT_EQ(lastRankingBody().value(QStringLiteral("country")).toString(), QStringLiteral("us"));
}

TEST_F(CacheClientTest, SearchRankingBodyCutsIconsAndAppsMeta)
{
    const struct {
        int apps;
        int icons;
        int sentIcons; // -1: no "icons" field
        int metaRows;  // -1: no "appsMeta" field
    } cases[] = {
        {300, 7, 5, 250},
        {3, 3, 3, 3},
        {1, 0, -1, 1},
        {0, 0, -1, -1}, // results known only as ranks
    };
    auto cache = client();
    int term = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.apps);
        QList<Model::AppStoreApp> apps;
        CacheClient::Ranks ranks;
        QStringList icons;
        for (int i = 1; i <= c.apps; ++i)
            apps.append(app(i));
        for (int i = 1; i <= std::max(c.apps, 1); ++i)
            ranks.append({i, i});
        for (int i = 0; i < c.icons; ++i)
            icons.append(QStringLiteral("https://is1.example.com/icon%1.png").arg(i));
        syncWait(cache->contributeSearchRanking(QStringLiteral("term %1").arg(++term), QStringLiteral("us"), apps, ranks, icons));

        const QJsonObject body = lastRankingBody();
        const QJsonObject payload = body.value(QStringLiteral("payload")).toObject();
        EXPECT_EQ(payload.value(QStringLiteral("total")).toInt(), c.apps);
        EXPECT_EQ(payload.value(QStringLiteral("apps")).toArray().size(), ranks.size());
        EXPECT_EQ(payload.value(QStringLiteral("apps")).toArray().last().toObject(),
                  (QJsonObject{{QStringLiteral("id"), ranks.last().first}, {QStringLiteral("rank"), ranks.last().second}}));
        EXPECT_EQ(payload.contains(QStringLiteral("icons")) ? payload.value(QStringLiteral("icons")).toArray().size() : -1,
                  c.sentIcons);
        EXPECT_EQ(body.contains(QStringLiteral("appsMeta")) ? body.value(QStringLiteral("appsMeta")).toArray().size() : -1,
                  c.metaRows);
    }
}

TEST_F(CacheClientTest, RankingAppsMetaRow)
{
    Model::AppStoreApp record = app(7);
    EXPECT_EQ(CacheClient::rankingAppsMeta(record),
              (QJsonObject{{QStringLiteral("id"), 7},
                           {QStringLiteral("name"), QStringLiteral("App 7")},
                           {QStringLiteral("developer"), QStringLiteral("Seller 7")},
                           {QStringLiteral("price"), 0.99},
                           {QStringLiteral("ratingCount"), 70},
                           {QStringLiteral("bundleId"), QStringLiteral("com.example.app7")},
                           {QStringLiteral("artworkUrl"), QStringLiteral("https://is1.example.com/7/512.png")}}));
    record.artworkUrl512.reset();
    EXPECT_EQ(CacheClient::rankingAppsMeta(record).value(QStringLiteral("artworkUrl")).toString(),
              QStringLiteral("https://is1.example.com/7/100.png"));
}

TEST_F(CacheClientTest, ContributeRankingSendsItsFiguresEvenForATermAlreadyPublished)
{
    auto cache = client();
    syncWait(cache->contributeSearchRanking(QStringLiteral("yoga"), QStringLiteral("us"), {app(1)}, {{1, 1}}, {}));
    syncWait(cache->contributeRanking(QStringLiteral(" Yoga "), QStringLiteral("US"), 120, {{1, 3}}, 42, 55, 61, 2,
                                      {QStringLiteral("https://is1.example.com/a.png")}, {app(1)}));
    EXPECT_EQ(server.requestCount("POST", rankingsPath), 2);
    EXPECT_EQ(lastRankingBody().value(QStringLiteral("payload")).toObject(),
              (QJsonObject{{QStringLiteral("total"), 120},
                           {QStringLiteral("apps"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("rank"), 3}}}},
                           {QStringLiteral("demand"), 42},
                           {QStringLiteral("difficulty"), 55},
                           {QStringLiteral("popularity"), 61},
                           {QStringLiteral("confidence"), 2},
                           {QStringLiteral("icons"), QJsonArray{QStringLiteral("https://is1.example.com/a.png")}}}));

    // Demand measured from Apple Ads is not shared: the caller leaves demand and confidence out.
    syncWait(cache->contributeRanking(QStringLiteral("pilates"), QStringLiteral("us"), 10, {}, std::nullopt, 20, 30,
                                      std::nullopt, {}, {}));
    const QJsonObject payload = lastRankingBody().value(QStringLiteral("payload")).toObject();
    EXPECT_FALSE(payload.contains(QStringLiteral("demand")));
    EXPECT_FALSE(payload.contains(QStringLiteral("confidence")));
    EXPECT_EQ(cache->contributedThisSession(), (QSet<QString>{QStringLiteral("us|yoga"), QStringLiteral("us|pilates")}));
}

} // namespace
