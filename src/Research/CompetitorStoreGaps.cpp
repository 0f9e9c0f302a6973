/*
 * Finds the keyword gaps against a competitor by looking up its mined terms one by one and keeping
 * those it ranks for and the tracked app does not. The prefetch runs the same load for the leading
 * competitors in turn. Its handle carries a cancel source and a number, so a new prefetch can
 * replace an old one that has yet to notice its cancellation. Each look-up may suspend, so the
 * store and the app are checked again before they are used.
 */
#include "Research/CompetitorStore.h"

#include "Model/TrackedApp.h"
#include "Store/AppStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCompetitorGaps, "velmora.research.gaps")

namespace Velmora::Research {

namespace {

QString gapsKey(qint64 trackedId, qint64 competitorId, const QString &storefront)
{
    return QStringLiteral("cgaps|%1|%2|").arg(trackedId).arg(competitorId) + storefront;
}

} // namespace

QString CompetitorStore::competitorGapsKey(const Model::AppStoreApp &competitor, const Model::TrackedApp &app) const
{
    return gapsKey(app.trackId(), competitor.trackId, m_store.country(app).code);
}

std::optional<CompetitorStore::Gaps> CompetitorStore::competitorGaps(const Model::AppStoreApp &competitor,
                                                                     const Model::TrackedApp &app) const
{
    return m_gaps.value(competitorGapsKey(competitor, app));
}

QCoro::Task<CompetitorStore::Gaps> CompetitorStore::loadCompetitorGaps(Model::AppStoreApp competitor,
                                                                       Model::TrackedApp *app,
                                                                       std::function<void(const Gaps &)> progress,
                                                                       Support::CancelToken cancel,
                                                                       Support::FetchPriority priority)
{
    Gaps gaps;
    if (!app)
        co_return gaps;
    // The app is held by its id and storefront: it may be deleted while the look-ups run.
    const qint64 trackedId = app->trackId();
    const QString storefront = m_store.country(*app).code;
    const QString key = gapsKey(trackedId, competitor.trackId, storefront);
    QPointer<CompetitorStore> self(this);
    // Copied into this frame so that the callables and their captures last through the awaits even
    // if the store is destroyed meanwhile.
    CompetitorSources sources = m_sources;
    Store::AppStore &store = m_store;
    auto stopped = [&] { return !self || cancel.isCancelled() || !store.trackedApp(trackedId); };
    const Support::FetchContext context{priority, cancel};

    auto mining = sources.competitorSuggestions(competitor, trackedId, context);
    const QList<KeywordSuggestion> suggestions = co_await mining;
    QStringList terms;
    for (const KeywordSuggestion &suggestion : suggestions) {
        if (terms.size() >= maxGapTerms)
            break;
        terms.append(suggestion.text);
    }
    if (terms.isEmpty())
        co_return gaps;

    // A term whose search or figures could not be read leaves the list short: it is returned, not kept.
    bool partial = false;
    for (const QString &term : std::as_const(terms)) {
        if (stopped())
            break;
        auto looking = sources.rankedApps(term, storefront, context);
        const std::optional<Services::RankedPage> found = co_await looking;
        if (!found) {
            // The loop goes on, so later terms can still reach `progress`; only the storing is
            // given up.
            partial = true;
            continue;
        }
        const Services::RankedPage &page = *found;
        const qint64 theirs = page.position(competitor.trackId);
        const qint64 ours = page.position(trackedId);
        // A gap needs the competitor on the page and the app at exactly 0: places 4 and 0 make
        // one, 4 and 30 do not.
        if (theirs < 1 || ours != 0)
            continue;
        Services::KeywordMetrics metrics;
        try {
            auto measuring = sources.measure(competitor.trackId, term, page, storefront, context);
            metrics = co_await measuring;
        } catch (const std::exception &error) {
            // Without figures the term cannot be placed among the others; it is left out.
            qCInfo(lcCompetitorGaps) << "A gap term could not be measured:" << error.what();
            partial = true;
            continue;
        }
        gaps.append(CompetitorGap{term, int(theirs), metrics.popularity, metrics.difficulty, page.total});
        // Sorted after each addition so that every list given to `progress` is in order; with at
        // most 25 terms this stays cheap.
        sortGaps(gaps);
        if (progress)
            progress(gaps);
    }
    // Asked again because the store or the app may have gone during the last look-up.
    if (stopped() || partial)
        co_return gaps;
    // A list without gaps is stored too when every look-up succeeded, so the prefetch does not ask
    // for this competitor again.
    m_gaps.set(key, gaps);
    co_return gaps;
}

void CompetitorStore::prefetchCompetitorGaps(const Competitors &competitors, Model::TrackedApp *app, int count)
{
    // The old prefetch is stopped even when there turns out to be nothing new to compute.
    if (m_prefetch) {
        m_prefetch->cancel.cancel();
        m_prefetch.reset();
    }
    QList<Model::AppStoreApp> apps;
    for (const Competitor &competitor : competitors) {
        if (apps.size() >= count)
            break;
        apps.append(competitor.app);
    }
    if (!app || apps.isEmpty())
        return;
    // Built whole and assigned: clang 14 does not take Prefetch, a nested aggregate with a default
    // member value, as default-constructible, so emplace() does not build there.
    m_prefetch = Prefetch{Support::CancelSource(), ++m_prefetchCount};
    // Runs on its own; its end clears the handle only while it is still the running prefetch.
    auto running = runPrefetch(apps, app->trackId(), m_prefetch->id, m_prefetch->cancel.token());
    // QCoro runs the coroutine up to its first suspension within the call, which is why m_prefetch
    // is set before it. When all the gaps are stored already, the handle is cleared by the time
    // the call returns.
    Q_UNUSED(running);
}

QCoro::Task<> CompetitorStore::runPrefetch(QList<Model::AppStoreApp> competitors, qint64 trackedId, quint64 id,
                                           Support::CancelToken cancel)
{
    QPointer<CompetitorStore> self(this);
    for (const Model::AppStoreApp &competitor : std::as_const(competitors)) {
        if (!self || cancel.isCancelled())
            break;
        // Looked up for each competitor, since a pointer from before an await may no longer be
        // valid.
        Model::TrackedApp *app = self->m_store.trackedApp(trackedId);
        if (!app)
            break;
        if (self->m_gaps.value(self->competitorGapsKey(competitor, *app)))
            continue;
        auto loading = self->loadCompetitorGaps(competitor, app, {}, cancel, Support::FetchPriority::background);
        co_await loading;
    }
    // If prefetch 1 ends after prefetch 2 has taken the handle, the numbers differ and the handle
    // of 2 stays.
    if (self && self->m_prefetch && self->m_prefetch->id == id)
        self->m_prefetch.reset();
}

} // namespace Velmora::Research
