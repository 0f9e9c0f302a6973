/*
 * Carries one sweep from its turn at the gate to a stored result. runRankingScan waits for the
 * turn, termsToCheck decides which terms are worth a look-up, and sweep then searches and measures
 * them one after another. Progress goes out through setState after each term, so m_scans holds
 * partial lists while the run is under way. After a wait the store may be gone or the run stale,
 * so self and isCurrent are checked before members are touched again.
 */
#include "Research/RankingScanStore.h"

#include "Research/MissedTerms.h"
#include "Research/SuggestionStore.h"

#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Services/RankedPage.h"
#include "Store/AppStore.h"
#include "Support/AsyncGate.h"
#include "Support/Clock.h"

#include <QLoggingCategory>

#include <algorithm>

namespace Velmora::Research {

Q_LOGGING_CATEGORY(lcRankingScan, "velmora.research.rankingscan")

namespace {

// What the look-ups of one run gathered.
struct Sweep
{
    QList<Model::AppKeywordRank> found;
    QList<Model::AppKeywordRank> missed;
    // Missed terms marked as dominated or outside the app's category; both sets grow over the run
    // and go to insertMissedTerm with each new missed term.
    QSet<QString> dominated;
    QSet<QString> offCategory;
    // Stays false when no page listed an app, which marks the run as failed.
    bool anyResults = false;
    // One failure is enough to keep the result out of the cache.
    int failedLookups = 0;
};

// A missed term is passed with position 0, as places in the results count from 1.
Model::AppKeywordRank standing(const QString &term, int position, const Services::KeywordMetrics &metrics)
{
    return Model::AppKeywordRank{term, position, metrics.popularity, metrics.difficulty, metrics.topIcons,
                                 int(metrics.rankedAppsTotal)};
}

} // namespace

QCoro::Task<> RankingScanStore::runRankingScan(Run run)
{
    QPointer<RankingScanStore> self(this);
    Services::ConcurrencyGate &gate = *m_environment.gate;
    auto acquiring = gate.acquire();
    // The turn is given back when the slot goes, on every way out.
    Support::GateSlot turn = co_await acquiring;
    // A stale run (cancelled or started again meanwhile) leaves at once, without judging.
    if (!self || !self->isCurrent(run))
        co_return;
    try {
        auto sweeping = self->sweep(run);
        co_await sweeping;
    } catch (const Support::CancelledError &) {
        // The store went with the sweep.
    } catch (const std::exception &error) {
        qCWarning(lcRankingScan) << "A ranking sweep stopped:" << error.what();
    }
}

// No value means the run went stale while choosing; an empty list means there is nothing to check,
// and the sweep then finishes normally.
QCoro::Task<std::optional<QStringList>> RankingScanStore::termsToCheck(Run run)
{
    QPointer<RankingScanStore> self(this);
    const QString appKey = appKeyIn(run.trackId, run.countryCode);
    // Suggestions feed the candidates, so they are loaded first when none are held; held ones are
    // used as they are.
    if (m_suggestions.suggestionsByKey().value(appKey).isEmpty()) {
        setStage(run, QStringLiteral("Mining competitor phrases"));
        auto loading = m_suggestions.loadSuggestions(run.app.data(), false, Support::FetchPriority::background);
        co_await loading;
        if (!self || !self->isCurrent(run))
            co_return std::nullopt;
    }
    setStage(run, QStringLiteral("Reading the listing"));
    const std::optional<QString> subtitle = loadSubtitle(run.trackId, run.countryCode);
    const RankingScanCandidates gathered =
        rankingScanCandidates(*run.app, rankingScanCandidateLimit, subtitle, run.countryCode);
    // Trusted terms skip the judge; if no others are left, neither the description nor the judge
    // is needed.
    QStringList toJudge;
    for (const QString &candidate : gathered.candidates) {
        if (!gathered.trusted.contains(candidate))
            toJudge.append(candidate);
    }
    if (toJudge.isEmpty())
        co_return gathered.candidates;

    setStage(run, QStringLiteral("Judging %1 candidate terms").arg(toJudge.size()));
    // The judge works from the description. One fetched here is set on the app, so a later sweep
    // finds it and skips this look-up.
    if (run.app->appDescription().isEmpty()) {
        QList<Model::AppStoreApp> records;
        try {
            auto lookingUp = m_appStore.lookupApps({run.trackId}, run.countryCode,
                                                    Support::FetchContext::forUser("RankingScanStore.judge"));
            records = co_await lookingUp;
        } catch (const std::exception &error) {
            qCInfo(lcRankingScan) << "The listing's description could not be read:" << error.what();
        }
        if (!self || !self->isCurrent(run))
            co_return std::nullopt;
        if (!records.isEmpty() && !records.first().description.isEmpty()) {
            run.app->setAppDescription(records.first().description);
            m_store.save();
        }
    }
    const QString description = run.app->appDescription();
    // Without a description nothing can be judged, so all candidates are checked rather than
    // dropped.
    if (description.isEmpty())
        co_return gathered.candidates;
    auto judging = m_environment.judge(run.app->name(), description, toJudge);
    const QSet<QString> kept = co_await judging;
    if (!self || !self->isCurrent(run))
        co_return std::nullopt;
    // The judge answers with an unordered set, so the order comes from the gathered list: with
    // candidates a, b, c, where a is trusted and c is kept, the result is a, c.
    QStringList terms;
    for (const QString &candidate : gathered.candidates) {
        if (gathered.trusted.contains(candidate) || kept.contains(candidate))
            terms.append(candidate);
    }
    co_return terms;
}

QCoro::Task<> RankingScanStore::sweep(Run run)
{
    QPointer<RankingScanStore> self(this);
    // The turn has come, so the key leaves the queue and those behind it move up.
    dequeueRankingScan(run.key);
    auto choosing = termsToCheck(run);
    const std::optional<QStringList> chosen = co_await choosing;
    if (!chosen || !self || !self->isCurrent(run))
        co_return;
    const QStringList terms = *chosen;
    // Nothing to look up: the run ends as finished and not failed, with no cache entry and no
    // event.
    if (terms.isEmpty()) {
        RankingScanState finished;
        finished.finishedAt = m_store.clock()->now();
        setState(run.key, finished);
        m_tasks.remove(run.key);
        co_return;
    }

    const QString appName = run.app->name();
    const QString genre = run.app->genre();
    const qint64 ratingCount = run.app->ratingCount();
    RankingScanState state = stateOr(run.key);
    state.stage.reset();
    state.total = int(terms.size());
    setState(run.key, state);

    Sweep result;
    // The sweep runs on its own, behind whatever a person is waiting for.
    const auto sweeping = Support::FetchContext::forBackground("RankingScanStore.sweep", m_cancel.token());
    for (qsizetype index = 0; index < terms.size(); ++index) {
        // Cancelled, started again or the app deleted: what was stored so far stays.
        if (!self || !self->isCurrent(run))
            co_return;
        const QString &term = terms.at(index);
        auto searching = m_store.searchPage(term, run.countryCode, sweeping);
        const std::optional<Services::RankedPage> page = co_await searching;
        std::optional<Services::KeywordMetrics> metrics;
        // Measuring builds on the page, so it is skipped when there is none; an exception leaves
        // metrics empty and the term counts as a failed look-up.
        if (page && self && self->isCurrent(run)) {
            try {
                auto measuring = m_store.measureFromPage(run.trackId, term, *page, run.countryCode, sweeping);
                metrics = co_await measuring;
            } catch (const std::exception &error) {
                qCInfo(lcRankingScan) << "A swept term could not be measured:" << error.what();
            }
        }
        if (!self || !self->isCurrent(run))
            co_return;
        if (!page || !metrics) {
            // A failed look-up tells nothing about the app's place: checked, but neither found nor missed.
            ++result.failedLookups;
        } else {
            const int position = int(page->position(run.trackId));
            if (position >= 1) {
                result.found.append(standing(term, position, *metrics));
                // Sorted after each append so the list shown is in order throughout. Places 3 and
                // 10 plus a new 7 give 3, 7, 10; equal places keep their look-up order.
                std::stable_sort(result.found.begin(), result.found.end(),
                                 [](const Model::AppKeywordRank &a, const Model::AppKeywordRank &b) {
                                     return a.position < b.position;
                                 });
            } else {
                // Both marks must be set before insertMissedTerm runs, since it is given the sets.
                if (isDominatedTerm(term, page->apps))
                    result.dominated.insert(term);
                if (!fitsAppCategory(page->apps, genre))
                    result.offCategory.insert(term);
                insertMissedTerm(result.missed, standing(term, 0, *metrics), result.dominated, result.offCategory);
            }
            // An empty page is an answer but not a result: it adds no failed look-up, yet a run
            // whose pages are all empty ends as failed.
            result.anyResults = result.anyResults || !page->apps.isEmpty();
        }
        state = stateOr(run.key);
        // Failed look-ups count here too, so the figure can reach the total: after the third of 40
        // terms it reads 3 of 40.
        state.checked = int(index + 1);
        state.total = int(terms.size());
        state.found = result.found;
        state.missed = result.missed;
        state.isRunning = true;
        setState(run.key, state);
    }

    state = stateOr(run.key);
    state.isRunning = false;
    state.found = result.found;
    state.missed = result.missed;
    state.failed = !result.anyResults;
    const QDateTime now = m_store.clock()->now();
    state.finishedAt = now;
    // Only a sweep whose every look-up answered is a day's result worth keeping.
    if (result.anyResults && result.failedLookups == 0) {
        Services::DerivedCache &cache = m_store.derivedCache();
        // Found and missed terms go under separate keys, matching the two reads in cachedResult.
        cache.setEntry(Services::DerivedCache::Section::profiles, run.key, encodeRanks(result.found));
        cache.scheduleSave();
        cache.setEntry(Services::DerivedCache::Section::profiles, missedKey(run.key), encodeRanks(result.missed));
        cache.scheduleSave();
    }
    // The final state is announced while m_tasks still holds the key, so a listener called
    // directly still sees the task as under way.
    setState(run.key, state);
    m_tasks.remove(run.key);
    m_store.capture(QStringLiteral("ranking_scan_completed"),
                    rankingScanEventProperties(int(terms.size()), result.found, result.missed, appName, ratingCount));
}

} // namespace Velmora::Research
