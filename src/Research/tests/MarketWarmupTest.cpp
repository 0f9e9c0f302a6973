/*
 * Checks the market warm-up, which loads charts, summaries and category terms ahead of their use.
 * The tests cover which categories are chosen, how recent ones are remembered, the order of the
 * loads, cancelling, and the priority at which chart requests queue. Chart requests go to the fake
 * server, where chartRequests() reads them back; explorations go through scripted sources that
 * append to `explored`. SetUp builds the charts and rates first, because the market store is given
 * pointers to both.
 */
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/ReviewRates.h"

#include "DiscoveryFixtures.h"

#include "Services/HintsCache.h"
#include "Store/tests/StoreFixture.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;

namespace {

// The market warm-up on real stores: charts read from the fake App Store (which lists nothing),
// summaries summed up from them, and category terms explored through scripted sources that record
// which category they were asked about.
class MarketWarmupTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        // Both categories find their phrases under their lower-cased names, and a two-letter
        // beginning puts one phrase of each in first place.
        hints.replies = {{"games", {"chess", "sudoku", "puzzle games"}}, {"ch", FakeHints::tenWith("chess")},
                         {"weather", {"rain radar", "storm alerts"}}, {"ra", FakeHints::tenWith("rain radar")}};
        store->setSelectedCountry(Model::Country::lookup(QStringLiteral("us")));
        // The loader answers that there is no table, so no rates come from outside.
        rates = std::make_unique<ReviewRates>(
            []() -> QCoro::Task<std::optional<ReviewRates::Table>> { co_return std::nullopt; }, clock);
        charts = std::make_unique<ChartStore>(*store, appStoreClient);
        market = std::make_unique<MarketStore>(*store, sources(),
                                               CategorySummarySources{charts.get(), &appStoreClient, &cacheClient, rates.get()});
    }
    // The market store was given pointers to the charts and the rates, so it is let go before
    // them.
    void TearDown() override { market.reset(); }

    ExplorationSources sources()
    {
        ExplorationSources s;
        s.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> { co_return {}; };
        s.hints = hints.lookup();
        s.relatedPhrases = [this](QString, QStringList categories, QStringList) -> QCoro::Task<QStringList> {
            // The categories of one call are joined into one entry, so the length of `explored` is
            // the number of explorations.
            explored.append(categories.join(QLatin1Char(',')));
            co_return QStringList{};
        };
        s.trackedPhrases = [](QString) { return QSet<QString>{}; };
        s.rankedApps = [](QString, QString) -> QCoro::Task<Services::RankedPage> {
            co_return Services::RankedPage{120, Store::Testing::storeApps(1, 3), {}};
        };
        return s;
    }

    void trackGenre(qint64 trackId, int sortIndex, const QString &genre)
    {
        Model::TrackedApp *app = addApp(trackId, sortIndex);
        app->setGenre(genre);
        ASSERT_TRUE(context().save());
    }

    QStringList chartRequests() const
    {
        QStringList paths;
        for (const Support::RecordedRequest &request : server.requests()) {
            // Other requests can reach the same server, so charts are picked out by their path;
            // the order in which they arrived is kept.
            if (request.path().contains(QStringLiteral("/rss/top")))
                paths.append(request.path());
        }
        return paths;
    }

    FakeHints hints;
    QStringList explored;
    std::unique_ptr<ReviewRates> rates;
    std::unique_ptr<ChartStore> charts;
    std::unique_ptr<MarketStore> market;
};

} // namespace

TEST_F(MarketWarmupTest, TheWarmedCategoriesAreTheTrackedGenresFirstThenTheRecentOnes)
{
    struct Case
    {
        const char *name;
        QStringList genres;
        QStringList recent;
        QStringList warmed;
    };
    // There are three places. In the third case Games fills one, though it is tracked twice and
    // recent too, Weather and Travel take the other two, and Music finds none. Names are compared
    // by exact spelling, and an empty genre is skipped.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"recent only", {}, {"Weather", "Games"}, {"Weather", "Games"}},
        {"one genre twice and as a recent one leaves two places",
         {"Games", "Games"}, {"Games", "Weather", "Travel", "Music"}, {"Games", "Weather", "Travel"}},
        {"genres take every place", {"Games", "Music", "Travel", "Sports"}, {"Weather"}, {"Games", "Music", "Travel"}},
        {"an app without a genre gives none", {"", "Games"}, {"Weather"}, {"Games", "Weather"}},
        {"names differing in case differ", {"Games"}, {"games", "GAMES"}, {"Games", "games", "GAMES"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarketStore::warmedCategories(c.genres, c.recent), c.warmed);
    }
}

TEST_F(MarketWarmupTest, RememberingACategoryMovesItToTheFrontAndKeepsSix)
{
    EXPECT_TRUE(market->recentCategories().isEmpty());
    // Names go to the front one by one, so the list reads back in reverse.
    for (const char *name : {"Games", "Music", "Travel", "Weather", "Sports", "Books"})
        market->rememberCategory(QString::fromLatin1(name));
    EXPECT_EQ(market->recentCategories(), (QStringList{"Books", "Sports", "Weather", "Travel", "Music", "Games"}));

    // A name already in the list is moved, not added again, so the other five keep their order and
    // none is dropped.
    market->rememberCategory(QStringLiteral("Travel"));
    EXPECT_EQ(market->recentCategories(), (QStringList{"Travel", "Books", "Sports", "Weather", "Music", "Games"}));
    // A seventh name drops the oldest; a name differing only in case is another entry.
    market->noteRecentCategory(QStringLiteral("travel"));
    EXPECT_EQ(market->recentCategories(), (QStringList{"travel", "Travel", "Books", "Sports", "Weather", "Music"}));

    // A stored value that is not a list of names reads as none and is replaced by the next one.
    defaults->setValue(MarketStore::recentCategoriesKey, 42);
    EXPECT_TRUE(market->recentCategories().isEmpty());
    market->rememberCategory(QStringLiteral("Games"));
    EXPECT_EQ(defaults->stringList(MarketStore::recentCategoriesKey), QStringList{"Games"});
}

TEST_F(MarketWarmupTest, TheWarmUpReadsTheStoreChartsTheSummariesThenTheCategoriesThatMatter)
{
    trackGenre(10, 0, QStringLiteral("Games"));
    // A genre the table does not list (its capitalisation differs) still gets its terms.
    trackGenre(20, 1, QStringLiteral("games"));
    // Games is tracked already and "games" takes a place of its own, so Weather gets the third and
    // last one, and Music is not explored.
    market->storeRecentCategories({QStringLiteral("Games"), QStringLiteral("Weather"), QStringLiteral("Music")});

    Support::syncWait(market->warmMarket(false));
    const QStringList paths = chartRequests();
    ASSERT_GE(paths.size(), 3);
    // The charts without a genre come first and in this order; for the genre charts after them the
    // test checks presence, not order.
    EXPECT_EQ(paths.mid(0, 3), (QStringList{QStringLiteral("/us/rss/topfreeapplications/limit=100/json"),
                                            QStringLiteral("/us/rss/toppaidapplications/limit=100/json"),
                                            QStringLiteral("/us/rss/topgrossingapplications/limit=100/json")}));
    // Every genre's summary was asked for: its grossing chart was read.
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        // An entry without a positive id has no genre chart to look for.
        if (genre.id > 0) {
            EXPECT_TRUE(paths.contains(QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=%1/json").arg(genre.id)))
                << genre.id;
        }
    }
    // Explored by their names lower-cased: the listed genre, the unlisted one, the recent category.
    EXPECT_EQ(explored, (QStringList{QStringLiteral("games"), QStringLiteral("games"), QStringLiteral("weather")}));

    // Unforced, the explored terms are reused; forced, every category is explored again.
    Support::syncWait(market->warmMarket(false));
    EXPECT_EQ(explored.size(), 3) << hints.asked.join(QLatin1Char(',')).toStdString();
    Support::syncWait(market->warmMarket(true));
    // The forced run explores the same three categories once more, on top of the first three.
    EXPECT_EQ(explored.size(), 6);
}

TEST_F(MarketWarmupTest, ACancelledWarmUpStopsBeforeItsNextLoad)
{
    trackGenre(10, 0, QStringLiteral("Games"));
    Support::CancelSource source;
    // Cancelled before the start, so not even the first chart may be requested. The same token is
    // tried on the full warm-up and on the one for the categories alone.
    source.cancel();
    Support::syncWait(market->warmMarket(false, source.token()));
    Support::syncWait(market->warmTrackedCategories(false, source.token()));
    EXPECT_TRUE(chartRequests().isEmpty());
    EXPECT_TRUE(explored.isEmpty());
}

TEST_F(MarketWarmupTest, TheWarmUpsChartsWaitBehindTheUsersRequests)
{
    trackGenre(10, 0, QStringLiteral("Games"));
    market->storeRecentCategories({QStringLiteral("Weather"), QStringLiteral("Music")});
    // A client whose pacers keep real spacing on a clock the test moves, so the later charts queue.
    auto pacerClock = std::make_shared<Support::ManualClock>();
    // This client talks to the fixture's server, so chartRequests() sees its requests as well, but
    // it has a clock and a hints cache of its own.
    Services::AppStoreClient paced{http, pacerClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                   std::make_shared<Services::HintsCache>()};
    ChartStore pacedCharts(*store, paced);
    // Declared after the charts and the client it is given pointers to, so it is destroyed before
    // them.
    MarketStore pacedMarket(*store, sources(), CategorySummarySources{&pacedCharts, &paced, &cacheClient, rates.get()});

    bool done = false;
    auto warming = [&]() -> QCoro::Task<> {
        auto work = pacedMarket.warmTrackedCategories(false);
        co_await work;
        done = true;
    }();
    int userWaits = 0;
    int backgroundWaits = 0;
    // A limit in real time: if the warm-up got stuck, the loop would end after 30 seconds and the
    // check on `done` would fail instead of the test hanging.
    QDeadlineTimer deadline(30'000);
    while (!done && !deadline.hasExpired()) {
        // Replies are delivered while events are processed, so each turn runs the event loop
        // briefly and then looks at the queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int user = paced.chartsPacer().waiting(Support::FetchPriority::user);
        const int background = paced.chartsPacer().waiting(Support::FetchPriority::background);
        // The highest number seen is kept, because a look at the queue after the loop would come
        // too late.
        userWaits = std::max(userWaits, user);
        backgroundWaits = std::max(backgroundWaits, background);
        if (user + background > 0) // time moves only for a request held at the pacer
            pacerClock->advance(Services::AppStoreClient::chartsSpacing);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(chartRequests().size(), 3) << "Games, Weather and Music";
    // At least one chart must have waited, or a user count of zero would prove nothing about the
    // priority used.
    EXPECT_GT(backgroundWaits, 0);
    EXPECT_EQ(userWaits, 0);
}
