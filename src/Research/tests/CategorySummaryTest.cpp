/*
 * Tests how MarketStore obtains a category's summary: from memory, the cache file, the shared
 * cache service, or by computing it from the chart, the app look-up and the review pages. The
 * fixture runs one fake server for the App Store and one for the cache service; a test sets
 * charts, records and reviews, starts a load and then checks the figures, the requests made and
 * the entries left in the derived cache. After a load, a probe may go on reading product pages for
 * free apps without known purchases, so tests that depend on its outcome wait for it separately.
 */
#include "Research/ChartStore.h"
#include "Research/InAppPurchases.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/ReviewRates.h"
#include "Services/RequestLog.h"

#include "Model/Keychain.h"
#include "Services/ConcurrencyGate.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/WaitUntil.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using Services::CategorySummary;
using Support::FakeReply;
using Support::RecordedRequest;
using Section = Services::DerivedCache::Section;

namespace {

const Model::AppGenre games{6014, QStringLiteral("Games"), {}};

// One look-up result. The artwork address contains the id, so the expected topIcons show which app
// took which place.
QJsonObject appRecord(qint64 id, qint64 ratings, double price = 0, const QString &description = {})
{
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", QStringLiteral("App %1").arg(id)},
                       {"kind", "software"},
                       {"userRatingCount", double(ratings)},
                       {"price", price},
                       {"description", description},
                       {"artworkUrl100", QStringLiteral("https://is1.mzstatic.com/%1/100.png").arg(id)}};
}

// The order of `ids` is the chart order, and an id given twice gets two entries. An empty list
// gives a readable feed without entries, which is not the same as a failed read.
QByteArray chartFeed(const QList<qint64> &ids)
{
    QJsonArray entries;
    for (const qint64 id : ids)
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// Only the dates vary, because the tests use reviews to measure how often they arrive; rating and
// text are fixed.
QByteArray reviewFeed(const QStringList &dates)
{
    QJsonArray entries;
    for (const QString &date : dates) {
        entries.append(QJsonObject{{"updated", QJsonObject{{"label", date}}},
                                   {"im:rating", QJsonObject{{"label", "5"}}},
                                   {"title", QJsonObject{{"label", "Fine"}}},
                                   {"content", QJsonObject{{"label", "Works well."}}}});
    }
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// `section` is inserted as bare JSON members without braces. Passing "title":"Size" gives an
// object with the subtitle and that title, a page that can be read but lists no purchases.
QByteArray productPage(const QString &section)
{
    return (QStringLiteral(R"(<html><script>{"subtitle":"Pocket puzzles",)") + section + QStringLiteral("}</script></html>")).toUtf8();
}

// A summary as the cache service would hold it. The tests pass 100 apps for a complete one, which
// ends a load, and 50 for a partial one, which is only shown until something better is computed.
CategorySummary pooledSummary(int appCount)
{
    CategorySummary summary;
    summary.demand = 70;
    summary.difficulty = 40;
    summary.subscriptionShare = 0.25;
    summary.appsSampled = 80;
    summary.topIcons = {QStringLiteral("https://is1.mzstatic.com/1/100.png")};
    summary.appCount = appCount;
    return summary;
}

// Holds both servers, the cache client and the stores under test. By default the cache service
// knows no summary and no app but accepts uploads, so a test that sets nothing more makes the
// store compute.
class CategorySummaryTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The store is set through a static function and so would outlast the test; TearDown
        // clears it again.
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        cacheServer.route("GET", QStringLiteral("/api/cache/categories"), FakeReply::json("{}", 404));
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json("{}", 404));
        cacheServer.route("POST", QStringLiteral("/api/cache/apps"), FakeReply::json(R"({"ok":true})"));
        // Answers with one record per id asked for, in the order asked. `records` is read when the
        // request arrives, so tests can fill it after SetUp; an id without a record yields an
        // empty object.
        server.respond("GET", QStringLiteral("/lookup"), [this](const RecordedRequest &request) {
            QJsonArray results;
            for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(',')))
                results.append(records.value(id.toLongLong()));
            return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
        });
        makeStore();
        // A fixed rate of 2000 downloads per review for games. It has to be loaded before a
        // summary is computed, hence the wait below.
        rates = std::make_unique<ReviewRates>(
            []() -> QCoro::Task<std::optional<ReviewRates::Table>> { co_return ReviewRates::Table{{"Games", 2000}}; }, clock);
        Support::syncWait(rates->refreshIfStale());
        charts = std::make_unique<ChartStore>(*store, appStoreClient);
        // Built last because it is given plain pointers to the charts and the rates.
        market = makeMarket();
    }
    void TearDown() override
    {
        // Goes first, while the secrets and everything it points to still exist.
        market.reset();
        Model::Keychain::setStore(nullptr);
    }

    // Also stands for a restart: the new store has nothing in memory but shares the derived cache
    // with the one before it.
    std::unique_ptr<MarketStore> makeMarket()
    {
        return std::make_unique<MarketStore>(*store, appStoreClient, CategorySummarySources{charts.get(), &appStoreClient, &cache, rates.get()});
    }
    void chart(const QString &cc, const QList<qint64> &ids)
    {
        server.route("GET", QStringLiteral("/%1/rss/topgrossingapplications/limit=100/genre=6014/json").arg(cc),
                     FakeReply::json(chartFeed(ids)));
    }
    // The second page is always empty, so an app's reviews are just the dates passed. Calling it
    // again for the same app replaces the earlier answers.
    void reviews(const QString &cc, qint64 id, const QStringList &page1)
    {
        server.route("GET", QStringLiteral("/%1/rss/customerreviews/page=1/id=%2/sortby=mostrecent/json").arg(cc).arg(id),
                     FakeReply::json(reviewFeed(page1)));
        server.route("GET", QStringLiteral("/%1/rss/customerreviews/page=2/id=%2/sortby=mostrecent/json").arg(cc).arg(id),
                     FakeReply::json(reviewFeed({})));
    }
    // Sets what the cache service holds for any category; without a value it answers 404, the same
    // as the default in SetUp.
    void pool(const std::optional<QJsonObject> &summary)
    {
        cacheServer.route("GET", QStringLiteral("/api/cache/categories"),
                          summary ? FakeReply::json(QJsonDocument(*summary).toJson()) : FakeReply::json("{}", 404));
    }
    int chartReads(const QString &cc = QStringLiteral("us")) const
    {
        return server.requestCount("GET", QStringLiteral("/%1/rss/topgrossingapplications/limit=100/genre=6014/json").arg(cc));
    }
    // Watches the games probe in the us storefront only. The assertion at the end returns from
    // this helper and not from the calling test, which records the failure and goes on.
    void waitForProbes()
    {
        QDeadlineTimer deadline(20000);
        // Each round waits 50 ms at most, so the 20 second limit is noticed even when no event
        // arrives.
        while (market->isProbingCatalog(games.id, QStringLiteral("us")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(market->isProbingCatalog(games.id, QStringLiteral("us")));
    }
    // The default age is seven days in seconds. Look-ups of purchase misses pass 86400 instead,
    // because a miss counts for one day only.
    std::optional<QJsonValue> cached(Section section, const QString &key, double age = 604800)
    {
        return store->derivedCache().freshValue(section, key, age);
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::FakeHttpServer cacheServer;
    // Its initialiser reads the base URL of cacheServer, which must therefore be declared above
    // it.
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    QHash<qint64, QJsonObject> records;
    // Rates and charts come before the market so that they are destroyed after it.
    std::unique_ptr<ReviewRates> rates;
    std::unique_ptr<ChartStore> charts;
    std::unique_ptr<MarketStore> market;
};

} // namespace

TEST_F(CategorySummaryTest, ComputesTheChartsFigures)
{
    // The chart lists app 1 twice (both records take its first place); 1 names a subscription and has fresh purchases, 2 is paid and has no
    // reviews, 3 is free and priced by the cache service.
    records[1] = appRecord(1, 999, 0, QStringLiteral("Unlock everything with a Free Trial."));
    records[2] = appRecord(2, 9, 2.99);
    records[3] = appRecord(3, 0);
    chart(QStringLiteral("us"), {1, 2, 1, 3});
    // Three prices whose middle one, 4.99, is the price the revenue below is worked out with.
    store->derivedCache().setEntry(Section::iap, QStringLiteral("iap|us|1"),
                                   AppIAPInfo{true, {{"Coins", 0.99}, {"Pro", 4.99}, {"All", 9.99}}}.toJson());
    // Replaces the 404 from SetUp: only app 3 is known to the service, so its price can come from
    // nowhere else.
    cacheServer.respond("GET", QStringLiteral("/api/cache/apps"), [](const RecordedRequest &request) {
        if (request.query().queryItemValue(QStringLiteral("id")) == QStringLiteral("3"))
            return FakeReply::json(R"({"iap":{"hasIAP":true,"items":[{"name":"Gems","price":1.99}]}})");
        return FakeReply::json("{}", 404);
    });
    // Two reviews ten days apart are expected to count as 2 / 10 = 0.2 a day, and app 3's single
    // review as 1 a day.
    reviews(QStringLiteral("us"), 1, {"2026-02-20T10:00:00-07:00", "2026-02-10T10:00:00-07:00"});
    reviews(QStringLiteral("us"), 2, {});
    reviews(QStringLiteral("us"), 3, {"2026-02-25T10:00:00-07:00"});

    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    const auto summary = market->categorySummary(games.id);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->appCount, 4) << "both entries of app 1 count";
    EXPECT_EQ(summary->topIcons, (QStringList{"https://is1.mzstatic.com/1/100.png", "https://is1.mzstatic.com/1/100.png",
                                             "https://is1.mzstatic.com/2/100.png", "https://is1.mzstatic.com/3/100.png"}));
    // 999 + 9 + 0: the second chart entry of app 1 adds no ratings, although it does count in
    // appCount and in the icons.
    EXPECT_EQ(summary->audience, 1008.0);
    EXPECT_EQ(summary->demand, 35);      // log10(1009) / 8.5
    // The median is taken over the three different apps (0, 9, 999); with app 1 counted twice it
    // would not be 9.
    EXPECT_EQ(summary->difficulty, 17);  // median 9: log10(10) / 6
    EXPECT_EQ(summary->pricedApps, 2);
    // Apps 1 and 3; without a review there is no rate to measure for app 2.
    EXPECT_EQ(summary->appsSampled, 2);
    // App 1 has 0.2 * 2000 = 400 downloads a day, or 12,000 in 30 days, and app 3 has 2000 a day,
    // or 60,000. These are the volumes used in the revenue below.
    EXPECT_EQ(summary->estDailyDownloads, 2400); // 2000 downloads per review × (0.2 + 1) reviews a day
    ASSERT_TRUE(summary->estMonthlyRevenue);
    // Subscription: 4.99 × 12,000 × 0.03; one-time purchases: 1.99 × 60,000 × 0.025.
    EXPECT_NEAR(*summary->estMonthlyRevenue, 1796.4 + 2985.0, 1e-6);
    // One of three different apps: only app 1's description mentions a trial.
    EXPECT_DOUBLE_EQ(summary->subscriptionShare, 1.0 / 3.0);
    EXPECT_FALSE(summary->isComplete());
    EXPECT_FALSE(market->isLoadingCategorySummary(games.id));
    EXPECT_FALSE(market->isProbingCatalog(games.id, QStringLiteral("us"))) << "every free app had a price";

    ASSERT_TRUE(cached(Section::categorySummary, QStringLiteral("catsum|6014|us")));
    // Reading the stored JSON back must give an equal summary, so a field left out when writing or
    // reading would show up here.
    EXPECT_EQ(CategorySummary::fromJson(cached(Section::categorySummary, QStringLiteral("catsum|6014|us"))->toObject()), *summary);
    EXPECT_DOUBLE_EQ(cached(Section::reviewVelocity, QStringLiteral("rev|us|1"))->toDouble(), 0.2);
    EXPECT_FALSE(cached(Section::reviewVelocity, QStringLiteral("rev|us|2"))) << "no reviews: nothing stored";
    // An empty first page means there is nothing further, so the second is not asked for.
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/rss/customerreviews/page=2/id=2/sortby=mostrecent/json")), 0);

    // Incomplete: an unforced load computes again, but the velocities are reused for a week, and app
    // 2's empty first page, read a moment ago, is not read again.
    const int reviewReads = int(server.requests().size());
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(chartReads(), 2);
    EXPECT_EQ(int(server.requests().size()) - reviewReads, 2) << "chart and look-up";
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/rss/customerreviews/page=1/id=2/sortby=mostrecent/json")), 1);
}

// The warm-up's summaries read a whole chart and two review pages of every app in it: none of that
// may go ahead of what the user waits for.
TEST_F(CategorySummaryTest, ABackgroundSummaryReadsItsChartAndReviewsAtBackgroundPriority)
{
    records[1] = appRecord(1, 999, 0);
    records[2] = appRecord(2, 9, 2.99);
    chart(QStringLiteral("us"), {1, 2});
    reviews(QStringLiteral("us"), 1, {"2026-02-20T10:00:00-07:00"});
    reviews(QStringLiteral("us"), 2, {"2026-02-21T10:00:00-07:00"});
    QStringList lines;
    // The sink holds a reference to a local list, so it must be cleared before the test ends. That
    // happens ahead of the first ASSERT, which could leave the function early.
    Services::RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::background));
    Services::RequestLog::setSink({});

    ASSERT_TRUE(market->categorySummary(games.id));
    int reviewPages = 0;
    for (const QString &line : std::as_const(lines)) {
        // Holds for every line logged during the load, so a single read at another priority fails
        // the test.
        EXPECT_TRUE(line.contains(QStringLiteral(" background "))) << line.toStdString();
        reviewPages += line.contains(QStringLiteral("/rss/customerreviews/")) ? 1 : 0;
    }
    // Two apps with two pages each. The count also proves that the loop above really saw review
    // requests.
    EXPECT_EQ(reviewPages, 4);
}

// The categories page asks at user priority while it is shown; the market warm-up may be summing the
// same category up in the background, behind its other background reads at the pacers. The page's
// load takes that run over instead of waiting for it, and what the run read is not read again.
TEST_F(CategorySummaryTest, APersonsLoadTakesOverABackgroundRunOfTheSameSummary)
{
    for (const qint64 id : {1, 2, 3}) {
        records[id] = appRecord(id, 100 * id);
        reviews(QStringLiteral("us"), id, {"2026-02-20T10:00:00-07:00"});
    }
    chart(QStringLiteral("us"), {1, 2, 3});
    const QString stuck = QStringLiteral("/us/rss/customerreviews/page=1/id=2/sortby=mostrecent/json");
    FakeReply slow = FakeReply::json(reviewFeed({"2026-02-20T10:00:00-07:00"}));
    // Far longer than the 20 seconds allowed further down, so the test can pass only if the second
    // load does not wait for this answer.
    slow.delay = std::chrono::minutes(10);
    server.route("GET", stuck, slow);

    bool warmed = false;
    // Market and flag are parameters and not captures: the lambda is a temporary that is gone
    // after this statement, while the coroutine keeps its parameters.
    auto warming = [](MarketStore &market, bool &done) -> QCoro::Task<> {
        co_await market.loadCategorySummary(games, false, Support::FetchPriority::background);
        done = true;
    }(*market, warmed);
    // Now the background run is known to hang at app 2: app 1 has been measured and app 3 has not
    // been started.
    ASSERT_TRUE(Support::waitUntil([&] { return server.requestCount("GET", stuck) == 1; }));
    // Applies to later requests only; the one already received keeps its long delay.
    server.route("GET", stuck, FakeReply::json(reviewFeed({"2026-02-20T10:00:00-07:00"})));

    QStringList lines;
    Services::RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    bool asked = false;
    auto asking = [](MarketStore &market, bool &done) -> QCoro::Task<> {
        co_await market.loadCategorySummary(games, false, Support::FetchPriority::user);
        done = true;
    }(*market, asked);
    // Both callers must finish, so the background load may not be left hanging when its run is
    // taken over.
    EXPECT_TRUE(Support::waitUntil([&] { return asked && warmed; }, std::chrono::seconds(20)))
        << "the page's load waited for the background run";
    Services::RequestLog::setSink({});

    ASSERT_TRUE(market->categorySummary(games.id));
    EXPECT_EQ(market->categorySummary(games.id)->appsSampled, 3);
    EXPECT_FALSE(market->isLoadingCategorySummary(games.id));
    // Its review pages go at user priority (the product pages of the probe it starts, as ever, in
    // the background).
    int reviewPages = 0;
    for (const QString &line : std::as_const(lines)) {
        // Looks at requests going out only; other log lines about the same page would otherwise be
        // counted as well.
        if (!line.contains(QStringLiteral(" sent ")) || !line.contains(QStringLiteral("/rss/customerreviews/")))
            continue;
        ++reviewPages;
        EXPECT_TRUE(line.contains(QStringLiteral(" user "))) << line.toStdString();
    }
    EXPECT_EQ(reviewPages, 4) << "app 2's first page again, its second, and both of app 3";
    // App 1 was measured by the background run; the page's run reads only what was left.
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/rss/customerreviews/page=1/id=1/sortby=mostrecent/json")), 1);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/rss/customerreviews/page=1/id=3/sortby=mostrecent/json")), 1);
    // (A chart of three apps is short of a full one, so the page's run reads it again.)
    EXPECT_EQ(chartReads(), 2);
}

// The research screens read the same apps for different figures: the review pages a category's
// summary read are not read again for the estimates of a market of those apps.
TEST_F(CategorySummaryTest, TheEstimatesOfAMarketReadNoReviewPageTheSummaryHasJustRead)
{
    QJsonArray results;
    for (const qint64 id : {1, 2}) {
        records[id] = appRecord(id, 100 * id);
        // The search returns the same two apps that the chart lists, so both features want the
        // same review pages.
        results.append(records[id]);
        reviews(QStringLiteral("us"), id, {"2026-02-20T10:00:00-07:00"});
    }
    chart(QStringLiteral("us"), {1, 2});
    server.route("GET", QStringLiteral("/search"),
                 FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", 2}, {"results", results}}).toJson()));
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    // The probe reads product pages too. It has to be done before the monetization starts, so that
    // the latter can find the results instead of asking at the same time.
    waitForProbes();

    // Declared before the store that receives its address, so that it outlives it.
    Services::ConcurrencyGate gate{3};
    MonetizationStore money(*store, appStoreClient, cache, &gate);
    EXPECT_EQ(Support::syncWait(money.loadMonetization("puzzles", "us", false, Support::FetchPriority::user)).apps.size(), 2);
    for (const qint64 id : {1, 2}) {
        for (const int page : {1, 2}) {
            EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/rss/customerreviews/page=%1/id=%2/sortby=mostrecent/json")
                                                     .arg(page)
                                                     .arg(id)),
                      1)
                << "app " << id << " page " << page;
        }
        // Holds for the probe and the monetization together: whichever reads a product page first
        // does so for both.
        EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id%1").arg(id)), 1) << "app " << id;
    }
}

TEST_F(CategorySummaryTest, MemoryCacheAndPooledSummariesEndALoadWhenComplete)
{
    records[1] = appRecord(1, 50);
    chart(QStringLiteral("us"), {1});
    reviews(QStringLiteral("us"), 1, {});

    // A pooled complete summary ends the load and is kept.
    pool(pooledSummary(100).toJson());
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(market->categorySummary(games.id), pooledSummary(100));
    EXPECT_TRUE(cached(Section::categorySummary, QStringLiteral("catsum|6014|us")));
    // No chart read at all: a complete pooled summary replaces the whole computation.
    EXPECT_EQ(chartReads(), 0);

    // In memory: nothing is asked at all.
    const int asked = int(cacheServer.requests().size());
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(int(cacheServer.requests().size()), asked);

    // A new store (after a restart) takes it from the cache file for seven days.
    market = makeMarket();
    // One second short of seven days (604800 s), the last moment at which the entry still counts
    // as fresh.
    clock->advance(604799);
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(market->categorySummary(games.id), pooledSummary(100));
    EXPECT_EQ(int(cacheServer.requests().size()), asked);

    // Stale: a partial pooled summary is shown while nothing else is, then the computed one replaces it.
    clock->advance(1);
    // The entry is now exactly seven days old and no longer fresh. A new store is needed because
    // the old one would still answer from memory.
    market = makeMarket();
    pool(pooledSummary(50).toJson());
    // Records what is on show at every change, since the partial summary is visible only for a
    // while and cannot be seen after the load.
    QList<std::optional<CategorySummary>> shown;
    QObject::connect(market.get(), &MarketStore::categorySummaryChanged, market.get(),
                     [&] { shown.append(market->categorySummary(games.id)); });
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains(pooledSummary(50)));
    EXPECT_EQ(chartReads(), 1);
    // The computed summary wins even though it covers one app and the pooled one claimed 50.
    EXPECT_EQ(market->categorySummary(games.id)->appCount, 1);

    // A pooled summary out of range is refused like none: computed.
    QJsonObject broken = pooledSummary(100).toJson();
    // A share cannot exceed 1, so this summary has to be rejected although it counts 100 apps and
    // would otherwise end the load.
    broken.insert(QStringLiteral("subscriptionShare"), 3);
    pool(broken);
    Support::syncWait(market->loadCategorySummary(games, true, Support::FetchPriority::user));
    EXPECT_EQ(chartReads(), 2);
    EXPECT_EQ(market->categorySummary(games.id)->appCount, 1);
}

TEST_F(CategorySummaryTest, AnEmptyChartKeepsWhatIsOnShow)
{
    // The chart is read successfully but lists nothing, so there is nothing to compute and the
    // partial pooled summary is the best there is.
    chart(QStringLiteral("us"), {});
    pool(pooledSummary(50).toJson());
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(market->categorySummary(games.id), pooledSummary(50));
    EXPECT_FALSE(market->isLoadingCategorySummary(games.id));
    // A partial summary is shown but not stored, so the next load tries again instead of relying
    // on it for a week.
    EXPECT_FALSE(cached(Section::categorySummary, QStringLiteral("catsum|6014|us")));
}

TEST_F(CategorySummaryTest, AProbeReadsPagesUploadsAndReloadsInTheStorefrontItStartedIn)
{
    // Three free apps without prices: 11 lists purchases, 12's page says nothing, 13's cannot be had.
    for (const qint64 id : {11, 12, 13}) {
        records[id] = appRecord(id, 100);
        reviews(QStringLiteral("us"), id, {});
    }
    chart(QStringLiteral("us"), {11, 12, 13});
    server.route("GET", QStringLiteral("/us/app/id11"),
                 FakeReply::text(productPage(QStringLiteral(R"("title":"In-App Purchases","summary":"Yes",)"
                                                            R"("items":[["Pro Pack","$4.99"]],"$kind":"Annotation","title":"Size")"))));
    server.route("GET", QStringLiteral("/us/app/id12"), FakeReply::text(productPage(QStringLiteral(R"("title":"Size")"))));
    server.route("GET", QStringLiteral("/us/app/id13"), FakeReply::text("gone", 404));
    // The user switches to another storefront while the summary is computed.
    server.respond("GET", QStringLiteral("/lookup"), [this](const RecordedRequest &request) {
        // Runs while the load is waiting for its look-up, after the chart was read for us. From
        // here on, anything that uses the selected country instead of the one the load began with
        // would go to gb.
        store->selectCountry(Model::Country::lookup(QStringLiteral("gb")));
        QJsonArray results;
        for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(',')))
            results.append(records.value(id.toLongLong()));
        return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
    });

    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    EXPECT_EQ(store->selectedCountry().code, QStringLiteral("gb"));
    EXPECT_TRUE(market->categorySummaryByKey().contains(QStringLiteral("catsum|6014|us")));
    // The load returns before the product pages are read; the probe goes on by itself.
    EXPECT_TRUE(market->isProbingCatalog(games.id, QStringLiteral("us")));
    waitForProbes();

    const auto info = cached(Section::iap, QStringLiteral("iap|us|11"));
    ASSERT_TRUE(info);
    EXPECT_EQ(AppIAPInfo::fromJson(info->toObject()), (AppIAPInfo{true, {{"Pro Pack", 4.99}}}));
    // A page without purchases (12) and a page that does not exist (13, status 404) both count as
    // a miss. A server error is treated differently, as the last test shows.
    EXPECT_TRUE(cached(Section::iapMiss, QStringLiteral("iap|us|12"), 86400));
    EXPECT_TRUE(cached(Section::iapMiss, QStringLiteral("iap|us|13"), 86400));
    EXPECT_FALSE(cached(Section::iapMiss, QStringLiteral("iap|us|11"), 86400));

    QList<RecordedRequest> uploads;
    for (const RecordedRequest &request : cacheServer.requests()) {
        if (request.method == "POST" && request.path() == QStringLiteral("/api/cache/apps"))
            uploads.append(request);
    }
    // Only app 11's page brought purchases. App 12's page also has a subtitle, but no upload is
    // expected for it.
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(uploads.first().body).object();
    EXPECT_EQ(body, (QJsonObject{{"appId", 11}, {"country", "us"},
                                 {"facts", QJsonObject{{"subtitle", "Pocket puzzles"},
                                                       {"iap", QJsonObject{{"hasIAP", true},
                                                                           {"items", QJsonArray{QJsonObject{{"name", "Pro Pack"}, {"price", 4.99}}}}}}}}}));

    // One forced reload, in us though gb is selected now, which priced app 11 and probed no more.
    EXPECT_EQ(chartReads(QStringLiteral("us")), 2);
    EXPECT_EQ(chartReads(QStringLiteral("gb")), 0);
    // App 11 now has a price, which shows that the reload used what the probe had stored.
    EXPECT_EQ(market->categorySummaryByKey().value(QStringLiteral("catsum|6014|us")).pricedApps, 1);
    // The reload after the probe finds purchases or a fresh miss for each app, so no page is read
    // twice and the probe does not start itself over and over.
    for (const qint64 id : {11, 12, 13})
        EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id%1").arg(id)), 1);

    // A fresh miss is skipped for a day; after 25 hours the page is read again.
    clock->advance(23 * 3600);
    // The storefront is named explicitly because gb is still selected.
    Support::syncWait(market->loadCategorySummary(games, true, Support::FetchPriority::user, QStringLiteral("us")));
    waitForProbes();
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id12")), 1);
    // 23 + 2 = 25 hours since the miss, just past the day for which it counts.
    clock->advance(2 * 3600);
    Support::syncWait(market->loadCategorySummary(games, true, Support::FetchPriority::user, QStringLiteral("us")));
    waitForProbes();
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id12")), 2);
}

TEST_F(CategorySummaryTest, ASweepVisitsEveryGenreInOrderUntilCancelled)
{
    // Filled by the server in the order the requests arrive, which makes it the record of the
    // sweep's order.
    QList<int> genres;
    Support::CancelSource cancel;
    bool loadingShown = false;
    cacheServer.respond("GET", QStringLiteral("/api/cache/categories"), [&](const RecordedRequest &request) {
        genres.append(request.query().queryItemValue(QStringLiteral("genre")).toInt());
        // Checked during the first request, for the genre that the sweep reaches last.
        if (genres.size() == 1)
            loadingShown = market->isLoadingCategorySummary(6001) && market->isSweepingCategories();
        // Cancels while the third category is being answered: that one is still kept, as checked
        // below, and the fourth is never asked for.
        if (genres.size() == 3)
            cancel.cancel();
        // A complete summary ends each category's load after one request, so no chart, look-up or
        // review answers are needed for the other genres.
        return FakeReply::json(QJsonDocument(pooledSummary(100).toJson()).toJson());
    });
    Support::syncWait(market->sweepCategorySummaries(Support::FetchPriority::user, cancel.token()));
    EXPECT_EQ(genres, (QList<int>{6014, 6016, 6008}));
    EXPECT_TRUE(loadingShown) << "a category not reached yet shows as loading during the sweep";
    EXPECT_FALSE(market->isSweepingCategories());
    EXPECT_TRUE(market->categorySummary(6008));
    EXPECT_FALSE(market->categorySummary(6005));
    EXPECT_FALSE(market->isLoadingCategorySummary(6005));

    // Uncancelled, it runs through the 24 genres; held summaries cost nothing.
    Support::syncWait(market->sweepCategorySummaries(Support::FetchPriority::user));
    // Three from the cancelled sweep and 21 more, so the first three were not asked for again.
    EXPECT_EQ(genres.size(), 24);
    EXPECT_EQ(genres.last(), 6001);
}

// The category store may go away while its probe reads product pages: the probe finishes reading
// and sharing what the pages say, and writes nothing into the workspace's cache once the store is gone.
TEST_F(CategorySummaryTest, AProbeOutlivingItsStoreSharesWhatItReadsAndWritesNothing)
{
    const QList<qint64> ids{11, 12, 13, 14};
    QSet<qint64> readAfterTheStore;
    for (const qint64 id : ids) {
        records[id] = appRecord(id, 100);
        reviews(QStringLiteral("us"), id, {});
        server.respond("GET", QStringLiteral("/us/app/id%1").arg(id), [this, id, &readAfterTheStore](const RecordedRequest &) {
            // The pointer is null once the test has destroyed the store, so the set collects
            // exactly the apps whose pages were served after that.
            if (!market)
                readAfterTheStore.insert(id);
            return FakeReply::text(productPage(QStringLiteral(R"("title":"In-App Purchases","summary":"Yes",)"
                                                              R"("items":[["Pro Pack","$4.99"]],"$kind":"Annotation","title":"Size")")));
        });
    }
    chart(QStringLiteral("us"), ids);
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    ASSERT_TRUE(market->isProbingCatalog(games.id, QStringLiteral("us")));
    // Destroyed in the middle of the probe. The clients, the cache service and the workspace store
    // belong to the fixture and live on, which allows the probe to finish.
    market.reset();

    const auto uploads = [this] {
        int count = 0;
        for (const RecordedRequest &request : cacheServer.requests())
            count += request.method == "POST" && request.path() == QStringLiteral("/api/cache/apps") ? 1 : 0;
        return count;
    };
    QDeadlineTimer deadline(20000);
    // There is no market left to ask whether it is still probing, so the uploads themselves show
    // when the probe is done.
    while (uploads() < int(ids.size()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(uploads(), ids.size()) << "every page read is shared";
    // Without at least one page served after the store was gone, the loop below would check
    // nothing and pass.
    ASSERT_FALSE(readAfterTheStore.isEmpty());
    // Pages served earlier are left out, because their purchases may have been written while the
    // store still existed.
    for (const qint64 id : std::as_const(readAfterTheStore))
        EXPECT_FALSE(cached(Section::iap, QStringLiteral("iap|us|%1").arg(id))) << id;
    EXPECT_EQ(chartReads(QStringLiteral("us")), 1) << "no reload without the store";
}

TEST_F(CategorySummaryTest, ReviewAndProductPagesThatFailAreNeverKeptAsAnAnswer)
{
    // A full chart: 99 paid apps and one free one without known purchases; every review page fails
    // and so does the free app's product page.
    QList<qint64> ids;
    for (qint64 id = 1; id <= 100; ++id) {
        // The 100 apps make the chart full, so a short chart cannot be the reason for the partial
        // result. App 1 alone is free and so the only one the probe has to look at.
        records[id] = appRecord(id, 100 * id, id == 1 ? 0 : 1.99);
        ids.append(id);
        for (const int page : {1, 2})
            server.route("GET", QStringLiteral("/us/rss/customerreviews/page=%1/id=%2/sortby=mostrecent/json").arg(page).arg(id),
                         FakeReply::text("down", 500));
    }
    chart(QStringLiteral("us"), ids);
    server.route("GET", QStringLiteral("/us/app/id1"), FakeReply::text("busy", 503));

    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    waitForProbes();
    const auto shown = market->categorySummary(games.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->appCount, 100);
    EXPECT_EQ(shown->appsSampled, 0);
    // Without a single measured app there is no estimate at all, not an estimate of zero.
    EXPECT_FALSE(shown->estDailyDownloads);
    // All 100 apps are listed, so the failed reads alone must mark this summary as partial.
    EXPECT_TRUE(market->isPartialCategorySummary(QStringLiteral("catsum|6014|us")));
    EXPECT_FALSE(cached(Section::categorySummary, QStringLiteral("catsum|6014|us"))) << "a failed read is kept for no week";
    // Status 503 says nothing about the app; recording a miss would keep the page from being read
    // again for a day.
    EXPECT_FALSE(cached(Section::iapMiss, QStringLiteral("iap|us|1"), 86400)) << "an unread page is no miss";
    EXPECT_FALSE(cached(Section::reviewVelocity, QStringLiteral("rev|us|1")));

    // The services are back: the next unforced load reads again and keeps the whole summary.
    for (qint64 id = 1; id <= 100; ++id)
        reviews(QStringLiteral("us"), id, {"2026-02-25T10:00:00-07:00"});
    // The page can now be read but lists no purchases, which is a real answer and becomes a miss
    // below.
    server.route("GET", QStringLiteral("/us/app/id1"), FakeReply::text(productPage(QStringLiteral(R"("title":"Size")"))));
    // Not forced: the partial mark alone must make the store compute again in spite of the summary
    // it holds in memory.
    Support::syncWait(market->loadCategorySummary(games, false, Support::FetchPriority::user));
    waitForProbes();
    const auto read = market->categorySummary(games.id);
    ASSERT_TRUE(read);
    // Every app counts now, so no failed read from the first load was remembered as "no reviews".
    EXPECT_EQ(read->appsSampled, 100);
    EXPECT_FALSE(market->isPartialCategorySummary(QStringLiteral("catsum|6014|us")));
    ASSERT_TRUE(cached(Section::categorySummary, QStringLiteral("catsum|6014|us")));
    EXPECT_TRUE(cached(Section::iapMiss, QStringLiteral("iap|us|1"), 86400));
}
