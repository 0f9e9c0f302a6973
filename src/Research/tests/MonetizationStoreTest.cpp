/*
 * Drives MonetizationStore end to end against two fake HTTP servers: `server` plays the App Store
 * with search, product pages and review feeds, and cacheServer plays the shared pool of facts. A
 * load takes a slot of the gate, gets the ranked apps, uses what the derived cache and the pool
 * know, reads pages and reviews for the rest, shares what it learned and keeps a summary. The
 * tests move a fake clock or write aged cache entries, then judge by request counts, posted bodies
 * and kept entries as well as by the summary.
 */
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"

#include "Model/Keychain.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Services/RankedPage.h"
#include "Services/RequestLog.h"
#include "Services/RequestsOnWire.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/WaitUntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using Support::FakeReply;
using Support::RecordedRequest;
using Support::syncWait;
using Section = Services::DerivedCache::Section;
constexpr Support::FetchPriority user = Support::FetchPriority::user;

namespace {

// The same path answers GET for pooled facts and takes POST for newly learned ones, so counts on
// it must tell the methods apart.
const QString appsPath = QStringLiteral("/api/cache/apps");

QJsonObject record(qint64 id, const QString &description = {})
{
    // A price of 0 leaves the outcome to the purchase facts: without purchases the app counts as
    // free, with them as subscription or freemium.
    return QJsonObject{{"trackId", id},
                       {"trackName", QStringLiteral("Budget %1").arg(id)},
                       {"sellerName", QStringLiteral("Studio %1").arg(id)},
                       {"primaryGenreName", "Finance"},
                       {"description", description},
                       {"price", 0},
                       {"formattedPrice", "Free"},
                       {"kind", "software"}};
}

QByteArray searchReply(const QJsonArray &results)
{
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Builds the customer review feed's JSON, where each value sits in an object under "label". An
// empty list gives an empty entry array, which is how a page past the last review is played.
QByteArray reviewFeed(const QList<std::pair<QString, QString>> &reviews)
{
    QJsonArray entries;
    for (const auto &[date, content] : reviews) {
        entries.append(QJsonObject{{"im:rating", QJsonObject{{"label", "2"}}},
                                   {"title", QJsonObject{{"label", "Review"}}},
                                   {"content", QJsonObject{{"label", content}}},
                                   {"updated", QJsonObject{{"label", date}}}});
    }
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

QString reviewsPath(qint64 id, int page)
{
    return QStringLiteral("/us/rss/customerreviews/page=%1/id=%2/sortby=mostrecent/json").arg(page).arg(id);
}

// StoreFixture brings the store, the App Store client, `server`, http and the clock; this class
// adds the pool, in-memory secrets and a gate. SetUp lays out three apps in three states of
// knowledge, and most of the tests change just the route or the cache entry they are about.
class MonetizationStoreTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The keychain's store is set through a static call and so outlives a single test; it is
        // put in place before requests are made and taken back in TearDown.
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        cacheServer.route("POST", appsPath, FakeReply::json(R"({"ok":true})"));
        // App 11's purchases and velocity are pooled; another client found no purchase section for 12;
        // nothing is known of 13.
        cacheServer.respond("GET", appsPath, [](const RecordedRequest &request) {
            const QString id = request.query().queryItemValue(QStringLiteral("id"));
            if (id == QLatin1String("11"))
                return FakeReply::json(R"({"iap":{"hasIAP":true,"items":[{"name":"Monthly","price":4.99}]},"velocity":2})");
            if (id == QLatin1String("12"))
                return FakeReply::json(R"({"iapProbed":true})");
            return FakeReply::json("{}");
        });
        server.route("GET", QStringLiteral("/search"), FakeReply::json(searchReply({record(11), record(12), record(13)})));
        // The two raw strings join into one script, so the purchase items follow the summary
        // directly. The subtitle is in the same fragment because the probe shares it together with
        // the purchases.
        server.route("GET", QStringLiteral("/us/app/id13"),
                     FakeReply::text(R"(<title>Budget 13</title><script>{"subtitle":"Plan every cent","title":"In-App Purchases","summary":"Yes",)"
                                     R"("items":[["Coins","$1.99"],["Gems","$2.99"]]}</script>)"));
        server.route("GET", reviewsPath(11, 1),
                     FakeReply::json(reviewFeed({{"2026-03-01T10:00:00Z", "Would love a shared budget for two people"},
                                                 {"2026-02-27T10:00:00Z", "It crashes when I export my data to a file"}})));
        // An empty second page ends the reading for an app that had reviews; 12 needs no such
        // route because its empty first page already ends it.
        server.route("GET", reviewsPath(11, 2), FakeReply::json(reviewFeed({})));
        server.route("GET", reviewsPath(12, 1), FakeReply::json(reviewFeed({})));
        server.route("GET", reviewsPath(13, 1),
                     FakeReply::json(reviewFeed({{"2026-02-28T10:00:00Z", "Please add a widget for the home screen"}})));
        server.route("GET", reviewsPath(13, 2), FakeReply::json(reviewFeed({})));
        makeStore();
        money = std::make_unique<MonetizationStore>(*store, appStoreClient, cache, &gate);
    }
    void TearDown() override
    {
        // The MonetizationStore goes while the AppStore it was built on still exists, and before
        // the secrets are taken from the keychain.
        money.reset();
        Model::Keychain::setStore(nullptr);
    }

    int count(const Support::FakeHttpServer &on, const QString &path, const QByteArray &method = "GET") const
    {
        return on.requestCount(method, path);
    }
    QList<QJsonObject> posts() const
    {
        QList<QJsonObject> bodies;
        // The device calls are POSTs to the same server, so the path is checked too; otherwise
        // they would be counted as shared facts.
        for (const RecordedRequest &request : cacheServer.requests()) {
            if (request.method == "POST" && request.path() == appsPath)
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    // The velocity posts run on their own; let them arrive.
    void settle(int expectedPosts)
    {
        Support::waitUntil([&] { return posts().size() >= expectedPosts; });
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    // Must stay above cache, whose initializer takes its base URL: members are built in
    // declaration order.
    Support::FakeHttpServer cacheServer;
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    // Three slots: the gate tests fill exactly this many before expecting a wait, and the side by
    // side test relies on its three loads fitting.
    Services::ConcurrencyGate gate{3};
    // Declared last so that it is destroyed before the gate, which it holds by address.
    std::unique_ptr<MonetizationStore> money;
};

} // namespace

TEST_F(MonetizationStoreTest, ComputesFromPooledFactsProductPagesAndReviewsThenKeepsIt)
{
    Store::Testing::SignalCount changes(money.get(), &MonetizationStore::monetizationChanged);
    auto loading = money->loadMonetization("budget", "us", false, user);
    // True right after the call, without a turn of the event loop, because a QCoro task runs at
    // once up to its first wait.
    EXPECT_TRUE(money->isLoadingMonetization("budget", "us"));
    const MonetizationSummary summary = syncWait(std::move(loading));
    EXPECT_FALSE(money->isLoadingMonetization("budget", "us"));
    // A load that finds a free slot signals twice over its whole life, however many apps it reads.
    EXPECT_EQ(changes.count(), 2);

    ASSERT_EQ(summary.apps.size(), 3);
    // Counts 11 and 13, whose purchases are known; 12, known to have no purchase section, is left
    // out.
    EXPECT_EQ(summary.probed, 2);
    EXPECT_EQ(summary.apps[0].model, MonetizationModel::subscription); // "Monthly"
    EXPECT_EQ(summary.apps[0].priceLabel, "IAP ~$4.99");
    EXPECT_EQ(summary.apps[1].model, MonetizationModel::free);
    EXPECT_EQ(summary.apps[2].model, MonetizationModel::freemium);
    // Of 13's two prices, 1.99 and 2.99, the label takes the higher. The typical price below is
    // also the middle of the three purchase prices, 1.99, 2.99 and 4.99.
    EXPECT_EQ(summary.apps[2].priceLabel, "IAP ~$2.99");
    EXPECT_EQ(summary.typicalIAPPrice, 2.99);
    // 11: two reviews two days apart (the mined velocity replaces the pooled 2); 12: no reviews.
    EXPECT_EQ(summary.apps[0].reviewsPerDay, 1.0);
    EXPECT_EQ(summary.apps[1].reviewsPerDay, std::nullopt);
    // A lone review counts as one a day, as there is no span between reviews to divide by.
    EXPECT_EQ(summary.apps[2].reviewsPerDay, 1.0);
    // The newest and the oldest text come from 11 and the middle one from 13, so the expected
    // order holds only if the apps' lists are merged before sorting.
    QStringList requests;
    for (const FeatureRequest &request : summary.requests)
        requests.append(request.text);
    // Requests and complaints together, newest first.
    EXPECT_EQ(requests, (QStringList{"Would love a shared budget for two people",
                                     "Please add a widget for the home screen",
                                     "It crashes when I export my data to a file"}));

    // Only the unknown app's page was read; an app with an empty first review page cost one request.
    EXPECT_EQ(count(server, "/us/app/id11") + count(server, "/us/app/id12"), 0);
    EXPECT_EQ(count(server, "/us/app/id13"), 1);
    EXPECT_EQ(count(server, reviewsPath(12, 1)) + count(server, reviewsPath(12, 2)), 1);

    // The page's facts were shared once, with its subtitle; the mined velocities follow on their own.
    settle(3);
    // One post for 13's page and one velocity each for 11 and 13; 12 has no reviews and so no
    // velocity to share.
    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.first(), (QJsonObject{{"appId", 13}, {"country", "us"},
                                         {"facts", QJsonObject{{"subtitle", "Plan every cent"},
                                                               {"iap", QJsonObject{{"hasIAP", true},
                                                                                   {"items", QJsonArray{
                                                                                        QJsonObject{{"name", "Coins"}, {"price", 1.99}},
                                                                                        QJsonObject{{"name", "Gems"}, {"price", 2.99}}}}}}}}}));
    // The two velocities may arrive in either order, so their ids are compared as a set.
    QSet<qint64> velocityPosts;
    for (const QJsonObject &body : sent.mid(1)) {
        EXPECT_EQ(body.value("facts").toObject(), (QJsonObject{{"velocity", 1.0}}));
        velocityPosts.insert(body.value("appId").toInteger());
    }
    EXPECT_EQ(velocityPosts, (QSet<qint64>{11, 13}));

    // Kept in the store and the derived cache, with each app's facts.
    EXPECT_EQ(money->monetization("budget", "us"), summary);
    Services::DerivedCache &derived = store->derivedCache();
    EXPECT_EQ(MonetizationCache::summary(derived, "monetize|budget|us"), summary);
    // Pooled facts are written to the derived cache just like probed ones, so 11 has an entry
    // although its page was not read.
    EXPECT_EQ(MonetizationCache::iap(derived, "iap|us|11")->items.size(), 1);
    EXPECT_TRUE(MonetizationCache::isRecentMiss(derived, "iap|us|12"));
    EXPECT_EQ(MonetizationCache::velocity(derived, "rev|us|13"), 1.0);
    EXPECT_EQ(MonetizationCache::requests(derived, "rev|us|13")->size(), 1);
    // An app without reviews gets no entry, not an empty list, which would count as known. That is
    // why the forced run further down reads 12's first review page again.
    EXPECT_FALSE(MonetizationCache::requests(derived, "rev|us|12"));

    // Held: no new request. Forced later that day (past the hour a review page's answer serves):
    // every fact comes from the cache except the reviews of the app that has none.
    server.clearRequests();
    cacheServer.clearRequests();
    EXPECT_EQ(syncWait(money->loadMonetization("budget", "us", false, user)), summary);
    EXPECT_TRUE(server.requests().isEmpty());
    clock->advance(Services::AppStoreClient::pagesKeptFor.count());
    // Forcing passes over the kept summary but not the facts beneath it: the ranked page,
    // purchases and reviews still in the derived cache are used again.
    const MonetizationSummary again = syncWait(money->loadMonetization("budget", "us", true, user));
    EXPECT_EQ(again.apps.size(), 3);
    EXPECT_EQ(count(server, "/search") + count(server, "/us/app/id12") + count(server, "/us/app/id13"), 0);
    EXPECT_EQ(count(server, reviewsPath(11, 1)) + count(server, reviewsPath(13, 1)), 0);
    EXPECT_EQ(count(server, reviewsPath(12, 1)), 1);
}

TEST_F(MonetizationStoreTest, CallersShareOneRunAndAnEmptyMarketIsNotKept)
{
    // Both calls come before the event loop turns, so the second finds the first still running and
    // joins it.
    auto first = money->loadMonetization("budget", "us", false, user);
    auto second = money->loadMonetization("budget", "us", false, user);
    const MonetizationSummary a = syncWait(std::move(first));
    const MonetizationSummary b = syncWait(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(count(server, "/search"), 1);

    server.route("GET", QStringLiteral("/search"), FakeReply::json(searchReply({})));
    const MonetizationSummary empty = syncWait(money->loadMonetization("nothing", "us", false, user));
    EXPECT_TRUE(empty.apps.isEmpty());
    EXPECT_FALSE(money->monetization("nothing", "us"));
    // The empty result reaches the caller but goes neither into the store nor into the derived
    // cache, so it cannot stand for a week as the answer.
    EXPECT_FALSE(store->derivedCache().entry(Section::monetize, "monetize|nothing|us"));
}

// A refresh works out the estimates of many keywords side by side, and their markets share apps:
// each of those apps' pages is read once, not once per keyword.
TEST_F(MonetizationStoreTest, EstimatesWorkedOutSideBySideReadTheirSharedAppsPagesOnce)
{
    // The tasks are gathered before the first is awaited and fit the gate's three slots, so they
    // overlap and meet on the same apps.
    std::vector<QCoro::Task<MonetizationSummary>> loads;
    for (const char *term : {"budget", "savings", "expenses"})
        loads.push_back(money->loadMonetization(term, "us", false, Support::FetchPriority::background));
    for (auto &load : loads)
        EXPECT_EQ(syncWait(std::move(load)).apps.size(), 3);
    EXPECT_EQ(count(server, "/search"), 3);
    for (const QString &path : {QStringLiteral("/us/app/id13"), reviewsPath(11, 1), reviewsPath(11, 2),
                                reviewsPath(12, 1), reviewsPath(13, 1), reviewsPath(13, 2)})
        EXPECT_EQ(count(server, path), 1) << path.toStdString();
}

TEST_F(MonetizationStoreTest, WaitsForASlotOfTheGateAndCountsVisibleLoads)
{
    Model::TrackedApp *app = addApp(7);
    addKeyword(app, "budget");
    addKeyword(app, "savings");
    store->setSelectedApp(app);
    // Takes the gate's three slots, so a load started after this has to wait. A slot is given back
    // when its GateSlot is destroyed.
    std::vector<Support::GateSlot> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(syncWait(gate.acquire()));

    auto waiting = money->loadMonetization("budget", "us", false, user);
    QCoreApplication::processEvents();
    EXPECT_EQ(count(server, "/search"), 0);
    EXPECT_EQ(gate.waiting(), 1);
    EXPECT_EQ(money->monetizationLoadsInFlight(), 1);
    EXPECT_FALSE(money->isVisibleMonetizationRunning()) << "it waits for its slot";
    // A term of no visible keyword is no visible load; the count follows the list as it narrows.
    auto elsewhere = money->loadMonetization("budget", "gb", false, user);
    EXPECT_EQ(money->monetizationLoadsInFlight(), 1);
    // Filters "budget" out of the visible keywords while its load still waits; the count drops and
    // later returns without the load being touched.
    store->setSearchText(QStringLiteral("sav"));
    EXPECT_EQ(money->monetizationLoadsInFlight(), 0);
    store->setSearchText(QString());
    EXPECT_EQ(money->monetizationLoadsInFlight(), 1);

    // Frees two slots, enough for the two waiting loads; the third stays taken until the test
    // ends.
    held.pop_back();
    held.pop_back();
    syncWait(std::move(waiting));
    syncWait(std::move(elsewhere));
    EXPECT_EQ(count(server, "/search"), 2);
    EXPECT_EQ(money->monetizationLoadsInFlight(), 0);
}

TEST_F(MonetizationStoreTest, TheKeywordTablesMoneyOrdersReadTheHeldSummaries)
{
    Model::TrackedApp *app = addApp(7);
    addKeyword(app, "budget");
    addKeyword(app, "savings");
    store->setSelectedApp(app);
    store->setKeywordSort(Store::AppStore::KeywordSort::downloads);
    // Attached after the sort is chosen, so what it counts comes from the load and not from
    // setKeywordSort.
    Store::Testing::SignalCount resorted(store.get(), &Store::AppStore::visibleKeywordsChanged);
    syncWait(money->loadMonetization("budget", "us", false, user));
    EXPECT_GE(resorted.count(), 1);
    // Only "budget" has an estimate: 1 review a day each for 11 and 13 at 1500 downloads per review.
    EXPECT_EQ(textsOf(store->visibleKeywords()), (QStringList{"budget", "savings"}));
    // Sorting by mrr wants estimates from a MonetizationStore that no longer exists, so the
    // AppStore must manage without it and still list both keywords.
    money.reset();
    store->setKeywordSort(Store::AppStore::KeywordSort::mrr);
    EXPECT_EQ(textsOf(store->visibleKeywords()).size(), 2); // no reader left behind
}

TEST_F(MonetizationStoreTest, APageWithoutAPurchaseSectionIsAMissForADay)
{
    // The heading names the app, so the page is accepted as 13's own and the absent purchase
    // section counts as a finding.
    server.route("GET", QStringLiteral("/us/app/id13"), FakeReply::text("<html><h1>Budget 13</h1>nothing here</html>"));
    syncWait(money->loadMonetization("budget", "us", false, user));
    settle(3);
    EXPECT_TRUE(MonetizationCache::isRecentMiss(store->derivedCache(), "iap|us|13"));
    EXPECT_EQ(posts().first().value("facts").toObject(), (QJsonObject{{"iapProbed", true}}));

    // A miss holds for less than 86,400 seconds; at exactly that age 13 is probed again. The load
    // is forced because the summary itself is still fresh.
    clock->advance(86400);
    syncWait(money->loadMonetization("budget", "us", true, user));
    EXPECT_EQ(count(server, "/us/app/id13"), 2);
    EXPECT_EQ(count(server, "/us/app/id12"), 0); // the pooled miss is asked of the service again, not the page
}

TEST_F(MonetizationStoreTest, KnownPurchasesWinOverAMissAndEachFactCountsForItsAge)
{
    Services::DerivedCache &derived = store->derivedCache();
    const AppIAPInfo known{true, {IAPItem{"Monthly", 4.99}}};
    // Turns an age into a timestamp on the fake clock, which this test does not advance, so limits
    // can be tested to the second: 604,800 is a week, 86,400 a day.
    const auto at = [&](qint64 ageSeconds) { return clock->now().addSecs(-ageSeconds); };
    // Ages in seconds; none: no entry.
    const struct
    {
        std::optional<qint64> iapAge;
        std::optional<qint64> missAge;
        bool missValue;
        bool usesKnown;
        bool probes;
    } cases[] = {
        {0, 0, true, true, false},                    // facts win over a miss of the same day
        {604799, std::nullopt, true, true, false},
        {604800, std::nullopt, true, false, true},    // facts a week old are probed again
        {604800, 86399, true, false, false},          // a recent miss holds the probe back
        {std::nullopt, 86400, true, false, true},     // a miss a day old does not
        {std::nullopt, 0, false, false, true},        // a miss that is not true does not
        {std::nullopt, std::nullopt, true, false, true},
    };
    const Model::AppStoreApp app = Store::Testing::storeApp(5);
    for (const auto &row : cases) {
        SCOPED_TRACE(::testing::Message() << "iap " << row.iapAge.value_or(-1) << " miss " << row.missAge.value_or(-1));
        // Both entries are cleared first, so a row without an age really has no entry and nothing
        // carries over from the row before.
        derived.removeEntry(Section::iap, "iap|us|5");
        derived.removeEntry(Section::iapMiss, "iap|us|5");
        if (row.iapAge)
            derived.setEntry(Section::iap, "iap|us|5", Services::DerivedCache::Entry{at(*row.iapAge), known.toJson()});
        if (row.missAge)
            derived.setEntry(Section::iapMiss, "iap|us|5", Services::DerivedCache::Entry{at(*row.missAge), row.missValue});
        // An app can end up in neither list: with week-old facts and a miss of 86,399 seconds it
        // is not known and not probed.
        const auto pass = MonetizationCache::purchasesPass(&derived, "us", {app});
        EXPECT_EQ(pass.known.contains(5), row.usesKnown);
        EXPECT_EQ(pass.toProbe.size(), row.probes ? 1 : 0);
    }
    // Without a cache (the store went away) every app is probed.
    EXPECT_EQ(MonetizationCache::purchasesPass(nullptr, "us", {app}).toProbe.size(), 1);

    // Reviews are taken from the cache only while both the velocity and the requests are fresh.
    const struct
    {
        qint64 velocityAge;
        qint64 requestsAge;
        bool mines;
    } reviews[] = {{604799, 604799, false}, {604799, 604800, true}, {604800, 0, true}};
    for (const auto &row : reviews) {
        SCOPED_TRACE(::testing::Message() << "velocity " << row.velocityAge << " requests " << row.requestsAge);
        derived.setEntry(Section::reviewVelocity, "rev|us|5", Services::DerivedCache::Entry{at(row.velocityAge), 3.5});
        // The empty array is a real entry and counts as an answer, so the first row mines nothing
        // even though it holds no requests.
        derived.setEntry(Section::appRequests, "rev|us|5", Services::DerivedCache::Entry{at(row.requestsAge), QJsonArray{}});
        const auto pass = MonetizationCache::reviewsPass(&derived, "us", {app});
        EXPECT_EQ(pass.toMine.size(), row.mines ? 1 : 0);
        // Here -1 marks an app absent from the result. When its reviews are to be mined again,
        // even a velocity of 604,799 seconds is not used.
        EXPECT_EQ(pass.reviewsPerDay.value(5, -1), row.mines ? -1 : 3.5);
    }

    // A summary is reused for a week.
    const MonetizationSummary summary = syncWait(money->computeMonetization("budget", "us", user));
    // Ends the old store so that its own copy cannot answer; each row then builds a store with
    // nothing in memory, and the entry's age decides.
    money.reset();
    for (const auto &[age, reused] : {std::pair{qint64(604799), true}, std::pair{qint64(604800), false}}) {
        derived.setEntry(Section::monetize, "monetize|budget|us", Services::DerivedCache::Entry{at(age), summary.toJson()});
        MonetizationStore fresh(*store, appStoreClient, cache, &gate);
        EXPECT_EQ(fresh.monetization("budget", "us").has_value(), reused) << age;
    }
}

TEST_F(MonetizationStoreTest, OnlyTheAppsOwnProductPageIsSharedAsProbed)
{
    Model::AppStoreApp app = Store::Testing::storeApp(13);
    // A page counts as the app's own by its name in the heading or by a link to its id. The id has
    // to match whole: id131 begins with id13 but is another app.
    app.trackName = QStringLiteral("Budget 13");
    const struct
    {
        const char *name;
        FakeReply page;
        bool shared; // posted as probed without purchases
    } cases[] = {
        {"its page, no purchase section", FakeReply::text("<html><h1>Budget 13</h1></html>"), true},
        {"its page by its link", FakeReply::text(R"(<link rel="canonical" href="https://apps.example/us/app/id13">)"), true},
        {"a consent page", FakeReply::text("<html><h1>Before you continue</h1><form>Accept all</form></html>"), false},
        {"another app's page", FakeReply::text(R"(<link href="https://apps.example/us/app/id131"><h1>Other</h1>)"), false},
        {"an error page", FakeReply::text("<html>Service unavailable</html>", 503), false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Past the hour the previous row's page serves, so this row's page is read.
        clock->advance(Services::AppStoreClient::pagesKeptFor.count());
        cacheServer.clearRequests();
        server.route("GET", QStringLiteral("/us/app/id13"), row.page);
        const auto [id, info] = syncWait(money->probeIAP(app, "us"));
        EXPECT_EQ(id, 13);
        // A miss, a foreign page and a 503 look alike to the caller: no info and no exception.
        // What differs is whether the pool is told, because a pooled iapProbed keeps a load from
        // reading the page.
        EXPECT_FALSE(info.has_value());
        const QList<QJsonObject> sent = posts();
        ASSERT_EQ(sent.size(), row.shared ? 1 : 0);
        if (row.shared) {
            EXPECT_EQ(sent.first().value("facts").toObject(), (QJsonObject{{"iapProbed", true}}));
        }
    }
}

TEST_F(MonetizationStoreTest, AFourthComputationWaitsForOneOfTheFirstThree)
{
    QStringList order;
    // Records the terms as their searches arrive. The handler keeps a reference to order, so the
    // loads must end inside this test.
    server.respond("GET", QStringLiteral("/search"), [&order](const RecordedRequest &request) {
        order.append(request.query().queryItemValue(QStringLiteral("term")));
        return FakeReply::json(searchReply({record(11)}));
    });
    std::vector<QCoro::Task<MonetizationSummary>> loads;
    for (const char *term : {"one", "two", "three", "four"})
        loads.push_back(money->loadMonetization(term, "us", false, user));
    EXPECT_EQ(gate.waiting(), 1);
    for (const char *term : {"one", "two", "three", "four"})
        EXPECT_TRUE(money->isLoadingMonetization(term, "us")) << term;
    // Only the three with a slot are under way; the fourth waits, and is announced when its turn comes.
    for (const char *term : {"one", "two", "three"})
        EXPECT_TRUE(money->isMonetizationRunning(term, "us")) << term;
    EXPECT_FALSE(money->isMonetizationRunning("four", "us"));
    bool fourthRan = false;
    // The running state is checked inside the signal, because by the time the loads have been
    // awaited the fourth has finished too.
    QObject::connect(money.get(), &MonetizationStore::monetizationChanged, money.get(), [&](const QString &key) {
        if (key == MonetizationCache::monetizationKey("four", "us") && money->isMonetizationRunning("four", "us"))
            fourthRan = true;
    });

    for (auto &load : loads)
        EXPECT_EQ(syncWait(std::move(load)).apps.size(), 1);
    EXPECT_EQ(gate.waiting(), 0);
    EXPECT_TRUE(fourthRan);
    for (const char *term : {"one", "two", "three", "four"})
        EXPECT_FALSE(money->isMonetizationRunning(term, "us")) << term;
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.last(), "four");
}

TEST_F(MonetizationStoreTest, ReadsInFlightEndWithTheStoreAndRecordNothing)
{
    FakeReply never = FakeReply::text("<html><h1>Budget 13</h1></html>");
    // Ten minutes is far beyond the test's length, so the probe is still in flight when the store
    // goes.
    never.delay = std::chrono::minutes(10);
    server.route("GET", QStringLiteral("/us/app/id13"), never);
    auto loading = money->loadMonetization("budget", "us", false, user);
    // Turns the event loop in 10 ms steps for up to 500 rounds, about five seconds, until the page
    // request reaches the server.
    for (int round = 0; round < 500 && count(server, "/us/app/id13") == 0; ++round) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_EQ(count(server, "/us/app/id13"), 1);

    // Destroying the store cancels its reads; the task still held here then ends in CancelledError
    // instead of waiting for the reply.
    money.reset();
    EXPECT_THROW(syncWait(std::move(loading)), Support::CancelledError);
    // The ended probe is no miss, and the computation wrote nothing after it.
    EXPECT_FALSE(MonetizationCache::isRecentMiss(store->derivedCache(), "iap|us|13"));
    EXPECT_FALSE(store->derivedCache().entry(Section::reviewVelocity, "rev|us|13"));
    EXPECT_FALSE(store->derivedCache().entry(Section::monetize, "monetize|budget|us"));
    EXPECT_EQ(gate.waiting(), 0);
}

// A pooled-facts answer that comes after the store and its App Store client have gone (the
// application quitting) asks that client for nothing more.
TEST_F(MonetizationStoreTest, AFactsAnswerAfterTheStoreAndItsClientHaveGoneAsksThemNothing)
{
    // The 300 ms delay leaves time to remove both objects between the request and its answer.
    cacheServer.respond("GET", appsPath, [](const RecordedRequest &) {
        FakeReply late = FakeReply::json("{}");
        late.delay = std::chrono::milliseconds(300);
        return late;
    });
    auto client = separateAppStoreClient();
    money = std::make_unique<MonetizationStore>(*store, *client, cache, &gate);
    auto loading = money->loadMonetization("budget", "us", false, user);
    ASSERT_TRUE(Support::waitUntil([&] { return count(cacheServer, appsPath) >= 1; }));

    // The store goes first because it was built on the client. The pool client is the fixture's
    // and stays alive.
    money.reset();
    client.reset();
    EXPECT_THROW(syncWait(std::move(loading)), Support::CancelledError);
    EXPECT_EQ(count(server, "/us/app/id13"), 0);
}

TEST_F(MonetizationStoreTest, OnlyTheFirstFiftyRankedAppsAreExamined)
{
    // A shared search page of 60 apps (one the store keeps from its own search holds 40).
    Services::RankedPage page;
    // Ids start at 1001, so the fiftieth app is 1050 and 1051 is the first one left out.
    page.apps = Store::Testing::storeApps(1001, 60);
    page.total = 60;
    for (const Model::AppStoreApp &app : std::as_const(page.apps))
        page.rankedIDs.append(app.trackId);
    // A held ranked page takes the place of the search, under the key term|country. Its total of
    // 60 is reported as totalCompetitors although 50 apps are examined.
    store->derivedCache().setEntry(Section::ranked, "many|us", Services::encodeRankedPage(page));

    const MonetizationSummary summary = syncWait(money->computeMonetization("many", "us", user));
    EXPECT_EQ(summary.apps.size(), 50);
    EXPECT_EQ(summary.totalCompetitors, 60);
    EXPECT_EQ(count(server, "/us/app/id1050"), 1);
    EXPECT_EQ(count(server, "/us/app/id1051"), 0);
    EXPECT_EQ(count(server, reviewsPath(1051, 1)), 0);
}

TEST_F(MonetizationStoreTest, AReadThatFailsKeepsNoSummaryAndIsAskedAgain)
{
    Services::DerivedCache &derived = store->derivedCache();
    const FakeReply pageOf13 = FakeReply::text(R"(<title>Budget 13</title><script>{"title":"In-App Purchases","summary":"No",}</script>)");
    const FakeReply reviewsOf11 = FakeReply::json(reviewFeed({{"2026-03-01T10:00:00Z", "Fine"}}));
    const struct
    {
        const char *name;
        QString path;
        FakeReply failure;
        FakeReply recovered;
    } cases[] = {
        {"the search", "/search", FakeReply::text("busy", 503), FakeReply::json(searchReply({record(11), record(12), record(13)}))},
        {"a product page", "/us/app/id13", FakeReply::text("busy", 503), pageOf13},
        {"a first review page", reviewsPath(11, 1), FakeReply::text("down", 500), reviewsOf11},
        {"a second review page", reviewsPath(11, 2), FakeReply::text("refused", 403), FakeReply::json(reviewFeed({}))},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Past the hour the previous row's pages serve, so this row reads them.
        clock->advance(Services::AppStoreClient::pagesKeptFor.count());
        // Clears what the previous row's recovered run stored; otherwise the facts would come from
        // the cache and the failing route would not be asked.
        for (const qint64 id : {11, 12, 13}) {
            for (const Section section : {Section::iap, Section::iapMiss})
                derived.removeEntry(section, MonetizationCache::iapKey("us", id));
            for (const Section section : {Section::reviewVelocity, Section::appRequests})
                derived.removeEntry(section, MonetizationCache::reviewKey("us", id));
        }
        derived.removeEntry(Section::ranked, "budget|us");
        server.route("GET", "/us/app/id13", pageOf13);
        server.route("GET", reviewsPath(11, 1), reviewsOf11);
        server.route("GET", reviewsPath(11, 2), FakeReply::json(reviewFeed({})));
        // Set after the working routes, so that for the row's path the failure is the one in
        // force.
        server.route("GET", row.path, row.failure);

        // The failed read does not throw here: the load ends normally, and the absent summary is
        // the sign that it fell short.
        syncWait(money->loadMonetization("budget", "us", false, user));
        // Nothing on show and nothing kept: the row reads "—", not "$0", and no week-long answer.
        EXPECT_FALSE(money->monetization("budget", "us"));
        EXPECT_FALSE(derived.entry(Section::monetize, "monetize|budget|us"));
        // A page that was not read is no miss and no app without reviews.
        EXPECT_FALSE(MonetizationCache::isRecentMiss(derived, "iap|us|13"));
        if (QString(row.name).contains("review")) {
            EXPECT_FALSE(MonetizationCache::requests(derived, "rev|us|11"));
        }

        // With the service back, the next unforced load reads again and keeps the whole answer.
        server.clearRequests();
        server.route("GET", row.path, row.recovered);
        const MonetizationSummary read = syncWait(money->loadMonetization("budget", "us", false, user));
        EXPECT_EQ(read.apps.size(), 3);
        EXPECT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(money->monetization("budget", "us"), read);
        EXPECT_TRUE(derived.entry(Section::monetize, "monetize|budget|us"));

        // Forget the kept summary for the next case.
        money = std::make_unique<MonetizationStore>(*store, appStoreClient, cache, &gate);
        // The derived entry has to go as well, or the next row's unforced load would be answered
        // from it.
        derived.removeEntry(Section::monetize, "monetize|budget|us");
    }
}

TEST_F(MonetizationStoreTest, WhileTheAppStoreCannotBeReachedAnEstimateInTheBackgroundEndsWithoutAsking)
{
    const auto storeGoesDown = [this] {
        // Reports unreachableAfter requests as unreached through the client's own RequestsOnWire,
        // so the hold begins without real network failures.
        for (int i = 0; i < Services::unreachableAfter; ++i) {
            Services::RequestsOnWire::Request request(appStoreClient.requestsOnWire());
            request.unreached();
        }
        server.clearRequests();
    };
    storeGoesDown();
    const MonetizationSummary ended = syncWait(money->loadMonetization("budget", "us", false, Support::FetchPriority::background));
    EXPECT_TRUE(ended.apps.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(money->monetization("budget", "us")) << "short of its market: nothing kept, the row shows its dash";

    // A person's estimate asks, and its answer ends the hold for the background too.
    EXPECT_EQ(syncWait(money->loadMonetization("budget", "us", false, user)).apps.size(), 3);
    EXPECT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(syncWait(money->loadMonetization("budget", "us", true, Support::FetchPriority::background)).apps.size(), 3);

    // Down again: what is kept is still used, and a minute after the last failure the background asks
    // again for what is not.
    storeGoesDown();
    // One second short of the retry: the forced load for "budget" still finds its three apps in
    // what is held, while "savings" would need a search and comes back empty.
    clock->advance(Services::unreachableRetry.count() - 1);
    EXPECT_EQ(syncWait(money->loadMonetization("budget", "us", true, Support::FetchPriority::background)).apps.size(), 3);
    EXPECT_TRUE(syncWait(money->loadMonetization("savings", "us", false, Support::FetchPriority::background)).apps.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    // This second completes unreachableRetry, so the limit is inclusive.
    clock->advance(1);
    EXPECT_EQ(syncWait(money->loadMonetization("savings", "us", false, Support::FetchPriority::background)).apps.size(), 3);
    EXPECT_FALSE(server.requests().isEmpty());
}

TEST_F(MonetizationStoreTest, AnEstimateWorkedOutAheadAsksEveryRequestAtBackgroundPriority)
{
    QStringList lines;
    // The sink is set through a static call and holds a reference to lines. It is removed before
    // the ASSERT, because a failing ASSERT leaves the test at once and the sink would stay behind.
    Services::RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    syncWait(money->loadMonetization("budget", "us", false, Support::FetchPriority::background));
    Services::RequestLog::setSink({});
    // The search, app 13's product page and the review pages of 11, 12 and 13.
    ASSERT_EQ(lines.size(), 1 + 1 + 5);
    // The five review reads are two pages for 11, one for 12 and two for 13. Requests to the pool
    // are not among the seven lines.
    for (const QString &line : std::as_const(lines))
        EXPECT_TRUE(line.contains(" background ") && line.contains(" sent ")) << line.toStdString();
}
