#include "Research/MarketStore.h"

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
        hints.replies = {{"games", {"chess", "sudoku", "puzzle games"}}, {"ch", FakeHints::tenWith("chess")}};
        markets = std::make_unique<MarketStore>(*store, sources());
    }
    void TearDown() override { markets.reset(); }

    ExplorationSources sources()
    {
        ExplorationSources s;
        s.storefront = [] { return Model::Country::lookup(QStringLiteral("zz")); }; // the store's own is used
        s.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> { co_return {}; };
        s.hints = hints.lookup();
        s.relatedPhrases = [this](QString, QStringList, QStringList) -> QCoro::Task<QStringList> {
            ++modelCalls;
            if (holdModel)
                co_await modelGate.wait();
            co_return QStringList{};
        };
        s.trackedPhrases = [](QString) { return QSet<QString>{QStringLiteral("chess")}; };
        s.rankedApps = [this](QString term, QString code) -> QCoro::Task<Services::RankedPage> {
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
    std::unique_ptr<MarketStore> markets;
};

} // namespace

TEST_F(MarketStoreTest, ExploresTheCategoryReportsProgressAndCachesForSevenDays)
{
    holdModel = true;
    auto loading = markets->loadCategoryTerms(QStringLiteral("Games"), false);
    EXPECT_TRUE(markets->isLoadingCategoryTerms(QStringLiteral("Games")));
    EXPECT_EQ(markets->categoryProgressText(QStringLiteral("Games")),
              QStringLiteral("Filtering to terms with the same intent…"));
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
    EXPECT_EQ(store->derivedCache().freshValue(Services::DerivedCache::Section::categoryTerms, key, 604800)->toArray().size(), 3);

    // Six days on, a new store takes the cached list without a request; at eight days it explores again.
    clock->advance(6 * 86400);
    markets = std::make_unique<MarketStore>(*store, sources());
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false));
    EXPECT_EQ(modelCalls, 1);
    EXPECT_EQ(markets->categoryTerms(QStringLiteral("Games"))->size(), 3);
    clock->advance(2 * 86400);
    markets = std::make_unique<MarketStore>(*store, sources());
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false));
    EXPECT_EQ(modelCalls, 2);
}

TEST_F(MarketStoreTest, AForcedLoadThatFindsNothingKeepsTheEarlierList)
{
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), false));
    const auto earlier = markets->categoryTerms(QStringLiteral("Games"));
    ASSERT_TRUE(earlier.has_value());
    empty = true; // every search now lists no app: nothing measurable
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), true));
    EXPECT_EQ(markets->categoryTerms(QStringLiteral("Games")), earlier);
    EXPECT_EQ(modelCalls, 2);
}

TEST_F(MarketStoreTest, ALoadStaysInItsStorefrontAndTheOtherFlagEndsAtOnce)
{
    holdModel = true;
    auto loading = markets->loadCategoryTerms(QStringLiteral("Games"), false);
    // While it runs, a forced load of the same category ends at once, and the storefront changes.
    Support::syncWait(markets->loadCategoryTerms(QStringLiteral("Games"), true));
    EXPECT_EQ(modelCalls, 1);
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    holdModel = false;
    modelGate.fire();
    Support::syncWait(std::move(loading));

    EXPECT_TRUE(markets->categoryTermsByKey().contains(QStringLiteral("cat|Games|us")));
    EXPECT_FALSE(markets->categoryTermsByKey().contains(QStringLiteral("cat|Games|gb")));
    for (const QString &search : std::as_const(searched))
        EXPECT_TRUE(search.endsWith(QStringLiteral("|us"))) << search.toStdString();
    EXPECT_FALSE(markets->categoryTerms(QStringLiteral("Games")).has_value()) << "the readers follow the selection";
}
