#include "ASAStoreFixture.h"

#include "Support/testing/SyncWait.h"

#include <cmath>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;
using namespace std::chrono_literals;

namespace {

const QString campaignsPath = QStringLiteral("/v1/campaigns/query");
const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");
const QString popularityPath = QStringLiteral("/v1/insights/apps/search-term-popularity/query");

class ASAStoreSignalsTest : public ASAStoreFixture
{
protected:
    // Connected to organisation 7's account 101, with one campaign serving every storefront.
    ASAStore &ready(qint64 orgId = 7)
    {
        fake.routeAccounts({{101, 7}, {102, 9}});
        fake.routeRows(campaignsPath, QJsonArray{campaignRow(1, {})});
        ASAStore &asa = connectedStore(orgId);
        syncWait(asa.connect());
        fake.server.clearRequests();
        return asa;
    }
    void routeImpressions(const QList<qint64> &impressions)
    {
        QJsonArray rows;
        for (qsizetype i = 0; i < impressions.size(); ++i)
            rows.append(searchTermRow(QStringLiteral("term %1").arg(i), 1, impressions[i]));
        fake.server.route("POST", reportPath, FakeReply::json(resultRows(rows)));
    }
    void routePopularity(const QList<std::pair<const char *, int>> &rows)
    {
        QJsonArray list;
        for (const auto &[term, popularity] : rows)
            list.append(QJsonObject{{QStringLiteral("searchTerm"), QString::fromUtf8(term)},
                                    {QStringLiteral("searchPopularity1to100"), popularity}});
        fake.server.route("POST", popularityPath, FakeReply::json(resultRows(list)));
    }
    int requestsTo(const QString &path) const { return fake.server.requestCount("POST", path); }
};

} // namespace

TEST_F(ASAStoreSignalsTest, ExposureScoresMeasureTermsAgainstTheNinetyFifthPercentile)
{
    ASAStore &asa = ready();
    const auto scores = [&](const QList<qint64> &impressions) {
        routeImpressions(impressions);
        const auto signalsByTerm = syncWait(asa.keywordSignals(QStringLiteral("us"), true));
        QList<int> result;
        for (qsizetype i = 0; i < impressions.size(); ++i)
            result.append(signalsByTerm.value(QStringLiteral("term %1").arg(i)).exposureScore);
        return result;
    };
    EXPECT_EQ(scores({0, 10, 100, 1000}), QList<int>({0, 35, 67, 100}));
    EXPECT_EQ(scores({0, 0}), QList<int>({0, 0})) << "no impressions: the reference is 1";
    EXPECT_EQ(scores({1}), QList<int>({100}));

    QList<qint64> eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.append(i * 100);
    const QList<int> elevenScores = scores(eleven);
    EXPECT_EQ(elevenScores[10], 100) << "index 9.5 rounds to 10: the largest sum is the reference";
    EXPECT_LT(elevenScores[9], 100);

    QList<qint64> twentyOne;
    for (int i = 1; i <= 21; ++i)
        twentyOne.append(i * 100);
    const QList<int> twentyOneScores = scores(twentyOne);
    EXPECT_EQ(twentyOneScores[19], 100) << "index 19: the second largest is the reference";
    EXPECT_EQ(twentyOneScores[20], 100);
    EXPECT_LT(twentyOneScores[18], 100);

    const auto signalsByTerm = syncWait(asa.keywordSignals(QStringLiteral("us"), false));
    EXPECT_EQ(signalsByTerm.value(QStringLiteral("term 0")),
              (Services::AppleAdsKeywordSignal{100, 2, 1, int(std::round(100 * std::log(101.0) / std::log(2001.0)))}));
}

TEST_F(ASAStoreSignalsTest, OneStorefrontOneEntryWithTermsNormalisedAndOnlyServingCampaigns)
{
    ASAStore &asa = ready();
    fake.routeRows(campaignsPath, QJsonArray{campaignRow(1, {QStringLiteral("US"), QStringLiteral("GB")}),
                                             campaignRow(2, {QStringLiteral("GB")}, QStringLiteral("GBP")),
                                             campaignRow(3, {}, QStringLiteral("EUR"))});
    fake.server.route("POST", reportPath,
                      FakeReply::json(resultRows({searchTermRow(QStringLiteral("Photo Editor "), 1, 10, 2, 1, QStringLiteral("1.25")),
                                                  searchTermRow(QStringLiteral("\tphoto editor"), 3, 5, 1, 0, QStringLiteral("0.75")),
                                                  searchTermRow(QStringLiteral("photo editor"), 2, 1000, 90, 40),
                                                  searchTermRow(QStringLiteral("   "), 1, 50)})));

    const std::optional<SearchAdsPerformance> performance = syncWait(asa.performance(QStringLiteral("us")));
    ASSERT_TRUE(performance);
    EXPECT_EQ(performance->terms, QList<SearchAdsTermPerf>({{QStringLiteral("photo editor"), 15, 3, 1, 2.0}}));
    EXPECT_EQ(performance->campaignCount, 2);
    EXPECT_EQ(performance->currency, QStringLiteral("USD")) << "the chosen organisation's currency";
    EXPECT_EQ(syncWait(asa.keywordSignals(QStringLiteral("US"), false)).keys(), QStringList({QStringLiteral("photo editor")}));
    EXPECT_EQ(asa.performanceByCountry().keys(), QStringList({QStringLiteral("US")}));

    syncWait(asa.performance(QStringLiteral("US")));
    syncWait(asa.keywordSignals(QStringLiteral("us"), false));
    EXPECT_EQ(requestsTo(reportPath), 2) << "one report per read kind; then both are served from their caches";
    const QJsonObject body = parsedBody(fake.apiRequests().at(1));
    EXPECT_FALSE(body.contains(QStringLiteral("filters"))) << "one report for the whole account";
}

TEST_F(ASAStoreSignalsTest, NoServingCampaignStillReadsOnceAndCachesAnEmptyResult)
{
    ASAStore &asa = ready(9);
    fake.routeRows(campaignsPath, QJsonArray{campaignRow(1, {QStringLiteral("GB")}, QStringLiteral("GBP"))});
    fake.server.route("POST", reportPath, FakeReply::json(resultRows({searchTermRow(QStringLiteral("yoga"), 1)})));
    const auto performance = syncWait(asa.performance(QStringLiteral("us")));
    ASSERT_TRUE(performance);
    EXPECT_TRUE(performance->terms.isEmpty());
    EXPECT_EQ(performance->campaignCount, 0);
    EXPECT_EQ(performance->currency, QStringLiteral("EUR"));
    syncWait(asa.performance(QStringLiteral("us")));
    EXPECT_EQ(requestsTo(campaignsPath), 1);
    EXPECT_EQ(requestsTo(reportPath), 1);

    // After a restart no organisation is listed yet: the first serving campaign's currency.
    ASAStore &restarted = makeStore();
    fake.routeRows(campaignsPath, QJsonArray{campaignRow(2, {QStringLiteral("GB")}, QStringLiteral("EUR")),
                                             campaignRow(1, {QStringLiteral("US")}, QStringLiteral("GBP"))});
    EXPECT_EQ(syncWait(restarted.performance(QStringLiteral("us")))->currency, QStringLiteral("GBP"));
}

TEST_F(ASAStoreSignalsTest, EntriesAreFreshUpToTheirAgeExclusive)
{
    ASAStore &asa = ready();
    routeImpressions({10});
    routePopularity({{"yoga", 40}});
    const struct {
        const char *name;
        std::function<void()> read;
        const QString &path;
        qint64 maxAge;
    } cases[] = {
        {"performance", [&] { syncWait(asa.performance(QStringLiteral("us"))); }, reportPath, 21600},
        {"keyword signals", [&] { syncWait(asa.keywordSignals(QStringLiteral("us"), false)); }, reportPath, 43200},
        {"popularity", [&] { syncWait(asa.searchPopularity(QStringLiteral("us"))); }, popularityPath, 43200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.server.clearRequests();
        c.read();
        fake.clock->advance(std::chrono::seconds(c.maxAge - 1));
        c.read();
        EXPECT_EQ(requestsTo(c.path), 1);
        fake.clock->advance(1s);
        c.read();
        EXPECT_EQ(requestsTo(c.path), 2) << "stale at exactly its age";
    }
}

TEST_F(ASAStoreSignalsTest, AFailedRefreshServesTheLastEntryOfAnyAgeAndKeepsIt)
{
    ASAStore &asa = ready();
    routeImpressions({10});
    const auto before = syncWait(asa.performance(QStringLiteral("us")));
    const QDateTime stored = asa.performanceByCountry().value(QStringLiteral("US")).date;
    fake.clock->advance(48h);
    fake.server.route("POST", reportPath, FakeReply::json("{}", 500));
    const auto after = syncWait(asa.performance(QStringLiteral("us"), true));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->terms, before->terms);
    EXPECT_EQ(asa.performanceByCountry().value(QStringLiteral("US")).date, stored);

    EXPECT_TRUE(syncWait(asa.keywordSignals(QStringLiteral("gb"), false)).isEmpty()) << "nothing cached for GB";
    EXPECT_FALSE(syncWait(asa.performance(QStringLiteral("gb"))));
}

TEST_F(ASAStoreSignalsTest, PopularityKeepsTheHighestFigureAndReportsHowManyTerms)
{
    ASAStore &asa = ready();
    routePopularity({{"yoga", 40}, {"yoga", 55}, {"pilates", 12}});
    const QHash<QString, int> popularity = syncWait(asa.searchPopularity(QStringLiteral("us")));
    EXPECT_EQ(popularity, (QHash<QString, int>{{QStringLiteral("yoga"), 55}, {QStringLiteral("pilates"), 12}}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("asa_search_popularity_loaded"));
    EXPECT_EQ(events[0].second, (Model::AnalyticsProperties{{QStringLiteral("terms"), qint64(2)}}));
    const QJsonObject body = parsedBody(fake.apiRequests().last());
    EXPECT_EQ(fake.apiRequests().last().header("X-AP-Context"), "adAccountId=101");
    EXPECT_EQ(body.value(QStringLiteral("filters")).toArray().at(0).toObject().value(QStringLiteral("value")),
              QStringLiteral("US"));
}

TEST_F(ASAStoreSignalsTest, AFailedPopularityReadStoresNothingAndIsAskedAgainAfterTenMinutes)
{
    fake.clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    ASAStore &asa = ready();
    fake.server.route("POST", popularityPath, FakeReply::json("{}", 503));
    EXPECT_TRUE(syncWait(asa.searchPopularity(QStringLiteral("us"))).isEmpty());
    EXPECT_TRUE(asa.popularityByCountry().isEmpty()) << "a failure is not a result";

    fake.clock->advance(5min);
    EXPECT_TRUE(syncWait(asa.searchPopularity(QStringLiteral("us"))).isEmpty());
    EXPECT_EQ(requestsTo(popularityPath), 1) << "not asked again within ten minutes";

    routePopularity({{"yoga", 40}});
    fake.clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 10), Qt::UTC));
    EXPECT_EQ(syncWait(asa.searchPopularity(QStringLiteral("us"))).value(QStringLiteral("yoga")), 40);
    EXPECT_EQ(requestsTo(popularityPath), 2);

    // A day later Apple fails again: the day-old figures are served, and kept.
    fake.clock->advance(24h);
    fake.server.route("POST", popularityPath, FakeReply::json("{}", 500));
    EXPECT_EQ(syncWait(asa.searchPopularity(QStringLiteral("us"))).value(QStringLiteral("yoga")), 40);
    fake.clock->advance(1min);
    EXPECT_EQ(syncWait(asa.searchPopularity(QStringLiteral("us"))).value(QStringLiteral("yoga")), 40);
    EXPECT_EQ(requestsTo(popularityPath), 3);
    EXPECT_EQ(syncWait(asa.searchPopularity(QStringLiteral("us"), true)).value(QStringLiteral("yoga")), 40);
    EXPECT_EQ(requestsTo(popularityPath), 4) << "a forced read asks at once";
}

TEST_F(ASAStoreSignalsTest, CachedSignalsGiveTheMostExposedTermsWithoutARequest)
{
    ASAStore &asa = ready();
    routeImpressions({5, 5000, 50, 500, 0});
    syncWait(asa.keywordSignals(QStringLiteral("us"), false));
    fake.server.clearRequests();
    fake.clock->advance(13h);
    EXPECT_EQ(asa.cachedKeywordSignals(QStringLiteral("us"), 20),
              QStringList({QStringLiteral("term 1"), QStringLiteral("term 3"), QStringLiteral("term 2"),
                           QStringLiteral("term 0"), QStringLiteral("term 4")}));
    EXPECT_EQ(asa.cachedKeywordSignals(QStringLiteral("US"), 2),
              QStringList({QStringLiteral("term 1"), QStringLiteral("term 3")}));
    EXPECT_TRUE(asa.cachedKeywordSignals(QStringLiteral("gb"), 20).isEmpty());
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

TEST_F(ASAStoreSignalsTest, SwitchedOffEveryReadIsEmptyEvenForAnEntryStoredAfterTheSwitch)
{
    ASAStore &asa = ready();
    routeImpressions({10});
    routePopularity({{"yoga", 40}});
    auto reading = asa.keywordSignals(QStringLiteral("us"), false);
    asa.setEnabled(false);
    syncWait(std::move(reading));
    EXPECT_EQ(asa.keywordSignalsByCountry().size(), 1) << "a read under way still stores";
    fake.server.clearRequests();

    EXPECT_TRUE(syncWait(asa.keywordSignals(QStringLiteral("us"), false)).isEmpty());
    EXPECT_TRUE(syncWait(asa.searchPopularity(QStringLiteral("us"))).isEmpty());
    EXPECT_FALSE(syncWait(asa.performance(QStringLiteral("us"))));
    EXPECT_TRUE(asa.cachedKeywordSignals(QStringLiteral("us"), 20).isEmpty());
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

TEST_F(ASAStoreSignalsTest, AReadBegunBeforeAnAccountChangeStoresNothing)
{
    ASAStore &asa = ready();
    routeImpressions({10});
    routePopularity({{"yoga", 40}});
    auto signalsRead = asa.keywordSignals(QStringLiteral("us"), false);
    auto popularityRead = asa.searchPopularity(QStringLiteral("us"), false);
    asa.setOrgId(9);
    EXPECT_TRUE(syncWait(std::move(signalsRead)).isEmpty());
    EXPECT_TRUE(syncWait(std::move(popularityRead)).isEmpty());
    EXPECT_TRUE(asa.keywordSignalsByCountry().isEmpty());
    EXPECT_TRUE(asa.popularityByCountry().isEmpty());

    // The next read resolves organisation 9's account and asks for it.
    syncWait(asa.searchPopularity(QStringLiteral("us")));
    EXPECT_EQ(fake.apiRequests().last().header("X-AP-Context"), "adAccountId=102");
    EXPECT_EQ(asa.adAccountId(), 102);
}
