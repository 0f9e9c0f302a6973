/*
 * Finds a tracked app's competitors by searching its terms, holds the list in a table backed by
 * the derived cache and then starts computing the gaps ahead. loadCompetitors picks the terms and
 * hands findCompetitors to the table as the step that computes a missing list; while that runs,
 * partial lists go out under the same key as the final one. The coroutines keep the app by id and
 * the store by QPointer, because either can go away during an await.
 */
#include "Research/CompetitorStore.h"

#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"

#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Support/Json.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// The lambdas keep references to the three stores, so those must outlive the sources. `searches`
// stays unset here because it needs the cancel token of the store being built.
CompetitorSources workspaceSources(Store::AppStore &store, SuggestionStore &suggestions,
                                   RankingScanStore &rankingScans)
{
    CompetitorSources sources;
    sources.appTerms = [&rankingScans](const Model::TrackedApp &app) { return rankingScans.appTerms(app); };
    sources.competitorSuggestions = [&store, &suggestions](Model::AppStoreApp competitor, qint64 trackedId,
                                                           Support::FetchContext context)
        -> QCoro::Task<QList<KeywordSuggestion>> {
        // The app is looked up when the call runs, not when the sources are built. If it is gone
        // the suggestions are empty, and the gap load then ends without storing anything.
        const Model::TrackedApp *app = store.trackedApp(trackedId);
        if (!app)
            co_return QList<KeywordSuggestion>{};
        auto mining = suggestions.competitorSuggestions(std::move(competitor), *app, std::move(context));
        co_return co_await mining;
    };
    sources.rankedApps = [&store](QString term, QString countryCode, Support::FetchContext context) {
        return store.searchPage(std::move(term), std::move(countryCode), std::move(context));
    };
    sources.measure = [&store](qint64 trackId, QString term, Services::RankedPage page, QString countryCode,
                               Support::FetchContext context) {
        return store.measureFromPage(trackId, std::move(term), std::move(page), std::move(countryCode),
                                     std::move(context));
    };
    return sources;
}

CompetitorBundle decodeBundle(const QJsonValue &value)
{
    // A value of another shape is refused by throwing, so it is not mistaken for an empty bundle.
    if (!value.isObject())
        throw Support::JsonDecodeError(QString(), QStringLiteral("expected an object"));
    return CompetitorBundle::fromJson(value.toObject());
}

QJsonValue encodeBundle(const CompetitorBundle &bundle)
{
    return bundle.toJson();
}

} // namespace

CompetitorStore::CompetitorStore(Store::AppStore &store, SuggestionStore &suggestions, RankingScanStore &rankingScans,
                                 Services::AppStoreClient &, QObject *parent)
    : CompetitorStore(store, workspaceSources(store, suggestions, rankingScans), parent)
{
    // Done in the body because m_cancel exists only after the delegated constructor has run. The
    // token ties searches that still wait to this store's lifetime.
    m_sources.searches = storeSearches(store, "CompetitorStore.search", m_cancel.token());
}

CompetitorStore::CompetitorStore(Store::AppStore &store, CompetitorSources sources, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_sources(std::move(sources)),
      m_competitors(store, QStringLiteral("competitors"),
                    Store::KeyedTable<CompetitorBundle>::CacheSection{Services::DerivedCache::Section::competitors,
                                                                      competitorsMaxAge, decodeBundle, encodeBundle}),
      m_gaps(store, QStringLiteral("cgaps"))
{
    // The signal is named through KeyedTableSignals, the tables' common base, since Qt's moc does
    // not support signals in class templates.
    connect(&m_competitors, &Store::KeyedTableSignals::changed, this, &CompetitorStore::competitorsChanged);
    connect(&m_gaps, &Store::KeyedTableSignals::changed, this, &CompetitorStore::competitorGapsChanged);
}

CompetitorStore::~CompetitorStore()
{
    // A list's searches still waiting at the App Store end now instead of outliving the store (a
    // warm-up that quits leaves them queued at a client that lives on).
    m_cancel.cancel();
    // The prefetch has a cancel source of its own, which m_cancel does not reach.
    if (m_prefetch)
        m_prefetch->cancel.cancel();
}

QHash<QString, CompetitorStore::Competitors> CompetitorStore::competitorsByKey() const
{
    QHash<QString, Competitors> lists;
    // Begin and end must come from the same hash; competitorBundles() returns a reference to the
    // table's own, not a fresh copy on each call.
    for (auto it = competitorBundles().cbegin(); it != competitorBundles().cend(); ++it)
        lists.insert(it.key(), it->competitors);
    return lists;
}

QHash<QString, int> CompetitorStore::competitorTermsByKey() const
{
    QHash<QString, int> terms;
    for (auto it = competitorBundles().cbegin(); it != competitorBundles().cend(); ++it)
        terms.insert(it.key(), it->termsUsed);
    return terms;
}

std::optional<CompetitorStore::Competitors> CompetitorStore::competitors(const Model::TrackedApp &app) const
{
    if (const auto bundle = m_competitors.value(m_store.appKey(app)))
        return bundle->competitors;
    return std::nullopt;
}

bool CompetitorStore::competitorsDue(const Model::TrackedApp &app) const
{
    return m_competitors.isDue(m_store.appKey(app));
}

int CompetitorStore::competitorTerms(const Model::TrackedApp &app) const
{
    const auto bundle = m_competitors.value(m_store.appKey(app));
    return bundle ? bundle->termsUsed : 0;
}

void CompetitorStore::publishCompetitors(const QString &key, const Competitors &competitors, int terms)
{
    m_competitors.set(key, CompetitorBundle{competitors, terms});
}

// Writes both the partial lists and the final one to the table itself, and so returns none on
// every path.
QCoro::Task<std::optional<CompetitorBundle>> CompetitorStore::findCompetitors(QString key, qint64 trackedId,
                                                                              QString storefront, QStringList terms,
                                                                              Support::FetchPriority priority,
                                                                              bool force)
{
    // Taken from the number of terms planned, not from those done, so the bar is the same for
    // every partial list. 10 terms ask for 2 appearances and 50 ask for 5, so with 50 terms no app
    // is listed before the fifth result list is in.
    const int minimum = CompetitorAnalyzer::minimumAppearances(int(terms.size()));
    QPointer<CompetitorStore> self(this);
    // accumulate writes to `tally` and `termsDone` by reference. They live in this coroutine's
    // frame, which stays alive because the search is awaited below.
    CompetitorAnalyzer::Tally tally;
    int termsDone = 0;
    // The app is looked up again as results come in: one deleted meanwhile gets nothing written.
    auto progress = [self, key, trackedId](const Competitors &partial, int done) {
        // The list goes out with the terms done so far, so shares of a partial list are measured
        // against the searches that came back: 4 appearances after 10 of 50 terms are 4 of 10.
        if (self && self->m_store.trackedApp(trackedId))
            self->publishCompetitors(key, partial, done);
    };
    auto searching = CompetitorAnalyzer::accumulate(terms, storefront, termsDone, trackedId, tally, progress,
                                                    minimum, m_sources.searches(priority, force));
    co_await searching;
    // `self` has to be tested first, since m_store is a member and cannot be read once the store
    // is gone.
    if (!self || !m_store.trackedApp(trackedId))
        co_return std::nullopt;
    const CompetitorBundle bundle{CompetitorAnalyzer::buildCompetitors(tally, minimum), termsDone};
    // The final list is shown even when empty, but an empty one is not worth keeping for 12 hours.
    m_competitors.set(key, bundle, !bundle.competitors.isEmpty());
    // Has to follow the set above, because it reads the list back from the table. With an empty
    // list it still stops a prefetch that is running.
    startPrefetch(key, trackedId);
    co_return std::nullopt;
}

QCoro::Task<> CompetitorStore::loadCompetitors(Model::TrackedApp *app, bool force, Support::FetchPriority priority)
{
    if (!app)
        co_return;
    // Sources passed in directly may leave appTerms unset; the load then goes on with no terms.
    QStringList terms = m_sources.appTerms ? m_sources.appTerms(*app) : QStringList{};
    auto loading = loadCompetitors(app, std::move(terms), force, priority);
    co_await loading;
}

QCoro::Task<> CompetitorStore::loadCompetitors(Model::TrackedApp *app, QStringList terms, bool force,
                                               Support::FetchPriority priority)
{
    if (!app)
        co_return;
    // Everything needed from the app is read before the first await, and the pointer is not used
    // after that.
    const QString key = m_store.appKey(*app);
    const qint64 trackedId = app->trackId();
    const QString storefront = m_store.country(*app).code;
    // The front of the list is taken, so the order of `terms` decides what is searched: of 120
    // terms the first 50, of 12 all of them.
    QStringList chosen = terms.mid(0, maxTerms);
    // A bundle taken from the cache starts the gap prefetch too.
    const bool restoring = !force && !m_competitors.isLoading(key) && !m_competitors.value(key)
                           && m_competitors.cachedValue(key);
    QPointer<CompetitorStore> self(this);
    // The captures live in the lambda object, not in the frame of the coroutine it starts, so it
    // is kept as a local until the load has been awaited.
    auto compute = [self, key, trackedId, storefront, chosen, priority,
                    force]() -> QCoro::Task<std::optional<CompetitorBundle>> {
        if (!self)
            co_return std::nullopt;
        auto finding = self->findCompetitors(key, trackedId, storefront, chosen, priority, force);
        co_return co_await finding;
    };
    auto loading = m_competitors.load(key, force, compute);
    co_await loading;
    // A fresh search starts the prefetch in findCompetitors, so only a restored list needs it
    // here. `restoring` is worked out before the load because afterwards a restored list and a
    // searched one look the same.
    if (self && restoring && self->m_competitors.value(key))
        self->startPrefetch(key, trackedId);
}

// Without a bundle or with a deleted app, this only stops the prefetch that is running.
void CompetitorStore::startPrefetch(const QString &key, qint64 trackedId)
{
    const auto bundle = m_competitors.value(key);
    prefetchCompetitorGaps(bundle ? bundle->competitors : Competitors{}, m_store.trackedApp(trackedId), prefetchCount);
}

} // namespace Velmora::Research
