/*
 * Builds App Store JSON and a ready test fixture, so that chart tests run against fake servers
 * instead of the real services. The free functions turn plain ids into feed and reply bodies and
 * turn parsed apps back into ids for comparison. The fixture installs an in-memory keychain, sets
 * the routes, then creates the workspace store and, on top of it, the chart store. Requests are
 * answered through the event loop, so a test starts work on the chart store and then waits for a
 * condition.
 */
#pragma once

#include "Research/ChartStore.h"

#include "Model/Keychain.h"
#include "Services/DerivedCache.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Research::Testing {

// A public chart feed listing `ids` in order.
inline QByteArray chartFeed(const QList<qint64> &ids)
{
    QJsonArray entries;
    // The feed carries each id as a string under id, attributes, im:id, unlike look-up records,
    // where trackId is a number.
    for (const qint64 id : ids)
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// An empty name falls back to one made from the id: 7 gives "App 7" by "Studio 7". An empty
// description stays empty.
inline QJsonObject appRecord(qint64 id, const QString &name = {}, const QString &description = {})
{
    // JSON numbers are doubles here, so ids stay exact up to 2^53.
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", name.isEmpty() ? QStringLiteral("App %1").arg(id) : name},
                       {"sellerName", QStringLiteral("Studio %1").arg(id)},
                       {"description", description},
                       {"kind", "software"}};
}

// A look-up or search reply holding the records in the order given.
inline QByteArray resultsReply(const QList<QJsonObject> &records)
{
    QJsonArray results;
    for (const QJsonObject &record : records)
        results.append(record);
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Keeps order and duplicates, so a test can check ranking as well as membership.
inline QList<qint64> idsOf(const QList<Model::AppStoreApp> &apps)
{
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : apps)
        ids.append(app.trackId);
    return ids;
}

// Consecutive ids: first 100 and count 3 give 100, 101, 102. A count of zero or less gives an
// empty list.
inline QList<qint64> idRange(qint64 first, int count)
{
    QList<qint64> ids;
    for (int index = 0; index < count; ++index)
        ids.append(first + index);
    return ids;
}

// The workspace store with a chart store reading the fake App Store and a fake cache service on
// 127.0.0.1. Look-ups answer every id asked with the record in `records` (else a plain one).
class ChartFixture : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          Support::FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), Support::FakeReply::json(R"({"nonce":"nonce-1"})"));
        // Cache reads answer 404 by default, so the shared cache supplies no charts, rankings or
        // apps; uploaded rankings are still accepted.
        cacheServer.route("GET", QStringLiteral("/api/cache/charts"), Support::FakeReply::json("{}", 404));
        cacheServer.route("GET", QStringLiteral("/api/cache/rankings"), Support::FakeReply::json("{}", 404));
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), Support::FakeReply::json("{}", 404));
        cacheServer.route("POST", QStringLiteral("/api/cache/rankings"), Support::FakeReply::json(R"({"ok":true})"));
        // The handler reads records when a request arrives, so a test can fill them after SetUp.
        // With only 9 recorded, id=5,9 returns a plain "App 5" followed by the stored record for
        // 9.
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
            QList<QJsonObject> found;
            for (const QString &id :
                 request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(',')))
                found.append(records.value(id.toLongLong(), appRecord(id.toLongLong())));
            return Support::FakeReply::json(resultsReply(found));
        });
        makeStore();
        charts = std::make_unique<ChartStore>(*store, appStoreClient, cache);
    }
    void TearDown() override
    {
        // The chart store goes first, while the workspace store it was built on still exists.
        charts.reset();
        Model::Keychain::setStore(nullptr);
    }

    std::optional<Services::DerivedCache::Entry> entry(Services::DerivedCache::Section section, const QString &key)
    {
        return store->derivedCache().entry(section, key);
    }

    // Runs the event loop until `done` or 20 s have passed.
    template<class Done>
    void waitUntil(Done done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // The condition is evaluated once more here, so it must be repeatable. A failed assertion
        // returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(done());
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::FakeHttpServer cacheServer;
    // Must be declared after cacheServer, because members initialise in declaration order and this
    // one asks it for its base URL.
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    // Keyed by track id; an id without an entry gets the plain record.
    QHash<qint64, QJsonObject> records;
    std::unique_ptr<ChartStore> charts;
};

} // namespace Velmora::Research::Testing
