/*
 * Finds an app's trending terms and keeps them in a keyed table backed by the derived cache. A
 * load is answered from the table or the cache when it can be; otherwise it starts a shared run,
 * which marks the key as loading, reads the Apple Ads signals, collects the seeds and hands both
 * to the analysis. Partial lists reach the table while the analysis goes on, and the final list
 * replaces them. Since the store or the app can go during a wait, runs carry the app's track ID
 * and a guarded pointer to the store, and test both before writing.
 */
#include "Research/TrendingStore.h"

#include "Research/JsonList.h"
#include "Research/KeywordText.h"
#include "Research/RankingScanStore.h"
#include "Research/TrendingAnalyzer.h"
#include "Research/WorkspaceSources.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/ConceptExpander.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"

#include <QPointer>

#include <memory>

namespace Velmora::Research {

namespace {

TrendingSources workspaceSources(Store::AppStore &store, RankingScanStore &rankingScans,
                                 Services::AppStoreClient &appStore)
{
    // The priority is fixed when the reads are made, so background hints need a second set below,
    // from which only the hints are taken.
    const WorkspaceReads reads = workspaceReads(store, appStore, Support::FetchPriority::user);
    TrendingSources sources;
    sources.researchTerms = [&rankingScans](const Model::TrackedApp &app) { return rankingScans.researchTerms(app); };
    sources.descriptionPhrases = topTextPhrases;
    sources.expand = [](QString conceptText, QStringList words) {
        return Services::ConceptExpander::onDevicePhrases(std::move(conceptText), std::move(words));
    };
    sources.keywordSignals = reads.keywordSignals;
    sources.hints = reads.hints;
    sources.backgroundHints = workspaceReads(store, appStore, Support::FetchPriority::background).hints;
    return sources;
}

// How a run's autocomplete requests went.
struct HintTally
{
    int asked = 0;
    int failed = 0;

    // A failure is a request that gave no list; an empty list is an answer. Five asked and five
    // failed is true, five asked and four failed is false. With nothing asked it is false as well,
    // so a run without requests still counts as a result.
    bool allFailed() const { return asked > 0 && failed == asked; }
};

// The parameters are taken by value so that the lookup, the tally and the text live in this
// coroutine's frame until the answer comes, even if the caller's copies are gone by then.
QCoro::Task<std::optional<QStringList>> countedHints(Services::HintLookup hints, std::shared_ptr<HintTally> tally,
                                                     QString text, qint64 storefrontId)
{
    ++tally->asked;
    std::optional<QStringList> listed;
    try {
        auto asking = hints(text, storefrontId);
        listed = co_await asking;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (const std::exception &) {
        // A failed request counts as no hints, as the analysis reads it.
    }
    if (!listed)
        ++tally->failed;
    co_return listed;
}

// The app's keyword texts in the storefront, as typed.
QSet<QString> knownTerms(const Model::TrackedApp &app, const QString &storefront)
{
    QSet<QString> known;
    for (const Model::Keyword *keyword : app.keywords()) {
        if (keyword->countryCode() == storefront)
            known.insert(keyword->text());
    }
    return known;
}

} // namespace

TrendingStore::TrendingStore(Store::AppStore &store, RankingScanStore &rankingScans, Services::AppStoreClient &appStore,
                             QObject *parent)
    : TrendingStore(store, workspaceSources(store, rankingScans, appStore), parent)
{
}

TrendingStore::TrendingStore(Store::AppStore &store, TrendingSources sources, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_sources(std::move(sources)),
      m_table(store, QStringLiteral("trending"),
              Store::KeyedTable<Trending>::CacheSection{Services::DerivedCache::Section::nicheTrending, trendingMaxAge,
                                                        decodeList<TrendingKeyword>, encodeList<TrendingKeyword>})
{
    connect(&m_table, &Store::KeyedTableSignals::changed, this, &TrendingStore::trendingChanged);
}

TrendingStore::~TrendingStore() = default;

std::optional<TrendingStore::Trending> TrendingStore::trending(const Model::TrackedApp &app) const
{
    return m_table.value(m_store.appKey(app));
}

bool TrendingStore::trendingDue(const Model::TrackedApp &app) const
{
    return m_table.isDue(m_store.appKey(app));
}

void TrendingStore::publishTrendingProgress(const Trending &partial, const QString &key)
{
    m_table.set(key, partial);
}

QCoro::Task<> TrendingStore::loadTrending(Model::TrackedApp *app, bool force, Support::FetchPriority priority)
{
    if (!app)
        co_return;
    const QString key = m_store.appKey(*app);
    // Marked before any early return, so that a load answered from the table or the cache counts
    // as an attempt too; trendingDue depends on this mark.
    m_table.markAttempted(key);
    if (m_table.isLoading(key))
        co_return;
    if (!force) {
        // A held list is enough even when it is empty, whereas a cached one must have entries to
        // be used.
        if (m_table.value(key))
            co_return;
        if (const auto cached = m_table.cachedValue(key); cached && !cached->isEmpty()) {
            m_table.set(key, *cached);
            co_return;
        }
    }
    QPointer<TrendingStore> self(this);
    const qint64 trackId = app->trackId();
    const Model::Country storefront = m_store.country(*app);
    // Captures the track ID and not the app, which may be deleted before the run ends. The
    // captures are read only before the first wait, and computeTrending takes its arguments by
    // value.
    auto body = [self, key, trackId, storefront, priority]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto computing = self->computeTrending(key, trackId, storefront, priority);
        co_await computing;
    };
    auto running = m_store.sharedLoad(m_table.attemptKey(key), std::move(body));
    co_await running;
}

QCoro::Task<> TrendingStore::computeTrending(QString key, qint64 trackId, Model::Country storefront,
                                             Support::FetchPriority priority)
{
    // The mark must come off on every way out, including an exception or a cancellation:
    // loadTrending returns at once for a key marked as loading, so one left behind would block
    // later loads of this app.
    m_table.markLoading(key);
    QPointer<TrendingStore> self(this);
    try {
        auto running = runTrending(key, trackId, storefront, priority);
        co_await running;
    } catch (...) {
        if (self)
            m_table.clearLoadingKey(key);
        throw;
    }
    if (self)
        m_table.clearLoadingKey(key);
}

QCoro::Task<> TrendingStore::runTrending(QString key, qint64 trackId, Model::Country storefront,
                                         Support::FetchPriority priority)
{
    QPointer<TrendingStore> self(this);
    // The app is looked up again after every wait: one deleted meanwhile gets nothing written.
    const Model::TrackedApp *app = m_store.trackedApp(trackId);
    if (!app)
        co_return;
    const QSet<QString> known = knownTerms(*app, storefront.code);

    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals;
    if (m_sources.keywordSignals) {
        auto reading = m_sources.keywordSignals(storefront.code);
        adsSignals = co_await reading;
    }
    // `self` is tested first because m_store is a member and must not be touched once this store
    // is gone.
    if (!self || !m_store.trackedApp(trackId))
        co_return;

    // Looks the app up afresh; the pointer found at the start may dangle after the wait for the
    // signals.
    auto seeding = trendingSeeds(m_store.trackedApp(trackId));
    const QStringList seeds = co_await seeding;
    if (!self || !m_store.trackedApp(trackId))
        co_return;

    // Shared, so that copies of the lookup add to the same count, which is read once the analysis
    // ends.
    const auto tally = std::make_shared<HintTally>();
    Services::HintLookup counted;
    // Background work falls back on the ordinary hints when no background lookup is set. Without
    // ordinary hints `counted` stays empty, whatever the background lookup is.
    const bool background = priority == Support::FetchPriority::background && m_sources.backgroundHints;
    if (m_sources.hints) {
        counted = [hints = background ? m_sources.backgroundHints : m_sources.hints, tally](QString text, qint64 storefrontId) {
            return countedHints(hints, tally, std::move(text), storefrontId);
        };
    }
    auto progress = [self, key, trackId](const Trending &partial) {
        if (self && self->m_store.trackedApp(trackId))
            self->publishTrendingProgress(partial, key);
    };
    auto analysing = TrendingAnalyzer::analyze(seeds, storefront.storefrontId, known, adsSignals, progress, counted);
    const Trending found = co_await analysing;
    if (!self || !m_store.trackedApp(trackId))
        co_return;
    // Every request failed (offline): nothing was learnt, so the list held and the one cached stay,
    // and the next load runs again.
    if (tally->allFailed())
        co_return;

    // An empty list that came from answered requests is a real result: it replaces the list held,
    // and the cached one is removed so that a later load cannot bring the old terms back.
    m_table.set(key, found, !found.isEmpty());
    if (found.isEmpty())
        m_store.derivedCache().removeNicheTrending(key);
}

} // namespace Velmora::Research
