/*
 * Follows an app's subtitle from lookup to cache. loadSubtitle answers at once from the derived
 * cache; on a miss it returns nothing and fetches in the background, asking the shared cache
 * service first and the store's product page next. What comes back is kept for the next call, and
 * a non-empty subtitle read from a page is also posted to the service. Two fake servers count the
 * requests, and settle() has to run between a call and the checks on its effects.
 */
#include "RankingScanFixture.h"

#include "Model/Keychain.h"
#include "Research/RankingScanCache.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;
using Support::FakeReply;

namespace {

// Subtitles of the demo app: the cache file, the shared cache service (a fake on 127.0.0.1) and the
// invented store's product pages.
class RankingScanSubtitleTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        // By default the service knows no subtitle, so a lookup goes on to the product page. Tests
        // that need another answer route this path again.
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json("{}"));
        cacheServer.route("POST", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"ok":true})"));
        // Set before the base SetUp, so that whatever it builds already finds this cache client.
        sweepCache = &serviceCache;
        RankingScanFixture::SetUp();
        serveProductPage(demoId);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the fixture is taken down while the secret store is still in
        // place.
        RankingScanFixture::TearDown();
        Model::Keychain::setStore(nullptr);
    }

    std::optional<QJsonValue> cached(const QString &code = QStringLiteral("us")) const
    {
        // 604800 seconds are 7 × 86400, seven days. An older entry reads as no value, just like a
        // missing one.
        return store->derivedCache().freshValue(Services::DerivedCache::Section::subtitles, subtitleKey(demoId, code), 604800);
    }
    int pageRequests(const QString &code = QStringLiteral("us")) const
    {
        return server.requestCount("GET", QStringLiteral("/%1/app/id%2").arg(code).arg(demoId));
    }
    QList<QJsonObject> contributions() const
    {
        QList<QJsonObject> bodies;
        for (const Support::RecordedRequest &request : cacheServer.requests()) {
            // Lookups use the same path with GET, so the method has to be compared as well.
            if (request.method == "POST" && request.path() == QLatin1String("/api/cache/apps"))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    // Must stay declared before serviceCache, whose initializer reads this server's address;
    // members are initialized in the order of their declaration.
    Support::FakeHttpServer cacheServer;
    Services::CacheClient serviceCache{
        Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true}, http, clock};
};

} // namespace

TEST_F(RankingScanSubtitleTest, ACachedSubtitleServesForSevenDays)
{
    struct Case
    {
        qint64 ageDays;
        bool served;
    };
    // The limit is exclusive: an entry exactly seven days old is no longer served.
    for (const Case c : {Case{6, true}, Case{7, false}, Case{8, false}}) {
        // Past the hour a product page's answer serves, so a row that fetches reads the page.
        clock->advance(Services::AppStoreClient::pagesKeptFor.count());
        store->derivedCache().setEntry(Services::DerivedCache::Section::subtitles, subtitleKey(demoId, QStringLiteral("us")),
                                       Services::DerivedCache::Entry{clock->now().addDays(-c.ageDays), QJsonValue("Old subtitle")});
        // Drops the requests of earlier rows, so the page count below belongs to this row alone.
        server.clearRequests();
        const std::optional<QString> answer = scans->loadSubtitle(*app);
        settle();
        if (c.served) {
            EXPECT_EQ(answer, QStringLiteral("Old subtitle"));
            EXPECT_EQ(pageRequests(), 0);
        } else {
            EXPECT_FALSE(answer.has_value()) << c.ageDays << " days";
            EXPECT_EQ(pageRequests(), 1);
            EXPECT_EQ(cached(), QJsonValue(catalog().demoApp().subtitle)) << "fetched for the next call";
        }
    }
}

TEST_F(RankingScanSubtitleTest, APageSubtitleIsCachedAndContributedAndAPooledOneIsNot)
{
    // Both calls come before settle(), so neither can be answered by what the other one fetched.
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    settle();
    // Each call fetches (and contributes) on its own; the client reads the page once for both.
    EXPECT_EQ(pageRequests(), 1);
    EXPECT_EQ(scans->loadSubtitle(*app), catalog().demoApp().subtitle);
    // Two bodies for three calls: the third was answered from the derived cache and posted
    // nothing.
    const QList<QJsonObject> posted = contributions();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.first(), (QJsonObject{{"appId", demoId},
                                           {"country", "us"},
                                           {"facts", QJsonObject{{"subtitle", catalog().demoApp().subtitle}}}}));

    // Known to the shared cache: no page, no contribution.
    store->derivedCache().removeEntry(Services::DerivedCache::Section::subtitles, subtitleKey(demoId, QStringLiteral("us")));
    cacheServer.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"subtitle":"Pooled words"})"));
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    settle();
    EXPECT_EQ(cached(), QJsonValue("Pooled words"));
    // The recorded requests were not cleared, so an unchanged 1 here and 2 below mean that the
    // pooled answer added neither a page request nor a post.
    EXPECT_EQ(pageRequests(), 1);
    EXPECT_EQ(contributions().size(), 2);
}

TEST_F(RankingScanSubtitleTest, AnEmptyPageSubtitleIsCachedButNotContributed)
{
    server.respond("GET", QStringLiteral("/us/app/id%1").arg(demoId), [](const Support::RecordedRequest &) {
        return FakeReply::text(R"(<html><script>{"name":"Calm","subtitle":""}</script></html>)");
    });
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    settle();
    // An empty subtitle is stored as an empty string, which differs from having no entry, where
    // cached() returns nullopt.
    EXPECT_EQ(cached(), QJsonValue(QString()));
    EXPECT_TRUE(contributions().isEmpty());
}

TEST_F(RankingScanSubtitleTest, AnAppsOwnStorefrontNamesTheKeyTheFetchAndTheContribution)
{
    app->setCountryOverride(QStringLiteral("gb"));
    // The "us" page from SetUp stays served, so a fetch from the wrong storefront would succeed
    // and show up in the counts below.
    serveProductPage(demoId, QStringLiteral("gb"));
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    settle();
    EXPECT_EQ(pageRequests(QStringLiteral("gb")), 1);
    EXPECT_EQ(pageRequests(QStringLiteral("us")), 0);
    EXPECT_EQ(cached(QStringLiteral("gb")), QJsonValue(catalog().demoApp().subtitle));
    ASSERT_EQ(contributions().size(), 1);
    EXPECT_EQ(contributions().first().value("country"), QJsonValue("gb"));
}

TEST_F(RankingScanSubtitleTest, ATestAppAsksNothing)
{
    // An id of 0 makes a test app here, and its lookup reaches neither the service nor the store.
    Model::TrackedApp *testApp = addApp(0, 1);
    EXPECT_FALSE(scans->loadSubtitle(*testApp).has_value());
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(cacheServer.requests().isEmpty());
}

// A pooled-facts answer that comes after the store and its App Store client have gone (the
// application quitting) asks that client for no product page.
TEST_F(RankingScanSubtitleTest, AFactsAnswerAfterTheStoreAndItsClientHaveGoneAsksNoPage)
{
    FakeReply late = FakeReply::json("{}");
    // The delay keeps the answer on its way while the stores and the client are destroyed below.
    late.delay = std::chrono::milliseconds(300);
    cacheServer.route("GET", QStringLiteral("/api/cache/apps"), late);
    // A client of its own can be destroyed in mid-test; the fixture's client is needed again at
    // the end.
    auto client = separateAppStoreClient();
    sweepClient = client.get();
    makeStores();
    EXPECT_FALSE(scans->loadSubtitle(*app).has_value());
    // Goes on only once the request has reached the service; otherwise the teardown could come
    // before there is an answer to be late.
    ASSERT_TRUE(Support::waitUntil([&] { return cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps")) >= 1; }));

    // The client goes last, because the stores were built on it.
    scans.reset();
    suggestions.reset();
    store.reset();
    client.reset();
    // The test proves that something does not happen, so it runs the event loop for the full
    // second, well past the 300 ms delay, with no early exit.
    QDeadlineTimer answered(1'000);
    while (!answered.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pageRequests(), 0);

    // sweepClient still points at the destroyed client, so it must be set back before the stores
    // are made again.
    sweepClient = &appStoreClient;
    makeStores();
}
