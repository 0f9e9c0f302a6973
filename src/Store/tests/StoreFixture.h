/*
 * Gives store tests a complete workspace in which time, Apple Ads figures, hints and measurements
 * are scripted, while the database and settings are real files. A test fills the scripts, adds
 * apps and keywords straight to the model context, and then calls makeStore, which hands the store
 * an environment of callbacks. These callbacks read the scripts at the time of each call and log
 * what was asked, so a script can still change after the store is made. One StepClock is shared by
 * the store's environment, the clients and the model helpers, so they agree on the time.
 */
#pragma once

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Services/iTunesError.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/Wakeup.h"
#include "Support/testing/FakeHttpServer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <exception>
#include <memory>
#include <stdexcept>

namespace Velmora::Store::Testing {

// Time that moves only when told to, and jumps over every sleep at once (request pacers).
class StepClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        // Cancellation is checked before time moves, so a cancelled sleep leaves the clock as it
        // was. Otherwise the task finishes without suspending: at 12:00:00 a sleep of 1500 ms
        // returns at once with the clock at 12:00:01.500. Zero and negative durations change
        // nothing.
        cancel.checkCancelled();
        if (duration.count() > 0)
            m_now = m_now.addMSecs(duration.count());
        co_return;
    }
    // A day-long background wait never ends on its own here: jumping over it would spin its loop.
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds, Support::CancelToken cancel = {}) override
    {
        // Ends by throwing CancelledError once the token is cancelled; with a default token it
        // stays suspended, however far advance() moves the time.
        return waitForCancel(cancel);
    }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    // A fixed start in UTC gives the same dates in every run and time zone.
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

// Counts the emissions of one signal.
class SignalCount final
{
public:
    template<class Sender, class Signal>
    SignalCount(Sender *sender, Signal signal)
    {
        // m_receiver is the connection's context object, so the connection ends with this counter
        // and the lambda can't run on a dead `this`. The lambda takes whatever arguments the
        // signal has and ignores them.
        QObject::connect(sender, signal, &m_receiver, [this](auto &&...) { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_receiver;
    int m_count = 0;
};

// Apple Ads figures scripted per storefront.
class FakeAppleAds final : public AppleAdsSignals
{
public:
    // Logs the code even when no table is scripted for it, in which case the answer is an empty
    // table. The flag is ignored, and searchPopularity below leaves no trace in requestedCodes.
    QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> keywordSignals(QString countryCode, bool) override
    {
        requestedCodes.append(countryCode);
        co_return signalTables.value(countryCode);
    }
    QCoro::Task<QHash<QString, int>> searchPopularity(QString countryCode) override
    {
        co_return popularityTables.value(countryCode);
    }

    QHash<QString, QHash<QString, Services::AppleAdsKeywordSignal>> signalTables;
    QHash<QString, QHash<QString, int>> popularityTables;
    QStringList requestedCodes;
};

// One logged call. Pooled calls leave signal, popularity and context at their defaults, because
// the pooled callback isn't given them.
struct MeasureCall
{
    QString term;
    qint64 appId = 0;
    QString country;
    std::optional<Services::AppleAdsKeywordSignal> signal;
    std::optional<int> popularity;
    Support::FetchContext context = {};
};

// Scripted pooled and live measurements: a term without a live script fails like a failed search.
struct FakeMeasurement
{
    // Scripts are keyed by the term alone, so a term gets the same answer for every app and
    // country; the logged calls tell those apart.
    QHash<QString, Services::TrackedRanking> pooled;
    QHash<QString, Services::TrackedRanking> live;
    // Terms whose live measurement throws this instead (before any script of theirs).
    QHash<QString, std::exception_ptr> failures;
    // Terms whose live measurement waits until their wakeup fires.
    QHash<QString, std::shared_ptr<Support::Wakeup>> gates;
    QList<MeasureCall> pooledCalls;
    // Logged on entry, so calls that are still waiting at a gate or that end in a failure are in
    // the list too.
    QList<MeasureCall> liveCalls;
};

// The id goes into the seller and the artwork path as well, so apps with different ids differ in
// these too. An empty name becomes "App 7" for id 7.
inline Model::AppStoreApp storeApp(qint64 trackId, const QString &name = {}, qint64 ratings = 0)
{
    Model::AppStoreApp app;
    app.trackId = trackId;
    app.trackName = name.isEmpty() ? QStringLiteral("App %1").arg(trackId) : name;
    app.sellerName = QStringLiteral("Seller %1").arg(trackId);
    app.userRatingCount = ratings;
    app.artworkUrl100 = QStringLiteral("https://is1.mzstatic.com/%1/100.png").arg(trackId);
    return app;
}

// Ids run upwards without gaps: storeApps(100, 3) gives 100, 101 and 102. A count of zero or less
// gives an empty list.
inline QList<Model::AppStoreApp> storeApps(qint64 firstId, int count, qint64 ratings = 0)
{
    QList<Model::AppStoreApp> apps;
    for (int i = 0; i < count; ++i)
        apps.append(storeApp(firstId + i, {}, ratings));
    return apps;
}

inline Services::KeywordMetrics metricsOf(int position, int popularity, int demand, int difficulty)
{
    Services::KeywordMetrics metrics;
    metrics.position = position;
    metrics.popularity = popularity;
    metrics.demand = demand;
    metrics.difficulty = difficulty;
    metrics.confidence = 1;
    metrics.demandSource = Model::DemandSource::autocomplete;
    metrics.rankedAppsTotal = 50;
    metrics.topIcons = {QStringLiteral("https://is1.mzstatic.com/icon.png")};
    return metrics;
}

// A workspace on a real SQLite file in a temporary folder, with settings in a temporary INI file,
// a fake App Store server and scripted measurements.
class StoreFixture : public ::testing::Test
{
protected:
    // A constructor can't use ASSERT, so a failed open is reported here and construction goes on.
    // The defaults must be loaded before AppSettings is built on them.
    StoreFixture()
    {
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        EXPECT_TRUE(container) << error.toStdString();
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
    }

    // The store goes first, while the context, settings and clients it was given still exist.
    // Objects it handed to deleteLater would otherwise wait for an event loop; sending the
    // deferred deletes here destroys them before the fixture's members go.
    ~StoreFixture() override
    {
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Model::ModelContext &context() { return *container->mainContext(); }

    // The callbacks and client pointers refer to this fixture, so an environment must not be used
    // after it. Each call names the same cache file, which therefore carries over from one store
    // to the next.
    AppStoreEnvironment environment()
    {
        AppStoreEnvironment env;
        env.clock = clock;
        env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        env.appStoreClient = &appStoreClient;
        env.cacheClient = &cacheClient;
        env.capture = [this](const QString &event, const Model::AnalyticsProperties &properties) {
            events.append({event, properties});
        };
        env.hints = [this](QString text, qint64) -> QCoro::Task<std::optional<QStringList>> {
            // Logged before the outcome is chosen, so failing requests count as well. A text in
            // both failingHints and hints throws.
            hintRequests.append(text);
            if (failingHints.contains(text))
                throw Services::iTunesError::transport(QStringLiteral("Connection refused"));
            if (const auto it = hints.constFind(text); it != hints.constEnd())
                co_return *it;
            co_return std::nullopt;
        };
        FakeMeasurement *fake = &measurement;
        env.measurement.pooled = [fake](QString term, qint64 appId, QString country)
            -> QCoro::Task<std::optional<Services::TrackedRanking>> {
            fake->pooledCalls.append({term, appId, country, std::nullopt, std::nullopt});
            if (const auto it = fake->pooled.constFind(term); it != fake->pooled.constEnd())
                co_return *it;
            co_return std::nullopt;
        };
        // The order is log, wait, fail, answer. Failures and answers are looked up after the wait,
        // so a test can still script them while the call is held at its gate. `fake` is a capture
        // and is read again after the wait, so the function object must live until the call has
        // finished.
        env.measurement.live = [fake](QString term, qint64 appId, QString country,
                                      std::optional<Services::AppleAdsKeywordSignal> signal,
                                      std::optional<int> popularity,
                                      Support::FetchContext context) -> QCoro::Task<Services::TrackedRanking> {
            fake->liveCalls.append({term, appId, country, signal, popularity, context});
            // value() copies the shared pointer, which keeps the wakeup alive through the wait
            // even if the test removes it from gates.
            if (const auto gate = fake->gates.value(term))
                co_await gate->wait();
            if (const auto failure = fake->failures.value(term))
                std::rethrow_exception(failure);
            if (const auto it = fake->live.constFind(term); it != fake->live.constEnd())
                co_return *it;
            throw std::runtime_error("search failed");
        };
        return env;
    }

    // The old store is destroyed before the new one is built, so two never work on the same
    // context at once. References from an earlier call dangle afterwards.
    AppStore &makeStore()
    {
        store.reset();
        store = std::make_unique<AppStore>(context(), *settings, appleAds, environment());
        return *store;
    }

    // The context owns the app; the caller gets a plain pointer. It is saved at once, so a second
    // open of the file finds it. Apps added without advancing the clock share the same dateAdded,
    // so give them different sort indexes where order matters.
    Model::TrackedApp *addApp(qint64 trackId, int sortIndex = 0, std::optional<QString> override = std::nullopt)
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = QStringLiteral("App %1").arg(trackId);
        data.sortIndex = sortIndex;
        data.countryOverride = override;
        data.dateAdded = clock->now();
        auto *app = context().insert(std::make_unique<Model::TrackedApp>(data));
        EXPECT_TRUE(context().save()) << context().lastError().toStdString();
        return app;
    }

    // Goes around AppStore, so the text is stored without being parsed as a keyword list.
    Model::Keyword *addKeyword(Model::TrackedApp *app, const QString &text, const QString &code = QStringLiteral("us"))
    {
        auto *keyword = context().insert(std::make_unique<Model::Keyword>(text, code, clock->now()));
        keyword->setApp(app);
        EXPECT_TRUE(context().save()) << context().lastError().toStdString();
        return keyword;
    }

    // A client of the fake App Store apart from the fixture's own, for a test that lets it go first.
    std::unique_ptr<Services::AppStoreClient> separateAppStoreClient()
    {
        // Shares the HTTP client, clock and server with the fixture's own client but has its own
        // hints cache, so neither sees hints cached by the other.
        return std::make_unique<Services::AppStoreClient>(http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                                          std::make_shared<Services::HintsCache>());
    }

    // Every later save fails until the returned app is deleted again: its id clashes with a stored one.
    Model::TrackedApp *breakSaves(qint64 clashingTrackId)
    {
        return context().insert(std::make_unique<Model::TrackedApp>(clashingTrackId, QStringLiteral("Clash")));
    }

    static QStringList textsOf(const QList<Model::Keyword *> &keywords)
    {
        QStringList texts;
        for (const Model::Keyword *keyword : keywords)
            texts.append(keyword->text());
        return texts;
    }

    // Members are destroyed in reverse order. The folder comes first so that it is removed only
    // after the container in it has closed.
    QTemporaryDir dir;
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    Support::FakeHttpServer server;
    Support::HttpClient http;
    // Its initializer uses http, clock and server, which must therefore be declared above it.
    Services::AppStoreClient appStoreClient{http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                            std::make_shared<Services::HintsCache>()};
    // Not configured: contributions to the shared cache are dropped without a request.
    Services::CacheClient cacheClient{Services::CacheClient::Configuration{}, http, clock};
    std::shared_ptr<FakeAppleAds> appleAds = std::make_shared<FakeAppleAds>();
    FakeMeasurement measurement;
    // Scripted hint answers; a text without one is answered with none (too short to ask), a text of
    // failingHints throws like a failed request.
    QHash<QString, QStringList> hints;
    QSet<QString> failingHints;
    QStringList hintRequests;
    QList<std::pair<QString, Model::AnalyticsProperties>> events;
    std::unique_ptr<AppStore> store;
};

} // namespace Velmora::Store::Testing
