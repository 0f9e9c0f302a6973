/*
 * Sets up a ListingStore with the research stores it reads, over a real SQLite file, and replaces
 * the network with two fake servers. A test first describes the outside world with record, chart
 * and poolCategory, then calls build and checks the report, the cache, the events and the request
 * counts. The look-up handler reads the fixture's fields when a request arrives, so a test can
 * change them between builds. The stores point at one another without owning each other, so
 * makeStores and dropStores keep a fixed order. reopenWorkspace shows what really reached the
 * disk.
 */
#pragma once

#include "Listing/ListingStore.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/Keychain.h"
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "Research/ReviewRates.h"
#include "Research/SuggestionStore.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Listing::Testing {

using Support::FakeReply;
using Support::RecordedRequest;

// Tests spell this id out in cache keys such as "arating|500|us", so a new value has to be changed
// there too.
inline constexpr qint64 trackedId = 500;
// Goes with the genre name "Health & Fitness" of lookupRecord: a build for that name asks the
// cache service for genre 6013.
inline constexpr int healthGenre = 6013;

// What the App Store look-up answers for one app.
inline QJsonObject lookupRecord(qint64 id, qint64 ratings, double average = 4.6)
{
    // Ids and counts travel as doubles, which hold whole numbers exactly up to 2^53.
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", QStringLiteral("Calm: Habit Tracker %1").arg(id)},
                       {"kind", "software"},
                       {"primaryGenreName", "Health & Fitness"},
                       {"genres", QJsonArray{"Health & Fitness"}},
                       {"userRatingCount", double(ratings)},
                       {"averageUserRating", average},
                       {"price", 0},
                       {"formattedPrice", "Free"},
                       {"description", QStringLiteral("Build a daily routine with habit goals.")}};
}

// The position in `ids` becomes the chart rank, the first id being rank 1. An empty list still
// gives a valid feed with an empty entry array, which is not the same as a chart without a route.
inline QByteArray chartFeed(const QList<qint64> &ids)
{
    QJsonArray entries;
    for (const qint64 id : ids)
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// The workspace store on SQLite with the research stores a report reads, fake App Store and cache
// service servers on 127.0.0.1 and the step clock (which jumps over every wait of the pacers).
class ListingFixture : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The in-memory secrets take the place of the process-wide store; TearDown puts the
        // default back so that nothing leaks into the next test.
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        // By default the cache service knows nothing. poolCategory later replaces the categories
        // route with a summary.
        cacheServer.route("GET", QStringLiteral("/api/cache/categories"), FakeReply::json("{}", 404));
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json("{}", 404));
        server.respond("GET", QStringLiteral("/lookup"), [this](const RecordedRequest &request) {
            const QString cc = request.query().queryItemValue(QStringLiteral("country"));
            // FullyDecoded turns "%2C" back into a comma; otherwise a list of ids sent in encoded
            // form would not split.
            const QStringList ids = request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(',');
            // A look-up of the tracked app alone fails; a batch of chart peers that happens to
            // contain it is still answered.
            if (failLookups && ids == QStringList{QString::number(trackedId)})
                return FakeReply::json("{}", 503);
            QJsonArray results;
            for (const QString &id : ids) {
                const auto it = records.constFind(cc + QLatin1Char('|') + id);
                // A peer without a record gets one with as many ratings as its id, so 1001 has
                // 1,001 ratings. The tracked app without a record is left out, which gives a
                // successful answer with no result.
                if (it != records.constEnd())
                    results.append(*it);
                else if (id.toLongLong() != trackedId)
                    results.append(lookupRecord(id.toLongLong(), id.toLongLong()));
            }
            FakeReply reply = FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
            reply.delay = lookupDelay;
            return reply;
        });
        // Has to come before holdSubtitle, which writes into the derived cache of the new store.
        makeStores();
        app = addApp(trackedId);
        app->setGenre(QStringLiteral("Health & Fitness"));
        ASSERT_TRUE(context().save());
        record(QStringLiteral("us"), lookupRecord(trackedId, 1234));
        // Subtitles at hand, so no build fetches a product page in the background.
        holdSubtitle(QStringLiteral("Daily habit streaks"));
        // Great Britain needs its own entry because the subtitle key includes the storefront.
        holdSubtitle(QStringLiteral("Daily habit streaks"), QStringLiteral("gb"));
    }

    void TearDown() override
    {
        // Waits while `scans` still exists, since the count of running fetches is read from it.
        settle();
        dropStores();
        Model::Keychain::setStore(nullptr);
    }

    void dropStores()
    {
        // Users go before what they use: `listing` holds pointers to the four research stores,
        // `market` points at `charts`, `scans` refers to `suggestions`, and each of them refers to
        // `store`. Resetting an empty pointer does nothing, so a test may already have dropped
        // one.
        listing.reset();
        money.reset();
        market.reset();
        scans.reset();
        suggestions.reset();
        charts.reset();
        store.reset();
    }

    // The stores afresh on the workspace (as after a restart).
    void makeStores()
    {
        dropStores();
        makeStore();
        // Built in the reverse order of dropStores, because each constructor takes references or
        // pointers to the stores made above it.
        charts = std::make_unique<Research::ChartStore>(*store, appStoreClient);
        suggestions = std::make_unique<Research::SuggestionStore>(*store, appStoreClient, cache);
        scans = std::make_unique<Research::RankingScanStore>(*store, *suggestions, appStoreClient, cache);
        market = std::make_unique<Research::MarketStore>(
            *store, appStoreClient, Research::CategorySummarySources{charts.get(), &appStoreClient, &cache, &rates});
        money = std::make_unique<Research::MonetizationStore>(*store, appStoreClient, cache);
        listing = std::make_unique<ListingStore>(
            *store, ListingSources{&appStoreClient, charts.get(), scans.get(), market.get(), money.get(), &cache, &rates});
    }

    // Closes the workspace database and opens it again from its file.
    void reopenWorkspace()
    {
        settle();
        dropStores();
        // The tracked app belongs to the container about to close, so the pointer is cleared first
        // and looked up again by id at the end. Rows a test fetched earlier have to be fetched
        // again as well.
        app = nullptr;
        // Runs the pending deleteLater calls while the container is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        ASSERT_TRUE(container) << error.toStdString();
        makeStores();
        app = store->trackedApp(trackedId);
    }

    void record(const QString &cc, const QJsonObject &json)
    {
        // Same "<cc>|<id>" form as the handler looks up. A second record for the pair replaces the
        // first, which is how a test changes the app's figures.
        records.insert(cc + QLatin1Char('|') + QString::number(json.value("trackId").toInteger()), json);
    }
    void chart(const QString &cc, const QString &feedRaw, const QList<qint64> &ids, int genre = healthGenre)
    {
        server.route("GET", QStringLiteral("/%1/rss/%2/limit=100/genre=%3/json").arg(cc, feedRaw).arg(genre),
                     FakeReply::json(chartFeed(ids)));
    }
    // A pooled category summary with this audience, sampled over `appCount` apps of which `velocities`
    // have a review velocity.
    void poolCategory(std::optional<double> audience, int appCount, int velocities)
    {
        // `velocities` goes into appsSampled and `appCount` into its own field. The mean divides
        // by the latter: an audience of 100,000 over 100 apps is 1,000, however many have a
        // velocity.
        QJsonObject summary{{"demand", 60},      {"difficulty", 40},         {"subscriptionShare", 0.2},
                            {"appsSampled", velocities}, {"topIcons", QJsonArray{}}, {"appCount", appCount}};
        if (audience)
            summary.insert("audience", *audience);
        cacheServer.route("GET", QStringLiteral("/api/cache/categories"), FakeReply::json(QJsonDocument(summary).toJson()));
    }
    // A subtitle cached now, so the report asks for none.
    void holdSubtitle(const QString &subtitle, const QString &cc = QStringLiteral("us"))
    {
        store->derivedCache().setEntry(Services::DerivedCache::Section::subtitles, Research::subtitleKey(trackedId, cc), subtitle);
    }

    std::optional<AppRatingReport> build(bool force = false)
    {
        return Support::syncWait(listing->buildAppRatingReport(app, force, Support::FetchPriority::user));
    }
    // Counts both servers, so an unchanged figure shows that a step was answered without the
    // network.
    int requestCount() const { return int(server.requests().size() + cacheServer.requests().size()); }
    int eventCount(const QString &name) const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [&](const auto &event) { return event.first == name; }));
    }

    // Lets the subtitle fetches still under way end.
    void settle()
    {
        // Gives up quietly after 20 seconds, so a stuck fetch cannot hang the test run.
        QDeadlineTimer deadline(20000);
        while (scans && scans->subtitleFetchesInFlight() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::FakeHttpServer cacheServer;
    // Must stay below cacheServer, whose address it takes when constructed.
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    // The table loader answers with none, so reports are built without review rates.
    Research::ReviewRates rates{[]() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> { co_return std::nullopt; },
                                clock};
    // Look-up records by "<cc>|<id>"; a charted id without one is answered with a made-up record.
    QHash<QString, QJsonObject> records;
    bool failLookups = false;
    std::chrono::milliseconds lookupDelay{0};
    // Members are destroyed from the last to the first, so this order also takes the stores down
    // users first if TearDown did not.
    std::unique_ptr<Research::ChartStore> charts;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::RankingScanStore> scans;
    std::unique_ptr<Research::MarketStore> market;
    std::unique_ptr<Research::MonetizationStore> money;
    std::unique_ptr<ListingStore> listing;
    Model::TrackedApp *app = nullptr;
};

} // namespace Velmora::Listing::Testing
