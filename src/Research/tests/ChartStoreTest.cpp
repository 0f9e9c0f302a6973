#include "Research/ChartStore.h"

#include "Store/tests/StoreFixture.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using Research::ChartStore;
using Support::FakeReply;
using Support::RecordedRequest;

namespace {

QByteArray chartFeed(const QList<qint64> &ids)
{
    QJsonArray entries;
    for (const qint64 id : ids)
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// A look-up reply holding the records of `ids` in the order given.
QByteArray lookupReply(const QList<qint64> &ids)
{
    QJsonArray results;
    for (const qint64 id : ids)
        results.append(QJsonObject{{"trackId", double(id)}, {"trackName", QStringLiteral("App %1").arg(id)}, {"kind", "software"}});
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

QList<qint64> idsOf(const QList<Model::AppStoreApp> &apps)
{
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : apps)
        ids.append(app.trackId);
    return ids;
}

class ChartStoreTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        charts = std::make_unique<ChartStore>(*store, appStoreClient);
    }

    std::unique_ptr<ChartStore> charts;
};

} // namespace

TEST(ChartOrderTest, FirstPlaceCountsAndUnlistedAppsGoLast)
{
    const QList<Model::AppStoreApp> apps = Store::Testing::storeApps(1, 5);
    // Ids 3, 1, 3 again, 5, 2 charted; 4 was not.
    EXPECT_EQ(idsOf(ChartStore::inChartOrder(apps, {3, 1, 3, 5, 2})), (QList<qint64>{3, 1, 5, 2, 4}));
    EXPECT_EQ(idsOf(ChartStore::inChartOrder(apps, {})), (QList<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(ChartStoreTest, ReadsTheFeedThenLooksTheAppsUpInChartOrder)
{
    server.route("GET", "/gb/rss/topgrossingapplications/limit=100/genre=6014/json", FakeReply::json(chartFeed({30, 10, 20})));
    QString lookedUp;
    server.respond("GET", QStringLiteral("/lookup"), [&lookedUp](const RecordedRequest &request) {
        lookedUp = request.query().queryItemValue(QStringLiteral("country"));
        // The service answers in its own order, not the chart's.
        QList<qint64> ids;
        for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(',')))
            ids.append(id.toLongLong());
        std::sort(ids.begin(), ids.end());
        return FakeReply::json(lookupReply(ids));
    });
    const auto chart = Support::syncWait(
        charts->topChart(Model::ChartFeed::grossing, 6014, false, 100, QStringLiteral("gb")));
    EXPECT_EQ(idsOf(chart), (QList<qint64>{30, 10, 20}));
    EXPECT_EQ(lookedUp, QStringLiteral("gb"));

    // Without a storefront the selected one is read; genre 0 is the chart of all genres.
    server.route("GET", "/us/rss/topfreeapplications/limit=100/json", FakeReply::json(chartFeed({10})));
    EXPECT_EQ(idsOf(Support::syncWait(charts->topChart(Model::ChartFeed::free, 0))), (QList<qint64>{10}));
    EXPECT_EQ(lookedUp, QStringLiteral("us"));
}

TEST_F(ChartStoreTest, AFailedFeedOrLookUpGivesAnEmptyChart)
{
    server.route("GET", "/us/rss/toppaidapplications/limit=100/json", FakeReply::json("{}", 503));
    EXPECT_TRUE(Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0)).isEmpty());
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/lookup")), 0);

    server.route("GET", "/us/rss/toppaidapplications/limit=100/json", FakeReply::json(chartFeed({1, 2})));
    server.route("GET", QStringLiteral("/lookup"), FakeReply::json("{}", 500));
    EXPECT_TRUE(Support::syncWait(charts->topChart(Model::ChartFeed::paid, 0)).isEmpty());
}
