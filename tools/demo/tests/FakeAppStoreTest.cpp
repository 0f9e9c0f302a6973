/*
 * Runs the real App Store client against the fake server over loopback HTTP, both on the test's
 * own thread. The fixture starts a server on a free port and points a client at it; syncWait then
 * drives each request to its end. Expected positions are asked of the server's catalogue directly
 * and compared with what came back through HTTP and decoding, so the tests check the whole path
 * and not fixed ranks. The last test bypasses the client and writes raw bytes to a socket.
 */
#include "FakeAppStoreServer.h"

#include "Services/KeywordMeasurement.h"
#include "Services/AppStoreClient.h"

#include "Support/CancelToken.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QImage>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Velmora;
using Demo::FakeAppStoreCatalog;
using Demo::FakeAppStoreServer;
using Model::AppStoreApp;
using Support::syncWait;

namespace {

// Every pacing wait passes at once, so a whole measurement runs without real delays.
class InstantClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        // The wait is added to the clock instead of being spent: a sleep of 3000 ms at 09:00:00
        // makes now() return 09:00:03 at once, so code that compares times still sees the pause.
        m_now = m_now.addMSecs(duration.count());
        co_return;
    }

private:
    // A fixed start in UTC keeps results independent of the machine's date and time zone.
    QDateTime m_now = QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
};

// Positions count from 1, as demoPosition's do, so the first app gives 1. An absent app gives
// nullopt, which compares equal to a catalogue that does not place it either.
std::optional<int> positionOf(const QList<AppStoreApp> &apps, qint64 trackId)
{
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (apps[i].trackId == trackId)
            return int(i) + 1;
    }
    return std::nullopt;
}

class FakeAppStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // Default options ask for port 0, so test runs side by side do not compete for one port.
        ASSERT_TRUE(server.listen({}, &error)) << error.toStdString();
        // Has to follow listen(), since the endpoints are built from the port the server was
        // given.
        client = std::make_unique<Services::AppStoreClient>(http, std::make_shared<InstantClock>(),
                                                            Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                                            std::make_shared<Services::HintsCache>());
    }

    // Usable only after SetUp: routes() is null until listen() has run.
    const FakeAppStoreCatalog &catalog() const { return server.routes()->catalog(); }

    FakeAppStoreServer server;
    Support::HttpClient http;
    // Declared last and therefore destroyed first, while the server and the HTTP client still
    // exist.
    std::unique_ptr<Services::AppStoreClient> client;
};

} // namespace

TEST_F(FakeAppStoreTest, SearchPlacesTheDemoAppByTermAndRepeatsItself)
{
    const struct {
        const char *term;
        bool expectFound;
    } cases[] = {
        {"habit tracker", true}, {"calm habit", true}, {"Daily Planner", true}, {"morning routine", true},
        {"sleep sounds", false}, {"xylophone", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        const QString term = QString::fromUtf8(c.term);
        const QList<AppStoreApp> apps = syncWait(client->searchApps(term, QStringLiteral("us"), 200, {}));
        const std::optional<int> expected = catalog().demoPosition(term);
        EXPECT_EQ(expected.has_value(), c.expectFound);
        // Compares two optionals, so this also covers the terms that must not find the app: both
        // sides are then nullopt.
        EXPECT_EQ(positionOf(apps, FakeAppStoreCatalog::demoAppId), expected);
        EXPECT_LE(apps.size(), 200);
        // The second search must match the first as a whole list, not just in the demo app's
        // place.
        EXPECT_EQ(syncWait(client->searchApps(term, QStringLiteral("us"), 200, {})), apps);
    }
    // Its own name finds it first and its own words near the top; a smaller limit cuts the same list.
    EXPECT_EQ(catalog().demoPosition(QStringLiteral("Calm Habit Tracker")), 1);
    const QList<AppStoreApp> top = syncWait(client->searchApps(QStringLiteral("habit tracker"), QStringLiteral("us"), 5, {}));
    ASSERT_EQ(top.size(), 5);
    // A missing position becomes 99 and fails the limit of 8 instead of slipping through.
    EXPECT_LE(catalog().demoPosition(QStringLiteral("habit tracker")).value_or(99), 8);
    for (const AppStoreApp &app : top)
        EXPECT_FALSE(app.trackName.isEmpty());
}

TEST_F(FakeAppStoreTest, MovingRanksShiftTheDemoAppOnEachNewSearchOfATerm)
{
    FakeAppStoreServer moving;
    ASSERT_TRUE(moving.listen({0, true}));
    // Gets its own endpoints and hints cache, so nothing cached from the fixture's server can
    // answer for this one.
    Services::AppStoreClient movingClient(http, std::make_shared<InstantClock>(),
                                          Services::AppStoreEndpoints::allAt(moving.baseUrl()),
                                          std::make_shared<Services::HintsCache>());
    const QString us = QStringLiteral("us");
    const QString term = QStringLiteral("habit tracker");
    // One entry per round, holding the demo app's position in that round's merged list.
    QList<std::optional<int>> seen;
    // A merged search asks for iPhone and then iPad apps: each kind keeps its own count, so
    // the pair is one round.
    for (int round = 0; round < 3; ++round)
        seen.append(positionOf(syncWait(movingClient.searchAppsMerged(term, us, 200, {})), FakeAppStoreCatalog::demoAppId));
    ASSERT_TRUE(seen[0].has_value());
    EXPECT_EQ(seen[0], catalog().demoPosition(term));
    EXPECT_NE(seen[1], seen[0]);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(seen[round], catalog().demoPosition(term, round));
    // Moving shifts the app only within searches that already show it; a later round does not
    // bring it into others.
    EXPECT_FALSE(catalog().demoPosition(QStringLiteral("sleep sounds"), 1).has_value());

    // Without the option every search of a term answers the same.
    EXPECT_EQ(positionOf(syncWait(client->searchApps(term, us, 200, {})), FakeAppStoreCatalog::demoAppId), seen[0]);
    // A second search of the same term is where a moving server would give a different place.
    EXPECT_EQ(positionOf(syncWait(client->searchApps(term, us, 200, {})), FakeAppStoreCatalog::demoAppId), seen[0]);
}

TEST_F(FakeAppStoreTest, LookupDecodesFullRecordsAndServesTheirIcons)
{
    QStringList logged;
    QObject::connect(&server, &FakeAppStoreServer::answered, [&logged](const QString &line) { logged.append(line); });
    const QList<AppStoreApp> apps = syncWait(
        client->lookupApps({FakeAppStoreCatalog::demoAppId, 999, 1000150}, QStringLiteral("us"), {}));
    // Stops the test here on a wrong count, because front() and back() below need a filled list.
    ASSERT_EQ(apps.size(), 2); // the unknown id is left out
    // The log shows the path as it came, its escapes untouched.
    ASSERT_EQ(logged.size(), 1);
    // The three ids share one request, joined by commas that arrive as %2C. This is checked before
    // the icon is fetched, since that request logs a line too.
    EXPECT_EQ(logged.first(), QStringLiteral("GET /lookup?id=") + QString::number(FakeAppStoreCatalog::demoAppId)
                                  + QStringLiteral("%2C999%2C1000150&country=us&entity=software 200"));
    const AppStoreApp &demo = apps.front();
    EXPECT_EQ(demo.trackId, FakeAppStoreCatalog::demoAppId);
    EXPECT_EQ(demo.trackName, QStringLiteral("Calm Habit Tracker"));
    EXPECT_EQ(demo.sellerName, QStringLiteral("Quietfield Apps"));
    EXPECT_EQ(demo.userRatingCount, 1840);
    EXPECT_EQ(demo.screenshotCount, 6);
    ASSERT_TRUE(demo.releaseDate.has_value());
    EXPECT_EQ(apps.back().trackId, 1000150);

    Support::HttpRequest request;
    // A record without artwork yields an empty URL, which the host check below then reports.
    request.url = QUrl(demo.artworkUrl512.value_or(QString()));
    EXPECT_EQ(request.url.host(), QStringLiteral("127.0.0.1"));
    const Support::HttpResponse icon = syncWait(http.send(request));
    EXPECT_EQ(icon.status, 200);
    // Decoding the body proves it is a real PNG: bytes that do not decode give a null image of
    // size 0 by 0.
    EXPECT_EQ(QImage::fromData(icon.body, "PNG").size(), QSize(512, 512));
}

TEST_F(FakeAppStoreTest, HintsDifferByPrefixAndDriveDemand)
{
    const std::optional<QStringList> ha = syncWait(client->searchHints(QStringLiteral("ha"), 143441, {}));
    const std::optional<QStringList> mo = syncWait(client->searchHints(QStringLiteral("mo"), 143441, {}));
    const std::optional<QStringList> none = syncWait(client->searchHints(QStringLiteral("qz"), 143441, {}));
    // Even the prefix without suggestions must hold a value: an empty list is an answer, nullopt
    // is not.
    ASSERT_TRUE(ha && mo && none);
    // value(0) returns an empty string for an empty list, so a missing hint fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(ha->value(0), QStringLiteral("habit tracker"));
    EXPECT_LE(ha->size(), FakeAppStoreCatalog::maxHints);
    EXPECT_TRUE(mo->contains(QStringLiteral("mood journal")));
    EXPECT_FALSE(mo->contains(QStringLiteral("habit tracker")));
    EXPECT_TRUE(none->isEmpty());

    // Full measurements: a phrase autocomplete knows early gets more demand than
    // one it knows late, and one it never offers falls back on the competition.
    const Model::Country us = Model::Country::lookup(QStringLiteral("us"));
    // Runs the whole measurement for one term through the fixture's client, whose InstantClock
    // lets the pauses pass at once.
    const auto measure = [&](const char *term) {
        return syncWait(Services::measureTerm(QString::fromUtf8(term), us, FakeAppStoreCatalog::demoAppId,
                                              std::nullopt, std::nullopt, {}, *client));
    };
    const Services::TrackedRanking common = measure("habit tracker");
    const Services::TrackedRanking later = measure("morning routine");
    const Services::TrackedRanking unknown = measure("streak counter");
    EXPECT_EQ(common.metrics.demandSource, Model::DemandSource::autocomplete);
    EXPECT_EQ(later.metrics.demandSource, Model::DemandSource::autocomplete);
    EXPECT_EQ(unknown.metrics.demandSource, Model::DemandSource::competitionProxy);
    EXPECT_GT(common.metrics.demand, later.metrics.demand);
    // The metrics write "not found" as 0 where the catalogue uses nullopt, hence value_or(0).
    EXPECT_EQ(common.metrics.position, catalog().demoPosition(QStringLiteral("habit tracker")).value_or(0));
    EXPECT_EQ(unknown.metrics.position, catalog().demoPosition(QStringLiteral("streak counter")).value_or(0));
    EXPECT_EQ(common.metrics.topIcons.size(), Services::measuredIconCount);
}

TEST_F(FakeAppStoreTest, FeedsAndProductPagesReadBack)
{
    const QString us = QStringLiteral("us");
    const QList<Services::AppReview> first = syncWait(client->fetchCustomerReviews(FakeAppStoreCatalog::demoAppId, us, 1, {}));
    ASSERT_EQ(first.size(), FakeAppStoreCatalog::reviewsPerPage);
    for (const Services::AppReview &review : first) {
        EXPECT_GE(review.rating, 1);
        EXPECT_LE(review.rating, 5);
        EXPECT_TRUE(review.date.has_value());
    }
    // The total must be full pages times reviewsPerPage, so a page that is dropped or comes back
    // short shows up.
    EXPECT_EQ(syncWait(client->fetchRecentReviews(FakeAppStoreCatalog::demoAppId, us, 5, {})).size(),
              FakeAppStoreCatalog::reviewsPerPage * FakeAppStoreCatalog::reviewPages);

    const QList<qint64> chart =
        syncWait(client->fetchTopChart(us, QStringLiteral("toppaidapplications"), 6013, 10, {}));
    // An empty chart would skip the loop and pass without checking a single app.
    ASSERT_FALSE(chart.isEmpty());
    for (qint64 id : chart) {
        const Demo::FakeApp *app = catalog().app(id);
        // Must stop the test on an id the catalogue does not know, as the pointer is read next.
        ASSERT_NE(app, nullptr);
        EXPECT_GT(app->price, 0.0);
        EXPECT_EQ(app->genreId, 6013);
    }

    const std::optional<QString> page = syncWait(client->fetchProductPage(FakeAppStoreCatalog::demoAppId, us, {}));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(Services::AppStoreClient::fetchSubtitle(*page), QStringLiteral("Gentle routines, one day at a time"));
    // An id without a product page comes back as nullopt, not as an error or an empty page.
    EXPECT_FALSE(syncWait(client->fetchProductPage(42, us, {})).has_value());
}

TEST_F(FakeAppStoreTest, RejectsMalformedRequestsAndBadIds)
{
    // Sends the bytes exactly as given and returns the status line of the reply. Each call opens
    // its own connection, so one refused request cannot affect the next.
    const auto status = [this](const QByteArray &raw) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        // Connects although the server's event loop is not turning: the system completes the
        // handshake for a listening socket. EXPECT is used because ASSERT cannot stand in a lambda
        // that returns a value.
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(raw);
        QByteArray reply;
        // The server runs on this thread's event loop: let it turn while we wait.
        for (int i = 0; i < 500 && !reply.contains("\r\n"); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            socket.waitForReadyRead(10);
            reply += socket.readAll();
        }
        // The loop may stop with headers or body already read, so everything after the first line
        // is cut off.
        return reply.left(reply.indexOf("\r\n"));
    };
    EXPECT_EQ(status("NONSENSE\r\n\r\n"), "HTTP/1.1 400 Bad Request");
    // An id list has to be numeric: an unknown number is merely left out of a lookup, but
    // "12;drop" refuses the whole request.
    EXPECT_EQ(status("GET /lookup?id=12;drop HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 400 Bad Request");
    // The path is one that GET can use, so the refusal comes from the method alone.
    EXPECT_EQ(status("POST /search?term=a HTTP/1.1\r\nContent-Length: 0\r\n\r\n"), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(status("GET /us/app/id999 HTTP/1.1\r\n\r\n"), "HTTP/1.1 404 Not Found");
    // %20 decodes to a single space, and a blank term counts as no term.
    EXPECT_EQ(status("GET /search?term=%20 HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request");
}
