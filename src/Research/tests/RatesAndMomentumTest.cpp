/*
 * Covers two sources of rating figures. The first is a table of rates by name, fetched through a
 * real cache client from a fake server and renewed at most once a day; a manual clock lets the
 * days pass without waiting. The second works out how many ratings an app gains a day, from a
 * measured sample if it is usable and otherwise from the average since launch, using plain values
 * and one fixed moment. The two halves share no state.
 */
#include "Research/RatingMomentum.h"
#include "Research/ReviewRates.h"

#include "Model/Keychain.h"
#include "Services/CacheClient.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"


#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Support::FakeReply;
using Support::syncWait;

namespace {

const QString ratesPath = QStringLiteral("/api/cache/review-rates");

class ReviewRatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Model::Keychain::setStore(secrets);
        server.route("POST", QStringLiteral("/api/device/register"),
                     FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        server.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
    }
    void TearDown() override { Model::Keychain::setStore(nullptr); }

    // Rates read from the fake service through a real cache client, on the manual clock.
    std::unique_ptr<ReviewRates> rates()
    {
        // The fetch function captures the fixture, so a table must not outlive the test that made
        // it.
        return std::make_unique<ReviewRates>([this] { return cache.fetchReviewRates(); }, clock);
    }

    int fetches() const { return server.requestCount("GET", ratesPath); }

    // The server, HTTP client and clock must stay declared before the cache client, whose
    // initializer uses all three.
    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Services::CacheClient cache{Services::CacheClient::Configuration{server.baseUrl(), QStringLiteral("dev-token"), true},
                                http, clock};
};

} // namespace

TEST_F(ReviewRatesTest, TwoRefreshesTogetherFetchOnceAndTheTableIsReplacedWhole)
{
    server.route("GET", ratesPath, FakeReply::json(R"({"rates":{"Games":40.5,"Finance":80}})"));
    auto table = rates();
    EXPECT_EQ(table->rate("Games"), std::nullopt);

    // The second caller arrives while the first one's fetch is on its way.
    auto first = table->refreshIfStale();
    // Awaiting the second caller before the first shows that it completes without anyone awaiting
    // the first.
    auto second = table->refreshIfStale();
    syncWait(std::move(second));
    syncWait(std::move(first));
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(table->rate("Games"), 40.5);
    // Names are matched with their case: "Games" has a rate and "games" has none.
    EXPECT_EQ(table->rate("games"), std::nullopt);

    // One second short of a day the table still counts as fresh. The single second added below
    // makes it 86400, and that is already stale.
    clock->advance(std::chrono::seconds(86399));
    syncWait(table->refreshIfStale());
    EXPECT_EQ(fetches(), 1);

    server.route("GET", ratesPath, FakeReply::json(R"({"rates":{"Games":50}})"));
    clock->advance(std::chrono::seconds(1));
    syncWait(table->refreshIfStale());
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(table->rate("Games"), 50.0);
    // Finance had 80 in the first answer. It is gone because the second answer replaces the table
    // and is not merged into it.
    EXPECT_EQ(table->rate("Finance"), std::nullopt);
}

TEST_F(ReviewRatesTest, AFailedFetchKeepsTheTableAndWaitsADay)
{
    server.route("GET", ratesPath, FakeReply::json(R"({"rates":{"Games":40.5}})"));
    auto table = rates();
    syncWait(table->refreshIfStale());
    clock->advance(std::chrono::hours(24));
    server.route("GET", ratesPath, FakeReply::json("{}", 503));
    syncWait(table->refreshIfStale());
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(table->rate("Games"), 40.5);
    // The failed try starts the day again: 23 hours after it there is no third fetch, although the
    // last good answer is 47 hours old.
    clock->advance(std::chrono::hours(23));
    syncWait(table->refreshIfStale());
    EXPECT_EQ(fetches(), 2);
}

namespace {

const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

Model::AppStoreApp launched(qint64 ratings, std::optional<QDateTime> release)
{
    Model::AppStoreApp app;
    app.trackId = 1;
    app.userRatingCount = ratings;
    app.releaseDate = release;
    return app;
}

// Builds a sample that ends at the fixed moment and began the given days earlier; days may be a
// fraction, such as 0.9.
RatingSample sample(qint64 first, qint64 last, double days)
{
    return RatingSample{first, now.addSecs(-qint64(days * 86400)), last, now};
}

} // namespace

TEST(RatingMomentumTest, MeasuredWhenTheSampleAllowsElseSinceLaunch)
{
    using Basis = AppMomentum::Basis;
    // 2000 ratings over 400 days make 5 a day, the figure expected wherever a row falls back to
    // the average.
    const auto app = launched(2000, now.addDays(-400));
    // A week from 1000 to 1350 ratings gives 350 / 7 = 50 a day. A sample under a day or with a
    // falling count is passed over, but an unchanged count is a measured 0. An app out for one
    // hour counts as a full day, so 40 ratings give 40 and not 960. Without ratings or a release
    // date there is no momentum at all.
    const struct {
        const char *name;
        std::optional<RatingSample> sample;
        Model::AppStoreApp app;
        std::optional<AppMomentum> momentum;
    } cases[] = {
        {"a week", sample(1000, 1350, 7), app, AppMomentum{50, Basis::measured, 7}},
        {"under a day", sample(1000, 1350, 0.9), app, AppMomentum{5, Basis::sinceLaunch, 0}},
        {"ratings removed", sample(1350, 1000, 7), app, AppMomentum{5, Basis::sinceLaunch, 0}},
        {"no change", sample(1000, 1000, 3), app, AppMomentum{0, Basis::measured, 3}},
        {"no sample", std::nullopt, app, AppMomentum{5, Basis::sinceLaunch, 0}},
        {"released today", std::nullopt, launched(40, now.addSecs(-3600)), AppMomentum{40, Basis::sinceLaunch, 0}},
        {"no ratings", std::nullopt, launched(0, now.addDays(-10)), std::nullopt},
        {"no release date", std::nullopt, launched(10, std::nullopt), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(momentum(c.sample, c.app, now), c.momentum) << c.name;
}

TEST(RatingMomentumTest, LabelsAndCoding)
{
    using Basis = AppMomentum::Basis;
    // Values under 10 keep one decimal and larger ones are rounded to whole numbers. The form is
    // chosen before rounding, so 9.96 reads "10.0" and not "10", while 10.5 becomes "11". The
    // ending tells a measured pace from an average.
    EXPECT_EQ((AppMomentum{50, Basis::measured, 7}).label(), "50/day now");
    EXPECT_EQ((AppMomentum{0, Basis::measured, 3}).label(), "0.0/day now");
    EXPECT_EQ((AppMomentum{5, Basis::sinceLaunch, 0}).label(), "5.0/day avg");
    EXPECT_EQ((AppMomentum{9.96, Basis::sinceLaunch, 0}).label(), "10.0/day avg");
    EXPECT_EQ((AppMomentum{10.5, Basis::measured, 2}).label(), "11/day now");

    const AppMomentum momentum{12.5, Basis::sinceLaunch, 0};
    EXPECT_EQ(AppMomentum::fromJson(momentum.toJson()), momentum);
    EXPECT_EQ(momentum.toJson().value("basis").toString(), "sinceLaunch");
    // Decoding is strict: an unknown basis throws, and so does a missing windowDays, even for an
    // average since launch, where it is 0.
    QJsonObject bad = momentum.toJson();
    bad.insert("basis", "guessed");
    EXPECT_THROW(AppMomentum::fromJson(bad), Support::JsonDecodeError);
    bad = momentum.toJson();
    bad.remove("windowDays");
    EXPECT_THROW(AppMomentum::fromJson(bad), Support::JsonDecodeError);
}
