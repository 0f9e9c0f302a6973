/*
 * Checks the charts and trending phrases that ChartStore provides. A chart request is served from
 * the kept entry when that is fresh and long enough, then from the pooled cache when that holds
 * enough apps, and otherwise from the App Store feed followed by a look-up of the listed apps.
 * Trending phrases are mined from such a chart and kept under their own key for a shorter time.
 * The tests tell the sources apart by the ids returned, by counting feed requests and by looking
 * into the derived cache.
 */
#include "ChartFixture.h"

#include "Research/JsonList.h"

using namespace Velmora;
using namespace Velmora::Research::Testing;
using Research::ChartStore;
using Research::KeywordSuggestion;
using Section = Services::DerivedCache::Section;
using Support::FakeReply;
using Support::RecordedRequest;

namespace {

const QString freeFeedPath = QStringLiteral("/us/rss/topfreeapplications/limit=100/json");

class ChartStoreTest : public ChartFixture
{
protected:
    // Counts from the start of the test, so tests that make several calls compare the count before
    // and after each.
    int feedReads(const QString &path = freeFeedPath) const { return server.requestCount("GET", path); }
    // Scripts the pooled chart with these apps in this order. An empty list is a valid reply that
    // holds no app.
    void pool(const QList<qint64> &ids)
    {
        QJsonArray apps;
        for (const qint64 id : ids)
            apps.append(appRecord(id));
        cacheServer.route("GET", QStringLiteral("/api/cache/charts"), FakeReply::json(QJsonDocument(apps).toJson()));
    }
    // Gives -1 when there is no entry, so a missing chart cannot be mistaken for one kept with 0
    // apps.
    qsizetype keptApps(const QString &key)
    {
        const auto kept = entry(Section::ranked, key);
        return kept ? Services::decodeRankedPage(kept->value.toObject()).apps.size() : -1;
    }
};

// The genre matters to phrase mining, which draws on the genre as well as on the name.
Model::AppStoreApp listing(qint64 id, const QString &name, const QString &genre = {})
{
    Model::AppStoreApp app = Store::Testing::storeApp(id, name);
    app.primaryGenreName = genre;
    return app;
}

} // namespace

TEST(ChartOrderTest, FirstPlaceCountsAndUnlistedAppsGoLast)
{
    const QList<Model::AppStoreApp> apps = Store::Testing::storeApps(1, 5);
    // Ids 3, 1, 3 again, 5, 2 charted; 4 was not.
    EXPECT_EQ(idsOf(ChartStore::inChartOrder(apps, {3, 1, 3, 5, 2})), (QList<qint64>{3, 1, 5, 2, 4}));
    // With no charted ids all the apps count as unlisted, and unlisted apps keep the order they
    // were given in.
    EXPECT_EQ(idsOf(ChartStore::inChartOrder(apps, {})), (QList<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(ChartStoreTest, ReadsTheFeedThenLooksTheAppsUpInChartOrder)
{
    // The genre is part of the feed's path here, while the chart of all genres uses a path without
    // that segment. The ids are out of numeric order so that sorting them would show.
    server.route("GET", "/gb/rss/topgrossingapplications/limit=100/genre=6014/json", FakeReply::json(chartFeed({30, 10, 20})));
    QString lookedUp;
    server.respond("GET", QStringLiteral("/lookup"), [&lookedUp](const RecordedRequest &request) {
        lookedUp = request.query().queryItemValue(QStringLiteral("country"));
        // The service answers in its own order, not the chart's.
        QList<qint64> ids;
        for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(',')))
            ids.append(id.toLongLong());
        // Sorting turns the chart's 30, 10, 20 into 10, 20, 30, so the expected order can only
        // come from the feed.
        std::sort(ids.begin(), ids.end());
        QList<QJsonObject> found;
        for (const qint64 id : std::as_const(ids))
            found.append(appRecord(id));
        return FakeReply::json(resultsReply(found));
    });
    // The whole chart, however few apps the caller needs.
    const auto chart = Support::syncWait(
        charts->topChart(Model::ChartFeed::grossing, 6014, false, 50, QStringLiteral("gb"), {}));
    EXPECT_EQ(idsOf(chart), (QList<qint64>{30, 10, 20}));
    // The look-up must use the storefront of the feed, since the selected one here is us.
    EXPECT_EQ(lookedUp, QStringLiteral("gb"));
    // The key joins storefront, feed and genre, so each combination has an entry of its own.
    EXPECT_EQ(keptApps(QStringLiteral("chart|gb|topgrossingapplications|6014")), 3);

    // Without a storefront the selected one is read; genre 0 is the chart of all genres: the feed
    // without a genre, the pooled chart of genre 0.
    server.route("GET", freeFeedPath, FakeReply::json(chartFeed({10})));
    EXPECT_EQ(idsOf(Support::syncWait(charts->topChart(Model::ChartFeed::free, 0, false, 0, std::nullopt, {}))), (QList<qint64>{10}));
    EXPECT_EQ(lookedUp, QStringLiteral("us"));
    // The last request the pooled cache received belongs to the call just made. It names genre 0
    // outright, where the feed's path leaves the genre out.
    const RecordedRequest pooled = cacheServer.requests().constLast();
    EXPECT_EQ(pooled.path(), QStringLiteral("/api/cache/charts"));
    EXPECT_EQ(pooled.query().queryItemValue(QStringLiteral("genre")), QStringLiteral("0"));
    EXPECT_EQ(pooled.query().queryItemValue(QStringLiteral("feed")), QStringLiteral("topfreeapplications"));
    EXPECT_EQ(pooled.query().queryItemValue(QStringLiteral("cc")), QStringLiteral("us"));
}

TEST_F(ChartStoreTest, AFailedFeedOrLookUpGivesAnEmptyChartAndKeepsNothing)
{
    const QString paidPath = QStringLiteral("/us/rss/toppaidapplications/limit=100/json");
    // A failed feed leaves no ids to look up, so the run ends before the look-up, as the request
    // count below confirms.
    server.route("GET", paidPath, FakeReply::json("{}", 503));
    EXPECT_TRUE(Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0, false, 0, std::nullopt, {})).isEmpty());
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/lookup")), 0);

    server.route("GET", paidPath, FakeReply::json(chartFeed({1, 2})));
    // Now the feed succeeds and the look-up fails. Keeping the chart at this point would serve an
    // empty list for a day.
    server.respond("GET", QStringLiteral("/lookup"), [](const RecordedRequest &) { return FakeReply::json("{}", 500); });
    EXPECT_TRUE(Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0, false, 0, std::nullopt, {})).isEmpty());
    EXPECT_FALSE(entry(Section::ranked, QStringLiteral("chart|us|toppaidapplications|0")));

    // Nothing kept, so the next call asks again.
    Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0, false, 0, std::nullopt, {}));
    // One read for the failed feed, one for the failed look-up and one for the last call. A kept
    // result would have left the count at 2.
    EXPECT_EQ(feedReads(paidPath), 3);
}

TEST_F(ChartStoreTest, AKeptChartServesCallersItHoldsEnoughAppsForForADay)
{
    // The feed holds 40 apps, fewer than the 100 it is asked for, so a caller's limit can lie on
    // either side of the length.
    server.route("GET", freeFeedPath, FakeReply::json(chartFeed(idRange(1, 40))));
    ASSERT_EQ(Support::syncWait(charts->topChart(Model::ChartFeed::free, 0, false, 0, std::nullopt, {})).size(), 40);
    ASSERT_EQ(feedReads(), 1);

    struct Case
    {
        const char *what;
        qint64 wait; // seconds since the previous call
        int limit;
        bool force;
        bool reads;
    };
    // The waits add up from row to row. The read for 50 apps renews the entry, 86399 seconds later
    // it still serves, and one more second makes it a day old. The 40 apps fall short of 50 even
    // when read anew, so the chart comes back with 40.
    const Case cases[] = {
        {"40 apps satisfy 25", 0, 25, false, false},
        {"but not 50", 0, 50, false, true},
        {"a day less a second later", 86399, 25, false, false},
        {"a day later", 1, 25, false, true},
        {"forced", 0, 0, true, true},
    };
    for (const Case &c : cases) {
        clock->advance(c.wait);
        const int before = feedReads();
        const auto chart = Support::syncWait(charts->topChart(Model::ChartFeed::free, 0, c.force, c.limit, std::nullopt, {}));
        EXPECT_EQ(chart.size(), 40) << c.what;
        // A difference of 0 means the kept chart answered; 1 means the feed was read exactly once
        // more.
        EXPECT_EQ(feedReads() - before, c.reads ? 1 : 0) << c.what;
    }

    // Another storefront, feed or genre has its own chart.
    server.route("GET", QStringLiteral("/gb/rss/topfreeapplications/limit=100/json"), FakeReply::json(chartFeed({7})));
    server.route("GET", QStringLiteral("/us/rss/toppaidapplications/limit=100/json"), FakeReply::json(chartFeed({8})));
    server.route("GET", QStringLiteral("/us/rss/topfreeapplications/limit=100/genre=6014/json"), FakeReply::json(chartFeed({9})));
    // Each of these uses a key that nothing has filled yet, so the fresh 40-app chart must not
    // answer for them. The single ids 7, 8 and 9 show which feed did.
    EXPECT_EQ(idsOf(Support::syncWait(charts->topChart(Model::ChartFeed::free, 0, false, 0, QStringLiteral("gb"), {}))),
              (QList<qint64>{7}));
    EXPECT_EQ(idsOf(Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0, false, 0, std::nullopt, {}))), (QList<qint64>{8}));
    EXPECT_EQ(idsOf(Support::syncWait(charts->topChart(Model::ChartFeed::free, 6014, false, 0, std::nullopt, {}))), (QList<qint64>{9}));
}

TEST_F(ChartStoreTest, APooledChartIsTakenOnlyWhenItHoldsTheLimit)
{
    // These ids do not overlap with the pooled ones, which start at 1, so the result names its
    // source.
    server.route("GET", freeFeedPath, FakeReply::json(chartFeed({101, 102, 103})));
    struct Case
    {
        int pooled;
        int limit;
        bool taken;
    };
    // A limit of 0 accepts any pooled chart that is not empty, so one app is enough and none is
    // not. With 19 pooled apps and a limit of 20 the feed is read, and its three apps are returned
    // although the pool had more.
    const Case cases[] = {{1, 0, true}, {1, 1, true}, {19, 20, false}, {20, 20, true}, {0, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pooled << " pooled apps, limit " << c.limit);
        // Every case asks for the same chart, so the entry kept by the previous one would
        // otherwise answer before the pool is asked.
        store->derivedCache().removeEntry(Section::ranked, QStringLiteral("chart|us|topfreeapplications|0"));
        pool(idRange(1, c.pooled));
        const int before = feedReads();
        const auto chart = Support::syncWait(charts->topChart(Model::ChartFeed::free, 0, false, c.limit, std::nullopt, {}));
        // The feed's chart is returned whole, even when shorter than the limit.
        EXPECT_EQ(idsOf(chart), c.taken ? idRange(1, c.pooled) : (QList<qint64>{101, 102, 103}));
        EXPECT_EQ(feedReads() - before, c.taken ? 0 : 1);
        // The chart is kept whichever source it came from.
        EXPECT_EQ(keptApps(QStringLiteral("chart|us|topfreeapplications|0")), chart.size());
    }
}

TEST(ChartPhrasesTest, PhrasesOfTwoOrMoreOfTheFirstThirtyAppsMostUsedFirst)
{
    // "photo" is used by three apps, "editor" and "photo editor" by two. The other words of these
    // names, "pro" and "collage", occur in one app and fall out.
    QList<Model::AppStoreApp> chart{listing(1, QStringLiteral("Photo Editor")),
                                    listing(2, QStringLiteral("Photo Editor Pro")),
                                    // Its genre repeats a name phrase: it still counts once.
                                    listing(3, QStringLiteral("Photo Collage"), QStringLiteral("Photo"))};
    // Ids 4 to 30 fill the first thirty with words used only once, which places the two apps added
    // afterwards just outside.
    for (qint64 id = 4; id <= 30; ++id)
        chart.append(listing(id, QStringLiteral("Unique%1").arg(id)));
    // Past the first 30: never mined.
    chart.append(listing(31, QStringLiteral("Latecomer")));
    chart.append(listing(32, QStringLiteral("Latecomer")));

    const QList<KeywordSuggestion> phrases = ChartStore::sharedChartPhrases(chart);
    // "latecomer" is used by two apps, so reading past the thirtieth would make this 4.
    ASSERT_EQ(phrases.size(), 3);
    EXPECT_EQ(phrases.first(), (KeywordSuggestion{QStringLiteral("photo"), 3, false}));
    // Equal counts keep the order the first app listed them in.
    QStringList tied;
    // The expected order is mined from the first app itself, so the test checks that ties are kept
    // stable and does not fix the order in which mining lists its phrases.
    for (const QString &phrase : KeywordSuggestion::mine(chart.first(), 12, std::nullopt, true)) {
        if (phrase != QStringLiteral("photo"))
            tied.append(phrase);
    }
    EXPECT_EQ(tied, (QStringList{phrases.at(1).text, phrases.at(2).text}));
    EXPECT_EQ(phrases.at(1).frequency, 2);
    EXPECT_EQ(phrases.at(2).frequency, 2);
}

TEST_F(ChartStoreTest, TrendingPhrasesAreKeptHalfADayEvenWhenEmpty)
{
    records[1] = appRecord(1, QStringLiteral("Photo Editor"));
    records[2] = appRecord(2, QStringLiteral("Photo Editor Pro"));
    records[3] = appRecord(3, QStringLiteral("Sky Guide"));
    server.route("GET", QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=6008/json"),
                 FakeReply::json(chartFeed({1, 2})));
    server.route("GET", QStringLiteral("/us/rss/toppaidapplications/limit=100/json"), FakeReply::json(chartFeed({3})));
    // The free chart fails on purpose, for the empty-chart check at the end.
    server.route("GET", freeFeedPath, FakeReply::json("{}", 503));

    const QString key = QStringLiteral("trendkw|us|topgrossingapplications|6008");
    const auto phrases = Support::syncWait(charts->trendingKeywords(Model::ChartFeed::grossing, 6008));
    EXPECT_EQ(phrases.size(), 3) << "photo, editor, photo editor";
    ASSERT_TRUE(entry(Section::trending, key));
    EXPECT_EQ(Research::decodeList<KeywordSuggestion>(entry(Section::trending, key)->value), phrases);

    struct Case
    {
        const char *what;
        qint64 wait;
        bool force;
        bool computed;
    };
    // The waits add up: 43199 seconds after the first computation the phrases are still served,
    // one second later they are 12 hours old and are computed again.
    const Case cases[] = {
        {"half a day less a second later", 43199, false, false},
        {"half a day later", 1, false, true},
        {"forced", 0, true, true},
    };
    for (const Case &c : cases) {
        clock->advance(c.wait);
        const QDateTime before = entry(Section::trending, key)->date;
        EXPECT_EQ(Support::syncWait(charts->trendingKeywords(Model::ChartFeed::grossing, 6008, c.force)), phrases) << c.what;
        // The phrases are the same either way, so the entry's date tells whether they were
        // computed: a new run stamps it with the current time, a kept list leaves it alone.
        EXPECT_EQ(entry(Section::trending, key)->date, c.computed ? clock->now() : before) << c.what;
    }

    // One app shares nothing: an empty list, kept. An empty chart keeps nothing.
    EXPECT_TRUE(Support::syncWait(charts->trendingKeywords(Model::ChartFeed::paid, 0)).isEmpty());
    ASSERT_TRUE(entry(Section::trending, QStringLiteral("trendkw|us|toppaidapplications|0")));
    // Keeping the empty list saves mining the same chart again. A missing entry would mean the
    // result was not known yet, as in the failed free chart below.
    EXPECT_TRUE(entry(Section::trending, QStringLiteral("trendkw|us|toppaidapplications|0"))->value.toArray().isEmpty());
    EXPECT_TRUE(Support::syncWait(charts->trendingKeywords(Model::ChartFeed::free, 0)).isEmpty());
    EXPECT_FALSE(entry(Section::trending, QStringLiteral("trendkw|us|topfreeapplications|0")));
}
