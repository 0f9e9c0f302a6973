/*
 * Holds the state of the sweeps and decides when one starts, is restored or is cancelled. m_scans
 * has what is shown, m_queue the sweeps waiting for the gate, m_tasks the runs under way and
 * m_generations the number that makes a run current. A start goes from startRankingScan through
 * the cache or launch into a run that continues on its own. A cancel gives the key a new
 * generation, and the old run notices at its next check.
 */
#include "Research/RankingScanStore.h"

#include "Research/SuggestionStore.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"
#include "Support/Clock.h"

#include <algorithm>

namespace Velmora::Research {

RankingScanStore::RankingScanStore(Store::AppStore &store, SuggestionStore &suggestions,
                                   Services::AppStoreClient &appStore, Services::CacheClient &cache,
                                   RankingScanEnvironment environment, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_suggestions(suggestions),
      m_appStore(appStore),
      m_cache(cache),
      m_environment(std::move(environment))
{
    // Defaults are filled in once here, so the runs use the judge, gate and clock without testing
    // for empty ones.
    if (!m_environment.judge) {
        m_environment.judge = [](QString name, QString description, QStringList terms) {
            return Services::LLMService::keepRelevantTerms(std::move(name), std::move(description), std::move(terms));
        };
    }
    if (!m_environment.gate)
        m_environment.gate = &Services::ConcurrencyGate::rankingSweepGate();
    if (!m_environment.clock)
        m_environment.clock = m_store.clock();
    connect(&m_store, &Store::AppStore::appDeleted, this, &RankingScanStore::cancelApp);
}

RankingScanStore::~RankingScanStore()
{
    // No run is current any more, and a sweep's requests still waiting at the App Store end now
    // instead of outliving the store (its clients live on).
    m_generations.clear();
    m_cancel.cancel();
}

QString RankingScanStore::rankingScanKey(qint64 trackId, const QString &countryCode)
{
    // Track 42 in storefront us gives "rankscan|42|us"; an empty storefront gives the prefix
    // "rankscan|42|" that cancelApp matches on.
    return QStringLiteral("rankscan|") + QString::number(trackId) + QLatin1Char('|') + countryCode;
}

QString RankingScanStore::rankingScanKey(const Model::TrackedApp &app) const
{
    return rankingScanKey(app.trackId(), m_store.country(app).code);
}

std::optional<RankingScanState> RankingScanStore::cachedResult(const QString &key) const
{
    const Services::DerivedCache &cache = m_store.derivedCache();
    // The found list decides: without a fresh one there is no result, while an absent missed list
    // is read as empty.
    const auto found = decodeRanks(cache.freshValue(Services::DerivedCache::Section::profiles, key, resultMaxAge));
    if (!found)
        return std::nullopt;
    const auto missed =
        decodeRanks(cache.freshValue(Services::DerivedCache::Section::profiles, missedKey(key), resultMaxAge));
    return RankingScanState::restored(*found, missed.value_or(QList<Model::AppKeywordRank>{}));
}

// A cached result is returned without being put into m_scans, so reading changes no state and
// emits no signal.
RankingScanState RankingScanStore::rankingScanState(const Model::TrackedApp &app) const
{
    const QString key = rankingScanKey(app);
    if (const auto held = m_scans.constFind(key); held != m_scans.cend())
        return *held;
    return cachedResult(key).value_or(RankingScanState{});
}

void RankingScanStore::startRankingScan(Model::TrackedApp *app, bool force)
{
    if (!app || app->isDeleted())
        return;
    const QString countryCode = m_store.country(*app).code;
    const QString key = rankingScanKey(app->trackId(), countryCode);
    bool restore = !force;
    // A running sweep is left alone even with force. A cancelled one has no finish time, so it
    // goes on to the cache, unless forced, and then to a new run.
    if (const auto held = m_scans.constFind(key); held != m_scans.cend()) {
        if (held->isRunning)
            return;
        if (!force && held->finishedAt)
            return;
    }
    if (restore) {
        if (auto restored = cachedResult(key)) {
            beginGeneration(key);
            setState(key, *restored);
            return;
        }
    }
    launch(*app, key, countryCode);
}

void RankingScanStore::launch(Model::TrackedApp &app, const QString &key, const QString &countryCode)
{
    const quint64 generation = beginGeneration(key);
    RankingScanState state;
    if (app.trackId() < 1) {
        // A test app is on no storefront: nothing can rank it.
        state.finishedAt = m_store.clock()->now();
        setState(key, state);
        return;
    }
    const QList<Model::Keyword *> keywords = app.keywords();
    // A first figure for the progress line; the sweep replaces it with the number of terms chosen.
    state.total = int(std::count_if(keywords.cbegin(), keywords.cend(), [&](const Model::Keyword *keyword) {
        return keyword->countryCode() == countryCode;
    }));
    state.isRunning = true;
    setState(key, state);
    // An earlier run of the key is stale from here on.
    enqueueRankingScan(key);
    // The queue entry and this mark must be in place before the run starts: a QCoro task begins at
    // once, and the sweep takes both away again as it proceeds.
    m_tasks.insert(key, generation);
    // The run goes on by itself; it holds the store and the app weakly.
    auto running = runRankingScan(Run{key, &app, app.trackId(), countryCode, generation});
}

void RankingScanStore::cancelRankingScan(const Model::TrackedApp &app)
{
    cancelKey(rankingScanKey(app));
}

void RankingScanStore::cancelKey(const QString &key)
{
    // A run that is waiting or judging cannot be interrupted: the new generation makes it stale.
    beginGeneration(key);
    dequeueRankingScan(key);
    m_tasks.remove(key);
    // A finished state is left as it is. A running one keeps its lists and gets no finish time, so
    // a later start is not held back by it.
    if (const auto held = m_scans.constFind(key); held != m_scans.cend() && held->isRunning) {
        RankingScanState stopped = *held;
        stopped.isRunning = false;
        setState(key, stopped);
    }
}

void RankingScanStore::cancelApp(qint64 trackId)
{
    // The prefix ends in a separator, so deleting app 12 does not touch the sweeps of app 123.
    const QString prefix = rankingScanKey(trackId, QString());
    // Keys are collected first because cancelKey changes m_tasks and m_queue, and the queue must
    // not change while it is looped over.
    QSet<QString> keys;
    for (const QString &key : m_tasks.keys())
        keys.insert(key);
    for (const QString &key : m_queue)
        keys.insert(key);
    for (const QString &key : keys) {
        if (key.startsWith(prefix))
            cancelKey(key);
    }
}

int RankingScanStore::rankingScanQueuePosition(const Model::TrackedApp &app) const
{
    // indexOf gives -1 for a key that is not waiting, which becomes 0; the first in line becomes
    // 1.
    return int(m_queue.indexOf(rankingScanKey(app)) + 1);
}

quint64 RankingScanStore::beginGeneration(const QString &key)
{
    // One counter serves all keys, so a new number differs from those before it, and 0, which a
    // missing key reads as, belongs to no run.
    m_generations.insert(key, ++m_lastGeneration);
    return m_lastGeneration;
}

bool RankingScanStore::isCurrent(const Run &run) const
{
    // A deleted or destroyed app ends its run just as a newer generation does.
    return m_generations.value(run.key) == run.generation && run.app && !run.app->isDeleted();
}

void RankingScanStore::setState(const QString &key, const RankingScanState &state)
{
    // Stored before the signal, so listeners that read the state back get the new one.
    m_scans.insert(key, state);
    emit rankingScansChanged(key);
}

RankingScanState RankingScanStore::stateOr(const QString &key) const
{
    return m_scans.value(key);
}

void RankingScanStore::setStage(const Run &run, const QString &stage)
{
    const auto held = m_scans.constFind(run.key);
    // The same stage again emits nothing, and a key without a state is not given one.
    if (held == m_scans.cend() || held->stage == stage)
        return;
    RankingScanState state = *held;
    state.stage = stage;
    setState(run.key, state);
}

void RankingScanStore::enqueueRankingScan(const QString &key)
{
    // A key is listed once at most; one already waiting keeps its place.
    if (m_queue.contains(key))
        return;
    m_queue.append(key);
    emit rankingScanQueueChanged();
}

void RankingScanStore::dequeueRankingScan(const QString &key)
{
    if (m_queue.removeAll(key) > 0)
        emit rankingScanQueueChanged();
}

RankingScanCandidates RankingScanStore::rankingScanCandidates(const Model::TrackedApp &app, int limit,
                                                              const std::optional<QString> &subtitle,
                                                              const QString &countryCode) const
{
    QList<Model::Keyword *> keywords = app.keywords();
    // Filters the local list, so the app's own keywords stay as they are.
    keywords.removeIf([&](const Model::Keyword *keyword) { return keyword->countryCode() != countryCode; });
    // The order matters because the limit cuts the end of the gathered list; keywords added at the
    // same moment keep the app's order.
    std::stable_sort(keywords.begin(), keywords.end(), [](const Model::Keyword *a, const Model::Keyword *b) {
        return a->dateAdded() > b->dateAdded();
    });
    RankingScanSources sources;
    for (const Model::Keyword *keyword : std::as_const(keywords))
        sources.trackedPhrases.append(keyword->text());
    sources.listing = app.storeApp();
    sources.subtitle = subtitle;
    sources.adsTerms = m_store.asa().cachedKeywordSignals(countryCode, rankingScanAdsLimit);
    // Suggestions are looked up by app and storefront together; a key with none gives an empty
    // list.
    sources.suggestions = m_suggestions.suggestionsByKey().value(appKeyIn(app.trackId(), countryCode));
    return gatherRankingScanCandidates(sources, limit);
}

} // namespace Velmora::Research
