// Every route of the App Store client against replies a broken or hostile server could send: each
// ends in the route's failure (an error, or its documented empty answer) within the time-outs, and
// the next normal reply on the same client is read as usual.
#include "Services/AppStoreClient.h"
#include "Services/iTunesError.h"

#include "AppStoreTestData.h"
#include "SteppingClock.h"

#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Velmora::Services;
using namespace std::chrono_literals;
using Velmora::Services::Testing::SteppingClock;
using Velmora::Services::Testing::fixture;
using Velmora::Support::FakeHttpServer;
using Velmora::Support::FakeReply;
using Velmora::Support::syncWait;

namespace {

// One route: where it is served, a good reply, a reply of the right syntax with the wrong types,
// one nested far deeper than any reader allows, and the call, which says whether it got data
// (`n` makes each call's text distinct, so no memo answers in place of the server).
struct Route
{
    const char *name;
    QString path;
    QByteArray good;
    QByteArray wrongTypes;
    QByteArray deep;
    std::function<QCoro::Task<bool>(AppStoreClient &, int n)> call;
};

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

const QByteArray deepJson = repeated("{\"results\":[", 50000) + repeated("]}", 50000);

QList<Route> routes()
{
    return {
        {"search", QStringLiteral("/search"), fixture("search-reply.json"),
         QByteArray(R"({"resultCount":"3","results":{"trackId":"one","trackName":7}})"), deepJson,
         [](AppStoreClient &client, int n) -> QCoro::Task<bool> {
             auto search = client.searchApps(QStringLiteral("yoga %1").arg(n), QStringLiteral("us"), 25, {});
             const auto apps = co_await search;
             co_return !apps.isEmpty();
         }},
        {"lookup", QStringLiteral("/lookup"), fixture("lookup-reply.json"),
         QByteArray(R"({"resultCount":1,"results":[{"trackId":"1111111111","userRatingCount":"many","genres":"Health"}]})"),
         deepJson,
         [](AppStoreClient &client, int n) -> QCoro::Task<bool> {
             const QList<qint64> ids{1111111111 + n};
             auto lookup = client.lookupApps(ids, QStringLiteral("us"), {});
             const auto apps = co_await lookup;
             co_return !apps.isEmpty();
         }},
        {"hints", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"), fixture("hints.plist"),
         QByteArray("<plist><dict><key>hints</key><string>yoga</string></dict></plist>"),
         "<plist>" + repeated("<array>", 50000) + repeated("</array>", 50000) + "</plist>",
         [](AppStoreClient &client, int n) -> QCoro::Task<bool> {
             auto ask = client.searchHints(QStringLiteral("yoga %1").arg(n), 143441, {});
             const auto hints = co_await ask;
             co_return hints && !hints->isEmpty();
         }},
        {"reviews", QStringLiteral("/us/rss/customerreviews/page=1/id=42/sortby=mostrecent/json"),
         fixture("reviews-several.json"), QByteArray(R"({"feed":{"entry":[{"im:rating":{"label":5},"content":[]}]}})"),
         "{\"feed\":{\"entry\":" + repeated("[", 50000) + repeated("]", 50000) + "}}",
         [](AppStoreClient &client, int) -> QCoro::Task<bool> {
             auto fetch = client.fetchCustomerReviews(42, QStringLiteral("us"), 1, {});
             const auto reviews = co_await fetch;
             co_return !reviews.isEmpty();
         }},
        {"chart", QStringLiteral("/us/rss/topfreeapplications/limit=100/json"), fixture("chart-several.json"),
         QByteArray(R"({"feed":{"entry":[{"id":{"attributes":{"im:id":12}}},{"id":"x"}]}})"),
         "{\"feed\":{\"entry\":" + repeated("{\"id\":", 50000) + "1" + repeated("}", 50000) + "}}",
         [](AppStoreClient &client, int) -> QCoro::Task<bool> {
             auto fetch = client.fetchTopChart(QStringLiteral("us"), QStringLiteral("topfreeapplications"), std::nullopt, 100, {});
             const auto ids = co_await fetch;
             co_return !ids.isEmpty();
         }},
        {"product page", QStringLiteral("/us/app/id42"), fixture("product-page.html"),
         QByteArray(R"(<html><script>{"subtitle":{"text":"Calm"}}</script></html>)"),
         "<html><script>" + repeated("{\"a\":", 50000) + "{\"subtitle\":" + repeated("[", 50000) + "</script></html>",
         [](AppStoreClient &client, int) -> QCoro::Task<bool> {
             auto fetch = client.fetchProductPage(42, QStringLiteral("us"), {});
             const auto page = co_await fetch;
             co_return page && AppStoreClient::fetchSubtitle(*page).has_value();
         }},
    };
}

// Whether the call got data; a thrown iTunesError is its failure.
bool gotData(AppStoreClient &client, const Route &route, int n)
{
    try {
        return syncWait(route.call(client, n));
    } catch (const iTunesError &error) {
        EXPECT_FALSE(error.description().isEmpty()) << route.name;
        return false;
    }
}

FakeReply withStatus(const QByteArray &body, int status, const QByteArray &contentType = "application/json")
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"Content-Type", contentType}};
    return reply;
}

// A reply that must not give data, or (for `mayGiveData`) one that may, read as well as it can.
struct Hostile
{
    const char *name;
    std::function<FakeReply(const Route &, const FakeHttpServer &elsewhere)> reply;
    bool mayGiveData = false;
};

QList<Hostile> hostileReplies()
{
    return {
        {"truncated", [](const Route &r, const FakeHttpServer &) { return withStatus(r.good.left(r.good.size() / 2), 200); }},
        {"wrong types", [](const Route &r, const FakeHttpServer &) { return withStatus(r.wrongTypes, 200); }},
        {"HTML page with 200",
         [](const Route &, const FakeHttpServer &) {
             return withStatus("<!DOCTYPE html><html><body><h1>Down for maintenance</h1></body></html>", 200, "text/html");
         }},
        {"429 with Retry-After",
         [](const Route &r, const FakeHttpServer &) {
             FakeReply reply = withStatus(r.good, 429);
             reply.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "2"));
             return reply;
         }},
        {"500", [](const Route &r, const FakeHttpServer &) { return withStatus(r.good, 500); }},
        {"body over the cap",
         [](const Route &, const FakeHttpServer &) {
             FakeReply reply = withStatus({}, 200);
             for (int i = 0; i < 9; ++i)
                 reply.parts.append(FakeReply::Part{QByteArray(1024 * 1024, ' '), 0ms});
             return reply;
         }},
        {"declared length over the cap",
         [](const Route &r, const FakeHttpServer &) {
             FakeReply reply = withStatus(r.good, 200);
             reply.declaredLength = qint64(64) * 1024 * 1024;
             return reply;
         }},
        {"connection closed mid-body",
         [](const Route &r, const FakeHttpServer &) {
             FakeReply reply = withStatus(r.good.left(r.good.size() / 3), 200);
             reply.declaredLength = r.good.size();
             return reply;
         }},
        {"nested too deep", [](const Route &r, const FakeHttpServer &) { return withStatus(r.deep, 200); }},
        {"invalid UTF-8",
         [](const Route &r, const FakeHttpServer &) {
             QByteArray body = r.good;
             for (qsizetype i = body.size() / 4; i < body.size(); i += 7) {
                 if (body.at(i) >= 'a' && body.at(i) <= 'z')
                     body[i] = char(0xff);
             }
             return withStatus(body + "\xc3", 200);
         },
         true},
        {"redirect to another host",
         [](const Route &r, const FakeHttpServer &elsewhere) {
             FakeReply reply = withStatus({}, 302);
             QUrl target = elsewhere.url(r.path);
             target.setHost(QStringLiteral("localhost"));
             reply.headers.append(std::pair<QByteArray, QByteArray>("Location", target.toEncoded()));
             return reply;
         },
         true},
    };
}

class AppStoreHostileRepliesTest : public ::testing::Test
{
protected:
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    Velmora::Support::HttpClient http;
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    AppStoreClient client{http, clock, AppStoreEndpoints::allAt(server.baseUrl()), std::make_shared<HintsCache>()};
};

} // namespace

TEST_F(AppStoreHostileRepliesTest, EveryRouteRefusesHostileRepliesAndThenReadsANormalOne)
{
    int n = 0;
    for (const Route &route : routes()) {
        elsewhere.route("GET", route.path, withStatus(route.good, 200));
        server.route("GET", route.path, withStatus(route.good, 200));
        ASSERT_TRUE(gotData(client, route, ++n)) << route.name << ": the good reply is not read";
        for (const Hostile &hostile : hostileReplies()) {
            SCOPED_TRACE(std::string(route.name) + " / " + hostile.name);
            server.route("GET", route.path, hostile.reply(route, elsewhere));
            // Review and product pages keep their answers for a while: past that, the server answers.
            syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
            QElapsedTimer timer;
            timer.start();
            const bool data = gotData(client, route, ++n);
            if (!hostile.mayGiveData) {
                EXPECT_FALSE(data);
            }
            EXPECT_LT(timer.elapsed(), 15000);

            server.route("GET", route.path, withStatus(route.good, 200));
            syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
            EXPECT_TRUE(gotData(client, route, ++n)) << "the next normal reply is not read";
        }
    }
}

// A server that sends the body a byte a second: every route gives up at its time-out (20 s, the
// product page 30 s), all of them waiting at once, and the client answers normally at once afterwards.
TEST_F(AppStoreHostileRepliesTest, ABodyDrippingAByteASecondEndsAtTheTimeOut)
{
    const QList<Route> all = routes();
    for (const Route &route : all) {
        FakeReply drip = withStatus({}, 200);
        for (const char byte : route.good.left(60))
            drip.parts.append(FakeReply::Part{QByteArray(1, byte), 1000ms});
        server.route("GET", route.path, drip);
    }
    QElapsedTimer timer;
    timer.start();
    std::vector<QCoro::Task<bool>> calls;
    int n = 1000;
    for (const Route &route : all)
        calls.push_back(route.call(client, ++n));
    for (size_t i = 0; i < calls.size(); ++i) {
        bool data = true;
        try {
            data = syncWait(std::move(calls[i]));
        } catch (const iTunesError &) {
            data = false;
        }
        EXPECT_FALSE(data) << all.at(qsizetype(i)).name;
    }
    EXPECT_LT(timer.elapsed(), 36000);

    // The connections given up on are closed, not read on for nobody while the server still
    // drips into them: the next request on every route is answered at once, not after waiting
    // for a free connection until its own time-out.
    for (const Route &route : all) {
        server.route("GET", route.path, withStatus(route.good, 200));
        QElapsedTimer next;
        next.start();
        EXPECT_TRUE(gotData(client, route, ++n)) << route.name;
        EXPECT_LT(next.elapsed(), 5000) << route.name;
    }
}
