/*
 * Exercises the analytics sender at two levels: makeRequest is called directly to inspect the HTTP
 * request it builds from a settings store, and capture is run against a local FakeHttpServer to
 * see what is really sent. The fixture installs a UserDefaults on a temporary file as the standard
 * store, because capture takes no store argument and has to find there what configure() wrote.
 * Exchanges started by capture advance on the Qt event loop, so a test must process events before
 * it looks for requests. TearDown waits for whatever is still in flight, then puts the previous
 * store back.
 */
#include "Model/Analytics.h"

#include "Model/AppSettings.h"
#include "Support/HttpTypes.h"
#include "Support/testing/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Velmora::Model;
using Velmora::Support::FakeHttpServer;
using Velmora::Support::FakeReply;

namespace {

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment wins over stored settings, so a variable inherited from the shell would
        // override what configure() writes.
        qunsetenv(Analytics::hostEnvironmentName);
        qunsetenv(Analytics::projectKeyEnvironmentName);
        // setStandard hands back the store it replaces, which TearDown needs to restore it.
        previous = UserDefaults::setStandard(defaults);
    }
    void TearDown() override
    {
        // Let every started exchange finish so no coroutine outlives the test's server.
        QDeadlineTimer deadline(10000);
        // The exchanges need this thread's events to be processed in order to finish. When the
        // deadline ends the loop early, the expectation below reports it.
        while (Analytics::inFlight() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(Analytics::inFlight(), 0);
        // The store and environment are reset only after the wait above, so exchanges that
        // finished there saw the test's own configuration to the end.
        UserDefaults::setStandard(previous);
        qunsetenv(Analytics::hostEnvironmentName);
        qunsetenv(Analytics::projectKeyEnvironmentName);
    }

    // Leaves the analytics switch alone. With no stored choice analytics counts as on, so host and
    // key are enough to make events go out.
    void configure(const QString &host, const QString &key)
    {
        defaults->setValue(Analytics::hostKey, host);
        defaults->setValue(Analytics::projectKeyKey, key);
    }

    // Runs the event loop until the server has seen `count` requests (bounded as a safety net only).
    bool waitForRequests(FakeHttpServer &server, int count)
    {
        QDeadlineTimer deadline(10000);
        while (server.requests().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // More requests than asked for also count as success, so a test that wants an exact number
        // has to compare the size itself.
        return server.requests().size() >= count;
    }

    // Must stay above defaults: members are initialised in declaration order, and the store's path
    // is taken from this directory. Destruction runs the other way round, so the fixture lets go
    // of the store before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::fromFile(dir.filePath(QStringLiteral("defaults.ini")));
    std::shared_ptr<UserDefaults> previous;
};

TEST_F(AnalyticsTest, NothingIsSentWithoutConsentOrConfiguration)
{
    struct Case
    {
        const char *name;
        QString host;
        QString key;
        // Three states: switched off, switched on, and nullopt for no choice made, which counts as
        // on.
        std::optional<bool> enabled;
    };
    const Case cases[] = {
        {"analytics off", QStringLiteral("https://events.example"), QStringLiteral("phc_key"), false},
        {"no host", QString(), QStringLiteral("phc_key"), true},
        {"no project key", QStringLiteral("https://events.example"), QString(), std::nullopt},
        {"blank host", QStringLiteral("   "), QStringLiteral("phc_key"), std::nullopt},
        {"not http", QStringLiteral("file:///etc/passwd"), QStringLiteral("phc_key"), std::nullopt},
        {"no host part", QStringLiteral("https://"), QStringLiteral("phc_key"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.host, c.key);
        // Written for every row because the rows share one store and the preceding row's choice
        // would otherwise carry over. An invalid QVariant stands for no choice.
        defaults->setValue(AppSettings::analyticsEnabledKey, c.enabled ? QVariant(*c.enabled) : QVariant());
        EXPECT_EQ(Analytics::makeRequest(*defaults, QStringLiteral("app_opened"), {}), std::nullopt);
    }
    EXPECT_FALSE(defaults->contains(Analytics::distinctIdKey)); // no id is made for events never sent
}

TEST_F(AnalyticsTest, RequestCarriesEventPropertiesAndAStableAnonymousId)
{
    configure(QStringLiteral("https://events.example/ingest/"), QStringLiteral("phc_project"));
    const auto first = Analytics::makeRequest(*defaults, QStringLiteral("ranking_scan_completed"),
                                              {{QStringLiteral("terms"), qint64(12)},
                                               {QStringLiteral("rating_bucket"), QStringLiteral("4.5+")}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->method, QByteArray("POST"));
    // The host's own path is kept and its trailing slash is not doubled: "/ingest/" becomes
    // "/ingest/capture/". A host without a slash gets one, as the environment test below shows.
    EXPECT_EQ(first->url, QUrl(QStringLiteral("https://events.example/ingest/capture/")));
    EXPECT_EQ(first->timeout, std::chrono::milliseconds(10000));

    const QJsonObject body = QJsonDocument::fromJson(first->body).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // whole list also catches an extra top-level field.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("api_key"), QStringLiteral("distinct_id"),
                                        QStringLiteral("event"), QStringLiteral("properties")}));
    EXPECT_EQ(body.value(QStringLiteral("api_key")).toString(), QStringLiteral("phc_project"));
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("ranking_scan_completed"));
    const QString id = body.value(QStringLiteral("distinct_id")).toString();
    // QUuid::fromString gives a null id for text it cannot parse, so this rejects malformed and
    // empty ids alike.
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    // Building the request has a side effect: the new id is written to the store, which is how the
    // second request below comes to carry the same one.
    EXPECT_EQ(defaults->stringValue(Analytics::distinctIdKey), id);

    const QJsonObject properties = body.value(QStringLiteral("properties")).toObject();
    EXPECT_EQ(properties.value(QStringLiteral("terms")), QJsonValue(12));
    EXPECT_EQ(properties.value(QStringLiteral("rating_bucket")), QJsonValue(QStringLiteral("4.5+")));
    // makeRequest adds its own "$" properties to the same object that holds the caller's.
    EXPECT_EQ(properties.value(QStringLiteral("$lib")), QJsonValue(QStringLiteral("velmora-linux")));
    EXPECT_TRUE(properties.contains(QStringLiteral("$app_version")));
    EXPECT_EQ(properties.value(QStringLiteral("$os_version")), QJsonValue(QSysInfo::productVersion()));

    const auto second = Analytics::makeRequest(*defaults, QStringLiteral("app_opened"), {});
    ASSERT_TRUE(second);
    EXPECT_EQ(QJsonDocument::fromJson(second->body).object().value(QStringLiteral("distinct_id")).toString(), id);
}

TEST_F(AnalyticsTest, EnvironmentOverridesTheSettings)
{
    // Both sources are filled with different values, so the URL and the key each show which source
    // was used.
    configure(QStringLiteral("https://settings.example"), QStringLiteral("phc_settings"));
    qputenv(Analytics::hostEnvironmentName, "https://env.example");
    qputenv(Analytics::projectKeyEnvironmentName, "phc_env");
    const auto request = Analytics::makeRequest(*defaults, QStringLiteral("app_opened"), {});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, QUrl(QStringLiteral("https://env.example/capture/")));
    EXPECT_EQ(QJsonDocument::fromJson(request->body).object().value(QStringLiteral("api_key")).toString(),
              QStringLiteral("phc_env"));
}

TEST_F(AnalyticsTest, CaptureSendsOneEventInTheBackgroundOnlyWhileEnabled)
{
    FakeHttpServer server;
    server.route("POST", QStringLiteral("/capture/"), FakeReply::json(R"({"status":1})"));
    configure(server.baseUrl().toString(), QStringLiteral("phc_project"));

    // No events are processed between the two captures, so app_opened is held back only if the
    // switch is judged during the call. A check made later would find it already on and send both
    // events.
    defaults->setValue(AppSettings::analyticsEnabledKey, false);
    capture(QStringLiteral("app_opened"));
    defaults->setValue(AppSettings::analyticsEnabledKey, true);
    capture(QStringLiteral("keywords_added"), {{QStringLiteral("count"), qint64(3)}});
    EXPECT_TRUE(server.requests().isEmpty()); // capture returned before anything went out

    ASSERT_TRUE(waitForRequests(server, 1));
    // One more pass gives an unexpected second request a chance to show up before the exact count
    // is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(server.requests().size(), 1);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path(), QStringLiteral("/capture/"));
    EXPECT_TRUE(request.header("Content-Type").startsWith("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("keywords_added"));
    EXPECT_EQ(body.value(QStringLiteral("properties")).toObject().value(QStringLiteral("count")), QJsonValue(3));
}

// A server error or a dropped connection ends the exchange quietly: the coroutine finishes, nothing
// escapes, and an error status is not retried. (Qt itself may resend once on a dropped connection.)
TEST_F(AnalyticsTest, FailuresAreSilent)
{
    FakeReply hangUp;
    hangUp.hangUp = true;
    const std::pair<FakeReply, bool> replies[] = {{FakeReply::json("{}", 500), true}, {hangUp, false}};
    for (const auto &[reply, exactlyOnce] : replies) {
        SCOPED_TRACE(exactlyOnce ? "status 500" : "hang-up");
        // A new server for each reply starts its request list at zero. Its address is its own, so
        // configure() has to run again too.
        FakeHttpServer server;
        server.route("POST", QStringLiteral("/capture/"), reply);
        configure(server.baseUrl().toString(), QStringLiteral("phc_project"));
        capture(QStringLiteral("app_opened"));
        ASSERT_TRUE(waitForRequests(server, 1));
        // A request seen by the server is not yet a finished exchange, as the reply still has to
        // be handled. Waiting here also keeps the server, which is local to this pass, alive until
        // the exchange is over.
        QDeadlineTimer deadline(10000);
        while (Analytics::inFlight() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(Analytics::inFlight(), 0);
        if (exactlyOnce) {
            // Counted only after the exchange has ended, so a retry made within it would be
            // included.
            EXPECT_EQ(server.requests().size(), 1);
        }
    }
}

} // namespace
