/*
 * Checks the market store's two kinds of load for a category: exploring its terms, and reading a
 * market from those terms. The derived cache belongs to the underlying store and outlives a
 * MarketStore, so a test can make a new MarketStore to tell cached results from those in memory.
 * MarketStoreTest scripts the exploration and counts its model calls; CategoryMarketTest adds a
 * fake App Store server and looks at its searches. Tests that need a load in flight set holdModel,
 * start the load, then clear holdModel and fire modelGate before waiting for the result.
 */
#include "Research/MarketStore.h"
#include "Research/MarketRead.h"
#include "Research/MarketSummary.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Store/tests/StoreFixture.h"
#include "Support/Wakeup.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;

namespace {

class MarketStoreTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        store->setSelectedCountry(Model::Country::lookup(QStringLiteral("us")));
        // "chess" is found under the category's own name and also first among the hints of "ch",
        // which gives it the highest demand of the three terms.
        hints.replies = {{"games", {"chess", "sudoku", "puzzle games"}}, {"ch", FakeHints::tenWith("chess")}};
        markets = std::make_unique<MarketStore>(*store, sources());
    }
    // The market store was built on *store, so it is let go while the fixture's store still
    // exists.
    void TearDown() override { markets.reset(); }

    ExplorationSources sources()
    {
        ExplorationSources s;
        s.storefront = [] { return Model::Country::lookup(QStringLiteral("zz")); }; // the store's own is used
        s.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> { co_return {}; };
        s.hints = hints.lookup();
        s.relatedPhrases = [this](QString, QStringList, QStringList) -> QCoro::Task<QStringList> {
            // An exploration asks for related phrases once, so this counter tells whether a load
            // explored or used a list it already had. It is raised before the wait, so a held load
            // is counted too.
            ++modelCalls;
            if (holdModel)
                co_await modelGate.wait();
            co_return QStringList{};
        };
        s.trackedPhrases = [](QString) { return QSet<QString>{QStringLiteral("chess")}; };
        s.rankedApps = [this](QString term, QString code) -> QCoro::Task<Services::RankedPage> {
            // The term is recorded with its storefront, so a load that drifts to another country
            // shows up.
            searched.append(term + QLatin1Char('|') + code);
            co_return Services::RankedPage{empty ? 0 : 120, empty ? QList<Model::AppStoreApp>{}
                                                                  : Store::Testing::storeApps(1, 3),
                                           {}};
        };
        return s;
    }

    FakeHints hints;
    int modelCalls = 0;
    bool holdModel = false;
    bool empty = false;
    Support::Wakeup modelGate;
    QStringList searched;
    // Declared last, so it is destroyed before the hints, gate and counters that its sources reach
    // through the fixture.
    std::unique_ptr<MarketStore> markets;
};

} // namespace

TEST_F(MarketStoreTest, ExploresTheCategoryReportsProgressAndCachesForSevenDays)
{
    holdModel = true;
    // A QCoro task starts running at once, so when this returns the load has already reached the
    // gate and its progress can be read.
    auto loading = markets->loadCategoryTerms(QStringLiteral("Games"), false, Support::FetchPriority::user);
    EXPECT_TRUE(markets->isLoadingCategoryTerms(QStringLiteral("Games")));
    EXPECT_EQ(markets->categoryProgressText(QStringLiteral("Games")),
              QStringLiteral("Filtering to terms with the same intent…"));
    // Cleared before the gate fires, so that a later exploration does not stop there again.
    holdModel = false;
    modelGate.fire();
    Support::syncWait(std::move(loading));

    const QString key = QStringLiteral("cat|Games|us");
    // The shared category list keeps phrases an app tracks ("chess"); the terms are searched in "us",
    // highest demand first (chess 100 after "ch", puzzle games 27 through "games", sudoku 9 from its results).
    ASSERT_TRUE(markets->categoryTerms(QStringLiteral("Games")).has_value());
    EXPECT_EQ(Testing::textsOf(*markets->categoryTerms(QStringLiteral("Games"))), (QStringList{"chess", "puzzle games", "sudoku"}));
    EXPECT_TRUE(searched.contains(QStringLiteral("chess|us")));
    EXPECT_FALSE(markets->isLoadingCategoryTerms(QStringLiteral("Games")));
    EXPECT_FALSE(markets->categoryProgressText(QStringLiteral("Games")).has_value());
    // The list is read back from the derived cache itself, with seven days (604800 seconds) as the
    // oldest age accepted.
    EXPECT_EQ(store->derivedCache().freshValue(Services::DerivedCache::Section::categoryTerms, key, 604800)->toArray().size(), 3);

    // Six days on, a new store takes the cached list without a request; at eight days it explores again.
    clock->advance(6 * 86400);
    // A new MarketStore starts with nothing in memory, so the list it shows after this load came
    // from the derived cache.
    markets = std::make_unique<MarketStore>(*store, sources());
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false, Support::FetchPriority::user));
    EXPECT_EQ(modelCalls, 1);
    EXPECT_EQ(markets->categoryTerms(QStringLiteral("Games"))->size(), 3);
    // Six and two days make eight, past the seven for which the list is kept.
    clock->advance(2 * 86400);
    markets = std::make_unique<MarketStore>(*store, sources());
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false, Support::FetchPriority::user));
    EXPECT_EQ(modelCalls, 2);
}

// A market read that goes on after the workspace's store and App Store client have gone (work
// resumed while the application quits) asks the client nothing.
TEST_F(MarketStoreTest, ReadsAfterTheStoreAndItsClientHaveGoneAskNothing)
{
    auto client = separateAppStoreClient();
    // The sources are made while the store and the client exist and are called after both are
    // gone, so the callbacks themselves have to notice it.
    const MarketReadSources sources = marketReadSources(*store, *client, {});
    markets.reset();
    store.reset();
    client.reset();
    // Search and hints answer with no value, as for a failed request, while reviews answer with an
    // empty list.
    EXPECT_FALSE(Support::syncWait(sources.search(QStringLiteral("chess"), QStringLiteral("us"), 200)).has_value());
    EXPECT_FALSE(Support::syncWait(sources.hints(QStringLiteral("chess"), 143441)).has_value());
    EXPECT_TRUE(Support::syncWait(sources.reviews(51, QStringLiteral("us"))).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MarketStoreTest, AForcedLoadThatFindsNothingKeepsTheEarlierList)
{
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false, Support::FetchPriority::user));
    const auto earlier = markets->categoryTerms(QStringLiteral("Games"));
    ASSERT_TRUE(earlier.has_value());
    empty = true; // every search now lists no app: nothing measurable
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), true, Support::FetchPriority::user));
    EXPECT_EQ(markets->categoryTerms(QStringLiteral("Games")), earlier);
    // Two model calls show that the forced load did explore again: the list was kept because the
    // result was empty, not because the load was skipped.
    EXPECT_EQ(modelCalls, 2);
}

TEST_F(MarketStoreTest, ALoadStaysInItsStorefrontAndTheOtherFlagEndsAtOnce)
{
    holdModel = true;
    auto loading = markets->loadCategoryTerms(QStringLiteral("Games"), false, Support::FetchPriority::user);
    // While it runs, a forced load of the same category ends at once, and the storefront changes.
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), true, Support::FetchPriority::user));
    // The gate is still closed, so a second exploration would have held up the wait above; the
    // count of one confirms that none was started.
    EXPECT_EQ(modelCalls, 1);
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    holdModel = false;
    modelGate.fire();
    Support::syncWait(std::move(loading));

    // The load keeps the storefront it began with, so its result lands under "us" although "gb" is
    // selected by the time it finishes.
    EXPECT_TRUE(markets->categoryTermsByKey().contains(QStringLiteral("cat|Games|us")));
    EXPECT_FALSE(markets->categoryTermsByKey().contains(QStringLiteral("cat|Games|gb")));
    for (const QString &search : std::as_const(searched))
        EXPECT_TRUE(search.endsWith(QStringLiteral("|us"))) << search.toStdString();
    EXPECT_FALSE(markets->categoryTerms(QStringLiteral("Games")).has_value()) << "the readers follow the selection";
}

namespace {

// The market read goes to the App Store on a fake server; the category's terms come from the
// scripted exploration above.
class CategoryMarketTest : public MarketStoreTest
{
protected:
    void SetUp() override
    {
        MarketStoreTest::SetUp();
        // A search gets these two apps whatever its term, and a hint lookup gets an empty list, so
        // the terms are measured from their searches alone.
        server.route("GET", QStringLiteral("/search"),
                     Support::FakeReply::json(R"({"resultCount":2,"results":[{"trackId":51,"trackName":"Chess Pro"},)"
                                              R"({"trackId":52,"trackName":"Sudoku Daily"}]})"));
        server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"),
                     Support::FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
        makeMarkets();
    }

    void makeMarkets()
    {
        // A new MarketStore forgets what the last one held in memory, while the derived cache
        // stays with *store.
        markets = std::make_unique<MarketStore>(*store, sources(), CategorySummarySources{},
                                                marketReadSources(*store, appStoreClient, {}));
    }

    // The terms the App Store was searched for, sorted, and the storefronts asked.
    QStringList marketSearches(QSet<QString> *storefronts = nullptr) const
    {
        QStringList terms;
        for (const auto &request : server.requests()) {
            // Hint requests reach the same server and are passed over. A term is kept as often as
            // it was searched, so repeats would show in the sorted list.
            if (request.path() != QStringLiteral("/search"))
                continue;
            terms.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
            if (storefronts)
                storefronts->insert(request.query().queryItemValue(QStringLiteral("country")).toLower());
        }
        terms.sort();
        return terms;
    }

    const QString marketKey = QStringLiteral("market-cat|Games|us");
};

} // namespace

TEST_F(CategoryMarketTest, ReadsTheCategorysTermsAndKeepsTheMarketTwelveHours)
{
    Support::syncWait(markets->loadCategoryMarket(QStringLiteral("Games"), false));
    const auto market = markets->categoryMarket(QStringLiteral("Games"));
    ASSERT_TRUE(market.has_value());
    EXPECT_EQ(market->genre, QStringLiteral("Games"));
    // The genre itself is read beside its three terms, which makes four.
    EXPECT_EQ(market->sampleSize, 4);
    QSet<QString> storefronts;
    EXPECT_EQ(marketSearches(&storefronts), (QStringList{"chess", "games", "puzzle games", "sudoku"}));
    EXPECT_EQ(storefronts, QSet<QString>{QStringLiteral("us")});
    // The map in memory uses the plain category key, while the cache entry of the same market
    // carries the prefix "market-", as in marketKey.
    EXPECT_TRUE(markets->categoryMarketByKey().contains(QStringLiteral("cat|Games|us")));
    EXPECT_FALSE(markets->isLoadingCategoryMarket(QStringLiteral("Games")));
    EXPECT_EQ(cachedMarket(store->derivedCache(), marketKey), market);

    // Eleven hours on, a new store takes the market from the cache without a request; at thirteen
    // hours it is read again (the terms, a week fresh, are not explored again).
    server.clearRequests();
    clock->advance(11 * 3600);
    makeMarkets();
    Support::syncWait(markets->loadCategoryMarket(QStringLiteral("Games"), false));
    EXPECT_EQ(markets->categoryMarket(QStringLiteral("Games")), market);
    EXPECT_TRUE(marketSearches().isEmpty());
    clock->advance(2 * 3600);
    makeMarkets();
    Support::syncWait(markets->loadCategoryMarket(QStringLiteral("Games"), false));
    EXPECT_EQ(marketSearches().size(), 4);
    EXPECT_EQ(modelCalls, 1);
}

// A market read of a list still being explored would keep a partial market for twelve hours: the
// market load waits for a running term load under either flag and reads the finished list.
TEST_F(CategoryMarketTest, WaitsForARunningTermLoadOfEitherFlag)
{
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced term load" : "unforced term load");
        // The second pass must not find the results of the first, so the MarketStore, both cache
        // entries, the recorded requests and the counter start afresh.
        makeMarkets();
        (void)store->derivedCache().removeEntry(Services::DerivedCache::Section::categoryTerms, QStringLiteral("cat|Games|us"));
        (void)store->derivedCache().removeEntry(Services::DerivedCache::Section::market, marketKey);
        server.clearRequests();
        modelCalls = 0;
        holdModel = true;
        auto terms = markets->loadCategoryTerms(QStringLiteral("Games"), forced, Support::FetchPriority::user);
        auto market = markets->loadCategoryMarket(QStringLiteral("Games"), false);
        // With the term load held at the gate, the market load is parked behind it: not finished,
        // not flagged as loading, and with no search sent.
        EXPECT_FALSE(market.isReady());
        EXPECT_TRUE(markets->isLoadingCategoryTerms(QStringLiteral("Games")));
        EXPECT_FALSE(markets->isLoadingCategoryMarket(QStringLiteral("Games"))) << "waiting for terms reads no market";
        EXPECT_TRUE(marketSearches().isEmpty());

        holdModel = false;
        modelGate.fire();
        Support::syncWait(std::move(terms));
        Support::syncWait(std::move(market));
        EXPECT_EQ(modelCalls, 1) << "the market took the running load's list";
        ASSERT_TRUE(markets->categoryMarket(QStringLiteral("Games")).has_value());
        EXPECT_EQ(marketSearches(), (QStringList{"chess", "games", "puzzle games", "sudoku"}));
    }
}

TEST_F(CategoryMarketTest, ACategoryWithoutTermsStoresNothingAndNeverShowsAsLoading)
{
    empty = true; // every exploration search lists no app: no term is kept
    bool seenLoading = false;
    // The flag is sampled whenever the store reports a change, since a look after the load would
    // miss a brief switch on and off.
    QObject::connect(markets.get(), &MarketStore::categoryMarketChanged, markets.get(), [&](const QString &) {
        seenLoading = seenLoading || markets->isLoadingCategoryMarket(QStringLiteral("Games"));
    });
    Support::syncWait(markets->loadCategoryMarket(QStringLiteral("Games"), false));
    EXPECT_FALSE(seenLoading);
    EXPECT_FALSE(markets->categoryMarket(QStringLiteral("Games")).has_value());
    EXPECT_FALSE(cachedMarket(store->derivedCache(), marketKey).has_value());
    EXPECT_TRUE(marketSearches().isEmpty());
}

TEST_F(CategoryMarketTest, ALoadStaysInTheStorefrontItStartedIn)
{
    holdModel = true;
    // No terms are known yet, so the market load first explores them and stops at the model gate;
    // the country changes while it waits there.
    auto market = markets->loadCategoryMarket(QStringLiteral("Games"), false);
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    holdModel = false;
    modelGate.fire();
    Support::syncWait(std::move(market));

    QSet<QString> storefronts;
    EXPECT_EQ(marketSearches(&storefronts).size(), 4);
    EXPECT_EQ(storefronts, QSet<QString>{QStringLiteral("us")});
    EXPECT_EQ(appleAds->requestedCodes, QStringList{QStringLiteral("us")}) << "the Apple Ads signals of the same storefront";
    EXPECT_TRUE(markets->categoryMarketByKey().contains(QStringLiteral("cat|Games|us")));
    EXPECT_FALSE(markets->categoryMarketByKey().contains(QStringLiteral("cat|Games|gb")));
    EXPECT_TRUE(cachedMarket(store->derivedCache(), marketKey).has_value());
    EXPECT_FALSE(markets->categoryMarket(QStringLiteral("Games")).has_value()) << "the readers follow the selection";
}
