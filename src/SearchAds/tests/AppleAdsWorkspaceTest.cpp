/*
 * Runs keyword refreshes through the real workspace store and checks where the demand figure comes
 * from: Apple's popularity when Apple Ads is connected, another measure when it is not. The
 * fixture opens a fake App Store and a SQLite file, and its helpers then build the Apple Ads
 * store, the workspace and a tracked keyword. A test scripts the fake answers before it refreshes.
 * The workspace borrows the fixture's container, settings and clients, so it has to go before
 * them.
 */
#include "ASAStoreFixture.h"

#include "FakeAppStoreServer.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Support/testing/JumpingClock.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using Support::JumpingClock;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;

namespace {


// The real workspace store on SQLite, measuring against the invented App Store, with the Apple Ads
// connection store against the fake Apple Ads server.
class AppleAdsWorkspaceTest : public ASAStoreFixture
{
protected:
    void SetUp() override
    {
        QString error;
        // The server must listen before its base URL is used below. A failed ASSERT in SetUp()
        // also keeps the test body from running.
        ASSERT_TRUE(appStore.listen({}, &error)) << error.toStdString();
        appStoreClient = std::make_unique<Services::AppStoreClient>(
            http, clock, Services::AppStoreEndpoints::allAt(appStore.baseUrl()), std::make_shared<Services::HintsCache>());
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        ASSERT_TRUE(container) << error.toStdString();
        settings = std::make_unique<Model::AppSettings>(defaults);
    }
    void TearDown() override
    {
        // The workspace goes first, while what it refers to still exists. The next call then
        // carries out pending deleteLater() requests, which would otherwise wait for an event
        // loop.
        workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<ASAStore> makeConnectedStore()
    {
        defaults->setValue(ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
        defaults->setValue(ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
        defaults->setValue(ASAStore::keyIdKey, QStringLiteral("key-1"));
        // Must match the organisation in routeAccounts(): the connected test scripts account 101
        // under organisation 7.
        defaults->setValue(ASAStore::orgIdKey, 7);
        QString error;
        // The ids live in the settings and the private key in the secret store. All are written
        // before the ASAStore is built, so it finds them however early it reads.
        secrets->write(Model::Keychain::service, ASAStore::privateKeyAccount, pem, &error);
        ASAStoreEnvironment env = environment();
        // Replaces the clock from environment(), so that the Apple Ads store and the workspace
        // share the same time.
        env.clock = clock;
        return std::make_shared<ASAStore>(env);
    }

    Store::AppStore &makeWorkspace(std::shared_ptr<ASAStore> asa)
    {
        Store::AppStoreEnvironment env;
        env.clock = clock;
        env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        // These are plain pointers into the fixture, and the workspace does not own what they
        // point to.
        env.appStoreClient = appStoreClient.get();
        env.cacheClient = &cacheClient;
        env.capture = [this](const QString &event, const Model::AnalyticsProperties &properties) {
            events.append({event, properties});
        };
        // A second call replaces the earlier workspace, and a reference returned before then
        // dangles.
        workspace = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, std::move(asa), env);
        return *workspace;
    }

    Model::Keyword *trackDemoApp(const QString &term)
    {
        Model::ModelContext &context = *container->mainContext();
        Model::TrackedApp::Data data;
        data.trackId = Demo::FakeAppStoreCatalog::demoAppId;
        data.name = QStringLiteral("Demo");
        data.dateAdded = clock->now();
        // insert() takes ownership and the raw pointer is borrowed, so neither app nor keyword may
        // be used once the container is replaced.
        auto *app = context.insert(std::make_unique<Model::TrackedApp>(data));
        auto *keyword = context.insert(std::make_unique<Model::Keyword>(term, QStringLiteral("us"), clock->now()));
        keyword->setApp(app);
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function
        // returning void.
        EXPECT_TRUE(context.save()) << context.lastError().toStdString();
        return keyword;
    }

    // Has to stay above cacheClient, whose initialiser passes it on; members are initialised in
    // declaration order.
    std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
    Demo::FakeAppStoreServer appStore;
    std::unique_ptr<Services::AppStoreClient> appStoreClient; // once the invented store listens
    // Not configured: no pooled readings, nothing contributed.
    Services::CacheClient cacheClient{Services::CacheClient::Configuration{}, http, clock};
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    // Declared last and so destroyed first, ahead of the container, settings and clients it uses.
    std::unique_ptr<Store::AppStore> workspace;
};

} // namespace

TEST_F(AppleAdsWorkspaceTest, AKeywordRefreshRecordsApplesPopularityAsItsDemand)
{
    fake.routeAccounts({{101, 7}});
    // The campaign targets "US" while the tracked keyword is stored under "us", and the rows below
    // say "Habit Tracker" for the term "habit tracker". The expected values therefore depend on
    // matching that ignores case.
    fake.routeRows(QStringLiteral("/v1/campaigns/query"), QJsonArray{campaignRow(1, {QStringLiteral("US")})});
    fake.server.route("POST", QStringLiteral("/v1/reports/apps/searchterms/query"),
                      FakeReply::json(resultRows({searchTermRow(QStringLiteral("Habit Tracker"), 1, 900, 40, 12)})));
    fake.server.route("POST", QStringLiteral("/v1/insights/apps/search-term-popularity/query"),
                      FakeReply::json(resultRows({QJsonObject{{QStringLiteral("searchTerm"), QStringLiteral("Habit Tracker")},
                                                              {QStringLiteral("searchPopularity1to100"), 63}}})));
    Model::Keyword *keyword = trackDemoApp(QStringLiteral("habit tracker"));
    Store::AppStore &store = makeWorkspace(makeConnectedStore());

    // Blocks until the refresh has finished, so the checks below see its results.
    syncWait(store.refreshKeywords({keyword}));

    EXPECT_EQ(keyword->currentDemandSource(), QStringLiteral("applePopularity"));
    // The 63 comes from the popularity row and the 900 below from the impressions in the
    // search-term report, so both answers must have reached the same keyword.
    EXPECT_EQ(keyword->currentDemand(), 63);
    EXPECT_EQ(keyword->currentAdsImpressions(), 900);
    EXPECT_GT(keyword->currentPosition(), 0) << "the demo app ranks for its own phrase";
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(keyword->snapshots().size(), 1);
    EXPECT_EQ(keyword->snapshots().front().demandSource(), QStringLiteral("applePopularity"));

    // What the workspace keeps is on disk, not only in memory.
    workspace.reset();
    QString error;
    // The workspace was reset first because it refers to the old container's context. This
    // assignment releases that container, so from here on keyword must not be used; the values
    // below come from a fresh read of the same file.
    container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
    ASSERT_TRUE(container) << error.toStdString();
    const auto stored = container->mainContext()->fetchAllKeywords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->currentDemand(), 63);
    EXPECT_EQ(stored.front()->currentDemandSource(), QStringLiteral("applePopularity"));
}

TEST_F(AppleAdsWorkspaceTest, WithoutAppleAdsTheSameRefreshFallsBackToTheStoresOwnMeasure)
{
    Model::Keyword *keyword = trackDemoApp(QStringLiteral("habit tracker"));
    // No ids or key are written here, unlike in makeConnectedStore().
    Store::AppStore &store = makeWorkspace(std::make_shared<ASAStore>(environment()));
    syncWait(store.refreshKeywords({keyword}));
    // Rules out Apple as the source without fixing which fallback is used, and the next check
    // accepts 0 as a valid demand.
    EXPECT_NE(keyword->currentDemandSource(), QStringLiteral("applePopularity"));
    EXPECT_GE(keyword->currentDemand(), 0);
    // The token endpoint is on this server too, so an empty list also shows that no access token
    // was requested.
    EXPECT_TRUE(fake.server.requests().isEmpty()) << "switched off, Apple is never asked";
}
