/*
 * Checks how a pooled ranking becomes the metrics of a keyword, first on values built in memory
 * and then over HTTP. The `pooledMetrics` tests settle when a reading is complete enough to use
 * and how its figures carry over. The fixture's tests send `loadPooledRanking` through a cache
 * client to a local fake server, and look both at the metrics returned and at the requests the
 * server recorded. Whatever goes wrong on the way, the expected outcome is an empty optional.
 */
#include "Services/KeywordMeasurement.h"

#include "Model/Keychain.h"
#include "Services/CacheClient.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Model::DemandSource;
using Services::KeywordMetrics;
using Services::PooledRanking;
using Support::FakeReply;
using Support::syncWait;

namespace {

// Used both to set the fake reply and to pick out the recorded requests, so the two can't drift
// apart.
const QString rankingsPath = QStringLiteral("/api/cache/rankings");

// A reply that drops the connection instead of answering, for the case where no HTTP status
// arrives at all.
FakeReply hangUp()
{
    FakeReply reply;
    reply.hangUp = true;
    return reply;
}

// A full reading of `appCount` apps with ids 501, 502, … at places 1, 2, …
PooledRanking reading(int total, int appCount)
{
    // `total` and `appCount` are independent, which is how incomplete readings are made:
    // `reading(250, 199)` claims 250 results but lists only ids 501 to 699.
    PooledRanking value;
    value.total = total;
    for (int index = 0; index < appCount; ++index)
        value.apps.append({501 + index, index + 1});
    value.demand = 40;
    value.difficulty = 55;
    value.popularity = 61;
    value.confidence = 2;
    value.icons = QStringList{QStringLiteral("https://img.example.com/a.png")};
    return value;
}

} // namespace

// A reading is complete when it lists every app found, or 200 of them when more were found. So 200
// of 250 is enough, while 199 of 200 and 29 of 30 are not. An empty result with a total of 0
// counts as complete too.
TEST(PooledMetricsTest, OnlyCompleteReadingsWithAllThreeFiguresAreUsed)
{
    struct Case {
        const char *name;
        PooledRanking reading;
        bool used;
    };
    // Each of these three lists all 30 apps, so the one figure taken away is the only reason to
    // refuse it.
    PooledRanking noDemand = reading(30, 30);
    noDemand.demand.reset();
    PooledRanking noDifficulty = reading(30, 30);
    noDifficulty.difficulty.reset();
    PooledRanking noPopularity = reading(30, 30);
    noPopularity.popularity.reset();
    const Case cases[] = {
        {"250 found, 199 pooled", reading(250, 199), false},
        {"250 found, 200 pooled", reading(250, 200), true},
        {"201 found, 200 pooled", reading(201, 200), true},
        {"200 found, 199 pooled", reading(200, 199), false},
        {"30 found, 29 pooled", reading(30, 29), false},
        {"30 found, 30 pooled", reading(30, 30), true},
        {"nothing found", reading(0, 0), true},
        {"no demand", noDemand, false},
        {"no difficulty", noDifficulty, false},
        {"no popularity", noPopularity, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeywordMetrics> metrics = Services::pooledMetrics(c.reading, 501);
        // A mismatch ends the whole test here, so later rows are not run; the trace names the row
        // that failed.
        ASSERT_EQ(metrics.has_value(), c.used);
        if (metrics) {
            // The total is the number found, not the number listed: 250 for the row with 200
            // pooled apps.
            EXPECT_EQ(metrics->rankedAppsTotal, c.reading.total);
        }
    }
}

TEST(PooledMetricsTest, FiguresAreTakenAsPooled)
{
    // The total of 4 matches the four entries put in below, which keeps the reading complete.
    PooledRanking pooled = reading(4, 4);
    pooled.apps = {{501, 1}, {777, 2}, {503, 3}, {777, 4}};
    KeywordMetrics expected;
    expected.position = 2; // the first entry of the app
    expected.difficulty = 55;
    expected.popularity = 61;
    expected.demand = 40;
    expected.confidence = 2;
    // Follows from the demand of 40, which is above the limit of 15 tried out further down.
    expected.demandSource = DemandSource::autocomplete;
    expected.adsImpressions = 0;
    expected.rankedAppsTotal = 4;
    expected.topIcons = {QStringLiteral("https://img.example.com/a.png")};
    EXPECT_EQ(Services::pooledMetrics(pooled, 777), expected);

    // An app that isn't in the list still gets metrics, with position 0 standing for unranked.
    EXPECT_EQ(Services::pooledMetrics(pooled, 42)->position, 0);

    struct SourceCase {
        int demand;
        DemandSource source;
    };
    // The source turns on the demand figure: 15 is the lowest tried that counts as autocomplete,
    // while 14 and 0 are put down to the competition proxy.
    for (const SourceCase c : {SourceCase{14, DemandSource::competitionProxy}, SourceCase{15, DemandSource::autocomplete},
                               SourceCase{0, DemandSource::competitionProxy}}) {
        SCOPED_TRACE(c.demand);
        pooled.demand = c.demand;
        EXPECT_EQ(Services::pooledMetrics(pooled, 777)->demandSource, c.source);
    }

    // The loop has left demand at 0, which still counts as present. Confidence and icons are not
    // needed for a usable reading; without them the metrics fall back to 0 and an empty list.
    pooled.confidence.reset();
    pooled.icons.reset();
    const std::optional<KeywordMetrics> sparse = Services::pooledMetrics(pooled, 777);
    EXPECT_EQ(sparse->confidence, 0);
    EXPECT_TRUE(sparse->topIcons.isEmpty());
}

// Gives each test its own server, secret store, clock and configured client. The registration and
// challenge routes are set up beforehand, so a device handshake by the client finds an answer and
// a test only has to route the rankings.
class LoadPooledRankingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Model::Keychain::setStore(secrets);
        server.route("POST", QStringLiteral("/api/device/register"),
                     FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
    }
    // The store is set through a static call and would otherwise stay in place for whatever test
    // runs next.
    void TearDown() override { Model::Keychain::setStore(nullptr); }

    // Blocks until the coroutine is done, so a test can inspect the recorded requests straight
    // afterwards. The default app 22 is the one listed in the replies below.
    std::optional<KeywordMetrics> load(Services::CacheClient &cache, qint64 appId = 22)
    {
        // The capitals in the keyword and country are deliberate: the first test expects both in
        // lower case in the query.
        return syncWait(Services::loadPooledRanking(QStringLiteral("Yoga Mat"), Model::Country::lookup("GB"), appId,
                                                    cache));
    }

    // Leaves out requests to other paths, such as registration, which would upset the counts.
    QList<Support::RecordedRequest> rankingRequests() const
    {
        QList<Support::RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path() == rankingsPath)
                found.append(request);
        }
        return found;
    }

    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    // Has to come after the server, HTTP client and clock, since members are built in declaration
    // order and this one uses all three.
    Services::CacheClient cache{Services::CacheClient::Configuration{server.baseUrl(), {}, true}, http, clock};
};

TEST_F(LoadPooledRankingTest, ReadsTheStorefrontsPooledRanking)
{
    // All 3 apps are listed, so the reading is usable. App 22 is at place 2, the demand of 12 is
    // below 15 and so gives the proxy source, and the absent confidence becomes 0.
    server.route("GET", rankingsPath,
                 FakeReply::json(R"({"total":3,"apps":[{"id":11,"rank":1},{"id":22,"rank":2},{"id":33,"rank":3}],
                                    "demand":12,"difficulty":55,"popularity":61,
                                    "icons":["https://img.example.com/11.png"]})"));
    KeywordMetrics expected;
    expected.position = 2;
    expected.difficulty = 55;
    expected.popularity = 61;
    expected.demand = 12;
    expected.confidence = 0;
    expected.demandSource = DemandSource::competitionProxy;
    expected.rankedAppsTotal = 3;
    expected.topIcons = {QStringLiteral("https://img.example.com/11.png")};
    EXPECT_EQ(load(cache), expected);

    const auto requests = rankingRequests();
    // Stops the test before `requests[0]` is read from an empty list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query().queryItemValue(QStringLiteral("kw")), QStringLiteral("yoga mat"));
    EXPECT_EQ(requests[0].query().queryItemValue(QStringLiteral("cc")), QStringLiteral("gb"));
}

TEST_F(LoadPooledRankingTest, EveryProblemGivesNothing)
{
    struct Case {
        const char *name;
        FakeReply reply;
    };
    // The failures come from different stages: the HTTP status, the connection, the JSON, the
    // completeness rule (1 app of 250), the missing figures, and the range check (a demand of
    // 400).
    const Case cases[] = {
        {"no entry", FakeReply::json("{}", 404)},
        {"service failure", FakeReply::json(R"({"error":"down"})", 500)},
        {"dropped connection", hangUp()},
        {"not JSON", FakeReply::text("<html>")},
        {"incomplete", FakeReply::json(R"({"total":250,"apps":[{"id":22,"rank":1}],
                                          "demand":40,"difficulty":55,"popularity":61})")},
        {"figures missing", FakeReply::json(R"({"total":1,"apps":[{"id":22,"rank":1}],"demand":40})")},
        {"figures out of range", FakeReply::json(R"({"total":1,"apps":[{"id":22,"rank":1}],
                                                   "demand":400,"difficulty":55,"popularity":61})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a request left over from an earlier row would satisfy the check that the
        // pool was asked.
        server.clearRequests();
        server.route("GET", rankingsPath, c.reply);
        EXPECT_EQ(load(cache), std::nullopt);
        EXPECT_FALSE(rankingRequests().isEmpty()); // the pool was asked, and its answer refused
    }
}

TEST_F(LoadPooledRankingTest, AnUnconfiguredServiceIsNotAsked)
{
    Services::CacheClient off{Services::CacheClient::Configuration{}, http, clock};
    EXPECT_EQ(load(off), std::nullopt);
    // Looks at every path, not only the rankings, so a registration attempt would fail the test as
    // well.
    EXPECT_TRUE(server.requests().isEmpty());
}
