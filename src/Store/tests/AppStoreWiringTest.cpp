/*
 * Drives AppStore refreshes of keywords against a fake HTTP server and checks what reaches the
 * keyword, the derived cache and the pooled cache service. Each test adds apps and keywords,
 * builds a store, and then waits for a refresh to finish before it reads any result. A refresh
 * either takes a pooled reading or measures live, and a measurement made here is then posted back
 * to the pool. That post is not part of the awaited refresh, so it is polled for separately.
 * Replies are set per route, and a test changes the outcome by routing the same path again.
 */
#include "StoreFixture.h"

#include "Model/Keychain.h"
#include "Services/DerivedCache.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using Store::AppStore;
using Store::Testing::StoreFixture;
using Support::FakeReply;
using Support::syncWait;

namespace {

// The store with its real measurements: pooled readings from the cache service and live searches
// from the App Store, both served by the fake server.
class AppStoreWiringTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The secret store is set through a static call and so outlives the fixture object;
        // TearDown has to clear it so that the next test does not inherit it.
        Model::Keychain::setStore(secrets);
        server.route("POST", QStringLiteral("/api/device/register"),
                     FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        // Only the POST is answered here. A test that wants a pooled reading adds the GET on the
        // same path through poolRanking.
        server.route("POST", QStringLiteral("/api/cache/rankings"), FakeReply::json("{}"));
        // The App Store knows no hints for these terms (a real answer, not a failure).
        server.route("GET", hintsPath, FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
        // App 10 is second of three results, so a live search gives position 2 and a total of 3,
        // which cannot be confused with the pooled rank of 7.
        server.route("GET", QStringLiteral("/search"),
                     FakeReply::json(R"({"resultCount":3,"results":[{"trackId":501,"trackName":"A"},)"
                                     R"({"trackId":10,"trackName":"Mine"},{"trackId":502,"trackName":"B"}]})"));
    }
    void TearDown() override { Model::Keychain::setStore(nullptr); }

    // Empties the scripted measurement and hints of the fixture's environment so that the store
    // measures through the server. The fixture keeps ownership; the reference holds only until
    // `store` is replaced.
    AppStore &makeWiredStore()
    {
        Store::AppStoreEnvironment env = environment();
        env.measurement = {};
        env.hints = {};
        env.cacheClient = &pooledCache;
        store = std::make_unique<AppStore>(context(), *settings, appleAds, env);
        return *store;
    }

    // Serves a pooled reading that claims `total` results but lists only `apps` of them, so the
    // two can disagree. Index 6 carries id 10, which puts the tracked app at rank 7 as long as at
    // least seven apps are listed. Calling it again replaces the earlier reading.
    void poolRanking(int total, int apps)
    {
        QJsonArray ranked;
        for (int i = 0; i < apps; ++i)
            ranked.append(QJsonObject{{QStringLiteral("id"), i == 6 ? 10 : 1000 + i}, {QStringLiteral("rank"), i + 1}});
        const QJsonObject reading{{QStringLiteral("total"), total}, {QStringLiteral("apps"), ranked},
                                  {QStringLiteral("demand"), 30}, {QStringLiteral("difficulty"), 40},
                                  {QStringLiteral("popularity"), 50}};
        server.route("GET", QStringLiteral("/api/cache/rankings"),
                     FakeReply::json(QJsonDocument(reading).toJson(QJsonDocument::Compact)));
    }

    // The contribution runs on its own; give the event loop a moment to deliver it.
    int contributionsSent()
    {
        // Stops at the first POST seen; if none arrives within five seconds it returns 0, so the
        // caller's expectation fails instead of the test hanging.
        const QDeadlineTimer deadline(5000);
        while (server.requestCount("POST", QStringLiteral("/api/cache/rankings")) == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return server.requestCount("POST", QStringLiteral("/api/cache/rankings"));
    }

    const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    // The server, HTTP client and clock belong to the base class and are therefore constructed
    // before this member uses them.
    Services::CacheClient pooledCache{Services::CacheClient::Configuration{server.baseUrl(), QStringLiteral("dev-token"), true},
                                      http, clock};
};

} // namespace

TEST_F(AppStoreWiringTest, ACompletePooledReadingIsTakenAnIncompleteOneMeansALiveSearch)
{
    Model::TrackedApp *app = addApp(10);
    Model::Keyword *keyword = addKeyword(app, QStringLiteral("calm"));
    AppStore &store = makeWiredStore();

    // 200 listed apps are enough even though the total is 250; the 199 used further down are not.
    // The pair pins the boundary from both sides.
    poolRanking(250, 200);
    syncWait(store.refreshKeywords({keyword}));
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 0);
    EXPECT_EQ(keyword->currentPosition(), 7);
    EXPECT_EQ(keyword->currentDemand(), 30);
    EXPECT_EQ(keyword->currentDemandSource(), QStringLiteral("autocomplete"));
    EXPECT_EQ(keyword->rankedAppsTotal(), 250);
    EXPECT_EQ(keyword->snapshots().size(), 1);
    // A reading taken from the pool is not written to the derived cache. The key is the term and
    // the country joined by a bar.
    EXPECT_FALSE(store.derivedCache().entry(Services::DerivedCache::Section::ranked, QStringLiteral("calm|us")));

    poolRanking(250, 199);
    clock->advance(60);
    syncWait(store.refreshKeywords({keyword}));
    // Request counts add up over the whole test, so 1 means that only the second refresh searched.
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 1);
    EXPECT_EQ(keyword->currentPosition(), 2);
    EXPECT_EQ(keyword->rankedAppsTotal(), 3);
    EXPECT_EQ(keyword->snapshots().size(), 2);
    EXPECT_TRUE(store.derivedCache().entry(Services::DerivedCache::Section::ranked, QStringLiteral("calm|us")));
    EXPECT_GE(contributionsSent(), 1);
}

TEST_F(AppStoreWiringTest, TheContributionCoversEveryResultAndKeepsTheUsersOwnAdsFiguresPrivate)
{
    Model::TrackedApp *app = addApp(10);
    Model::Keyword *own = addKeyword(app, QStringLiteral("budget planner"));
    Store::AppStoreEnvironment env = environment(); // scripted measurements
    // Keeps the scripted measurement, unlike makeWiredStore, so the figures are known exactly
    // while the contribution still goes to the fake server.
    env.cacheClient = &pooledCache;
    store = std::make_unique<AppStore>(context(), *settings, appleAds, env);
    Services::KeywordMetrics fromAds = Store::Testing::metricsOf(2, 70, 66, 40);
    fromAds.demandSource = Model::DemandSource::appleAdsObserved;
    fromAds.confidence = 2;
    fromAds.adsImpressions = 900;
    measurement.live.insert(QStringLiteral("budget planner"), {fromAds, Store::Testing::storeApps(1, 45)});
    appleAds->signalTables[QStringLiteral("us")].insert(QStringLiteral("budget planner"), {900, 40, 10, 70});

    syncWait(store->refreshKeywords({own}));
    EXPECT_EQ(own->currentDemand(), 66);
    EXPECT_EQ(own->currentConfidence(), 2);
    EXPECT_EQ(own->currentAdsImpressions(), 900);
    EXPECT_EQ(own->currentDemandSource(), QStringLiteral("appleAdsObserved"));

    // Has to come before the requests are read, because it also waits for the POST to arrive.
    ASSERT_EQ(contributionsSent(), 1);
    QJsonObject body;
    for (const Support::RecordedRequest &request : server.requests()) {
        if (request.method == "POST" && request.path() == QStringLiteral("/api/cache/rankings"))
            body = QJsonDocument::fromJson(request.body).object();
    }
    const QJsonObject payload = body.value(QStringLiteral("payload")).toObject();
    EXPECT_EQ(body.value(QStringLiteral("keyword")).toString(), QStringLiteral("budget planner"));
    EXPECT_EQ(payload.value(QStringLiteral("total")).toInt(), 45);
    EXPECT_EQ(payload.value(QStringLiteral("apps")).toArray().size(), 45);
    EXPECT_EQ(payload.value(QStringLiteral("popularity")).toInt(), 70);
    // Popularity 70 is shared, but the demand of 66 observed in Apple Ads and its confidence of 2
    // stay on the keyword and are absent from the payload.
    EXPECT_FALSE(payload.contains(QStringLiteral("demand")));
    EXPECT_FALSE(payload.contains(QStringLiteral("confidence")));
}

TEST_F(AppStoreWiringTest, ARefreshOfAnAppThatIsNotSelectedRecordsThatAppsOwnPosition)
{
    Model::TrackedApp *selected = addApp(10, 0);
    Model::TrackedApp *other = addApp(20, 1, QStringLiteral("gb"));
    Model::Keyword *keyword = addKeyword(other, QStringLiteral("journal"), QStringLiteral("gb"));
    AppStore &store = makeWiredStore();
    // The test proves nothing unless app 10 is the selected one, so it stops here otherwise.
    ASSERT_EQ(store.selectedApp(), selected);
    // Both apps rank in this reply: position 1 would mean the selected app was looked up, position
    // 2 the keyword's own app.
    server.route("GET", QStringLiteral("/search"),
                 FakeReply::json(R"({"resultCount":3,"results":[{"trackId":10,"trackName":"Selected"},)"
                                 R"({"trackId":20,"trackName":"Other"},{"trackId":30,"trackName":"Third"}]})"));

    syncWait(store.refreshKeywords({keyword}));

    EXPECT_EQ(keyword->currentPosition(), 2);
    EXPECT_EQ(keyword->snapshots().size(), 1);
    Support::RecordedRequest search;
    for (const Support::RecordedRequest &request : server.requests()) {
        if (request.path() == QStringLiteral("/search"))
            search = request;
    }
    // The search and the cache key must both use the keyword's country, gb, and nothing may be
    // filed under us.
    EXPECT_EQ(search.query().queryItemValue(QStringLiteral("country")), QStringLiteral("gb"));
    EXPECT_TRUE(store.derivedCache().entry(Services::DerivedCache::Section::ranked, QStringLiteral("journal|gb")));
    EXPECT_FALSE(store.derivedCache().entry(Services::DerivedCache::Section::ranked, QStringLiteral("journal|us")));
}

TEST_F(AppStoreWiringTest, HintsThatFailAfterASuccessfulSearchLeaveTheKeywordAsItWas)
{
    // An outage in the middle of a measurement: the search was answered, the hint requests are not.
    Model::TrackedApp *app = addApp(10);
    Model::Keyword *keyword = addKeyword(app, QStringLiteral("calm"));
    // Known earlier values, saved before the store is built, make any partial overwrite by the
    // failed refresh visible.
    keyword->setCurrentPopularity(26);
    keyword->setCurrentDemand(56);
    ASSERT_TRUE(context().save());
    AppStore &store = makeWiredStore();
    FakeReply hangUp;
    hangUp.hangUp = true;
    server.enqueue("GET", hintsPath, hangUp);

    syncWait(store.refreshKeywords({keyword}));

    // Shows that the search did go out, so the failure came from the hints and the ranking already
    // fetched was discarded with them.
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 1);
    EXPECT_EQ(keyword->currentPopularity(), 26);
    EXPECT_EQ(keyword->currentDemand(), 56);
    EXPECT_FALSE(keyword->lastUpdated());
    EXPECT_TRUE(keyword->snapshots().isEmpty());
    EXPECT_TRUE(store.isMeasurementFailed(*keyword));
    EXPECT_EQ(store.measurementFailureMessage(),
              QStringLiteral("1 keyword could not be measured: the App Store could not be reached."));

    // Once the App Store answers again the retry measures it.
    server.route("GET", hintsPath, FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
    syncWait(store.refreshKeywords({keyword}));
    // The one snapshot comes from the retry, since the failed attempt left none, and success also
    // clears the failure mark.
    EXPECT_EQ(keyword->snapshots().size(), 1);
    EXPECT_FALSE(store.isMeasurementFailed(*keyword));
}
