#pragma once

#include "Research/RankingScanCandidates.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanState.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
class ConcurrencyGate;
}
namespace Velmora::Store {
class AppStore;
}
namespace Velmora::Support {
class Clock;
}

namespace Velmora::Research {

class SuggestionStore;

// The monetization of a term's market in a storefront, as the monetization store keeps it.
struct RankingScanMoney
{
    // Whether a summary is held for the term (no request).
    std::function<bool(const QString &term, const QString &countryCode)> isHeld;
    // Loads the term's summary (reusing one held or a load under way).
    std::function<QCoro::Task<>(QString term, QString countryCode)> load;
};

// What a sweep asks besides the stores and clients; every member left empty takes the default.
struct RankingScanEnvironment
{
    // Time between the monetization follower's passes; default: the workspace store's clock.
    std::shared_ptr<Support::Clock> clock;
    // Without it the follower loads nothing.
    RankingScanMoney money;
    // The candidate terms that fit the app (the language model's judgement; all of them when no
    // model answers).
    std::function<QCoro::Task<QSet<QString>>(QString name, QString description, QStringList terms)> judge;
    // Where sweeps take turns: the application's sweep gate (one at a time).
    Services::ConcurrencyGate *gate = nullptr;
};

// The ranking sweeps of the tracked apps ("Ranking For"): per app and storefront, the terms the app
// already ranks for and the 15 best it misses, measured live one term at a time, one sweep of the
// whole application at a time, and kept for a day in the derived cache. Also answers an app's
// subtitle from the cache, fetching it in the background. Main thread only.
//
// A sweep is filed under "rankscan|<trackId>|<storefront code>", the storefront being the app's own
// when it starts; everything the sweep reads and measures stays in that storefront. Each start that
// replaces a state and each cancel make the sweep's earlier run stale: a stale run gives its turn
// back at once and writes nothing more.
class RankingScanStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingScanStore)

public:
    // Age in seconds below which a cached sweep result is restored.
    static constexpr double resultMaxAge = 86400;
    // Age in seconds below which a cached subtitle is used.
    static constexpr double subtitleMaxAge = 604800;

    // The clients must outlive the store.
    RankingScanStore(Store::AppStore &store, SuggestionStore &suggestions, Services::AppStoreClient &appStore,
                     Services::CacheClient &cache, RankingScanEnvironment environment = {}, QObject *parent = nullptr);
    ~RankingScanStore() override;

    static QString rankingScanKey(qint64 trackId, const QString &countryCode);
    QString rankingScanKey(const Model::TrackedApp &app) const;

    // Every sweep touched since start-up, by key.
    const QHash<QString, RankingScanState> &rankingScans() const { return m_scans; }
    // Sweeps started and waiting for their turn, in start order.
    const QStringList &rankingScanQueue() const { return m_queue; }
    // Whether a run of the key is under way (started and neither finished nor cancelled).
    bool hasRankingScanTask(const QString &key) const { return m_tasks.contains(key); }

    // The app's sweep as shown: the one in memory, else a fresh cached result, else the empty state.
    RankingScanState rankingScanState(const Model::TrackedApp &app) const;
    // Starts the app's sweep, or restores a fresh cached result (not with `force`), or leaves a
    // running, finished or restored one as it is (a finished one is swept again with `force`).
    void startRankingScan(Model::TrackedApp *app, bool force);
    // Stops the app's waiting or running sweep; its lists so far stay.
    void cancelRankingScan(const Model::TrackedApp &app);
    // 1-based place of the app's sweep among those waiting; 0 when it is not waiting.
    int rankingScanQueuePosition(const Model::TrackedApp &app) const;

    // The terms the app's sweep checks in the storefront, with those that need no judging.
    RankingScanCandidates rankingScanCandidates(const Model::TrackedApp &app, int limit,
                                                const std::optional<QString> &subtitle, const QString &countryCode) const;

    // The terms research of the app starts from, each once, lower-cased and trimmed: its keywords of
    // its own storefront (newest added first), the terms its last sweep found when that result
    // is younger than a day, its suggestions mapped to a demand, then up to 8 phrases of its own
    // listing (at most 4 from its name).
    QStringList appTerms(const Model::TrackedApp &app) const;
    QStringList researchTerms(const Model::TrackedApp &app) const { return appTerms(app); }

    // The app's subtitle in its storefront when cached within 7 days; otherwise none at once, and a
    // background fetch (pooled facts, else the product page) fills the cache for a later call.
    std::optional<QString> loadSubtitle(const Model::TrackedApp &app);
    std::optional<QString> loadSubtitle(qint64 trackId, const QString &countryCode);
    // Starts the app's sweep (without force) and loads the monetization of every term it finds or
    // misses, while it runs; one follower per sweep at a time.
    QCoro::Task<> loadRankingMoney(Model::TrackedApp *app);
    // The follower: passes over the sweep's terms, loading each one's monetization once unless held,
    // 3 s apart while a pass loads nothing, until the sweep stops running; a cancel or a new start of
    // the sweep stops it before its next term.
    QCoro::Task<> monetizeRankingScanTerms(QString sweepKey, QString countryCode);
    static constexpr std::chrono::milliseconds moneyPassInterval{3000};

    // Subtitle fetches still under way (the application waits for none; tests do).
    int subtitleFetchesInFlight() const { return m_subtitleFetches; }

signals:
    // The state under the key changed.
    void rankingScansChanged(const QString &key);
    void rankingScanQueueChanged();

private:
    struct Run
    {
        QString key;
        QPointer<Model::TrackedApp> app;
        qint64 trackId = 0;
        QString countryCode;
        quint64 generation = 0;
    };

    std::optional<RankingScanState> cachedResult(const QString &key) const;
    void launch(Model::TrackedApp &app, const QString &key, const QString &countryCode);
    quint64 beginGeneration(const QString &key);
    bool isCurrent(const Run &run) const;
    void setState(const QString &key, const RankingScanState &state);
    RankingScanState stateOr(const QString &key) const;
    void setStage(const Run &run, const QString &stage);
    void enqueueRankingScan(const QString &key);
    void dequeueRankingScan(const QString &key);
    void cancelKey(const QString &key);
    void cancelApp(qint64 trackId);

    QCoro::Task<> runRankingScan(Run run);
    QCoro::Task<> sweep(Run run);
    QCoro::Task<std::optional<QStringList>> termsToCheck(Run run);
    QCoro::Task<> refreshSubtitle(qint64 trackId, QString countryCode, QString key);

    Store::AppStore &m_store;
    SuggestionStore &m_suggestions;
    Services::AppStoreClient &m_appStore;
    Services::CacheClient &m_cache;
    RankingScanEnvironment m_environment;
    QHash<QString, RankingScanState> m_scans;
    QStringList m_queue;
    // The generation of each run under way, by key.
    QHash<QString, quint64> m_tasks;
    QHash<QString, quint64> m_generations;
    quint64 m_lastGeneration = 0;
    // The store's lifetime: a sweep's requests still waiting for their turn end with it.
    Support::CancelSource m_cancel;
    int m_subtitleFetches = 0;
};

} // namespace Velmora::Research
