/*
 * Computes which terms an app ranks for and at what place. computeProfile gathers candidate terms
 * from the app's listing and, for a deep profile, from its competitors; verifyCandidates asks the
 * pooled rankings about them and hands the unanswered ones to checkLive. These steps share one
 * ProfileRun, which lives in computeProfile's frame and is passed by reference, so that frame must
 * stay alive until the steps it awaits have ended. The run collects the ranks found, the terms
 * already tried and whether a search failed, and that last flag decides at the end whether the
 * profile is stored.
 */
#include "Research/ChartStore.h"
#include "Research/RankingScanCache.h"
#include "Research/SuggestionMining.h"
#include "Research/SuggestionSources.h"

#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/KeywordMeasurement.h"
#include "Store/AppStore.h"
#include "Support/TaskGroup.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcCharts)

namespace Velmora::Research {

using Section = Services::DerivedCache::Section;

namespace {

Model::AppKeywordRank rankOf(const QString &term, const Services::KeywordMetrics &metrics)
{
    return Model::AppKeywordRank{term, metrics.position, metrics.popularity, metrics.difficulty, metrics.topIcons,
                                 metrics.rankedAppsTotal};
}

// Being stable, the sort leaves terms with equal positions in the order they were added.
void sortByPosition(ChartStore::Profile &profile)
{
    std::stable_sort(profile.begin(), profile.end(), [](const Model::AppKeywordRank &a, const Model::AppKeywordRank &b) {
        return a.position < b.position;
    });
}

void report(const ChartStore::ProfileUpdate &onUpdate, const ChartStore::Profile &profile)
{
    if (onUpdate)
        onUpdate(profile);
}

} // namespace

QCoro::Task<ChartStore::Profile> ChartStore::computeProfile(QString key, Model::AppStoreApp app, bool deep,
                                                           ProfileUpdate onUpdate, Support::FetchContext context)
{
    QPointer<ChartStore> self(this);
    // Every look-up and search of the run stays in the storefront it began in.
    ProfileRun run{key, app, m_store.selectedCountry(), std::move(onUpdate), context, {}, {}, false};

    // A deep run starts from the fresh plain profile, if there is one, and reports it before any
    // search. Only its ranked terms are marked as seen: if 5 of 20 listing terms ranked, the other
    // 15 are checked again below.
    if (deep) {
        if (std::optional<Profile> plain = freshProfile(profileKeyIn(app.trackId, false, run.storefront.code))) {
            run.profile = *plain;
            for (const Model::AppKeywordRank &rank : std::as_const(run.profile))
                run.seen.insert(rank.term);
            sortByPosition(run.profile);
            report(run.onUpdate, run.profile);
        }
    }

    const QStringList listing = unseen(run, KeywordSuggestion::mine(app, profileListingTerms, profileNameTerms, false));
    auto verifying = verifyCandidates(run, listing);
    co_await verifying;
    if (!self)
        co_return run.profile;

    // Competitors come second, so the app's own terms are already reported when the slower mining
    // starts, and terms tried above are dropped by unseen.
    if (deep && !run.context.cancel.isCancelled()) {
        auto gathering = competingTerms(run);
        const QStringList competing = co_await gathering;
        if (!self)
            co_return run.profile;
        auto verifyingCompeting = verifyCandidates(run, unseen(run, competing));
        co_await verifyingCompeting;
        if (!self)
            co_return run.profile;
    }

    sortByPosition(run.profile);
    // A cancelled run may have skipped terms, so its partial profile goes to the caller but not
    // into the cache.
    if (run.context.cancel.isCancelled())
        co_return run.profile;
    if (run.searchFailed) {
        // What the failed searches would have found is unknown: keep no profile that hides it for a day.
        qCInfo(lcCharts) << "A profile's searches failed; it is not kept";
        co_return run.profile;
    }
    // Reached only by a run that was neither cancelled nor hit by a failed search. An empty
    // profile is stored as well: that the app ranks for none of the terms is a result too.
    m_store.derivedCache().setEntry(Section::profiles, run.key, encodeRanks(run.profile));
    m_store.derivedCache().scheduleSave();
    co_return run.profile;
}

// Marking each term as it is taken also removes repeats within the list: with "chess" seen, the
// terms "chess", "puzzle", "puzzle" give just "puzzle".
QStringList ChartStore::unseen(ProfileRun &run, const QStringList &terms)
{
    QStringList kept;
    for (const QString &term : terms) {
        if (run.seen.contains(term))
            continue;
        run.seen.insert(term);
        kept.append(term);
    }
    return kept;
}

// Gives one of three answers: not answered (the pool has no metrics), answered without a rank (a
// position below 1), or answered with a rank. Only the first sends the term to a live search. It
// is static and takes the cache by pointer, so it needs nothing of the store while it waits.
QCoro::Task<ChartStore::PooledAnswer> ChartStore::pooledAnswer(QString term, Model::Country storefront, qint64 appId,
                                                               Services::CacheClient *cache)
{
    auto reading = Services::loadPooledRanking(term, storefront, appId, *cache);
    const std::optional<Services::KeywordMetrics> metrics = co_await reading;
    if (!metrics)
        co_return PooledAnswer{term, std::nullopt, false};
    if (metrics->position < 1)
        co_return PooledAnswer{term, std::nullopt, true};
    co_return PooledAnswer{term, rankOf(term, *metrics), true};
}

QCoro::Task<> ChartStore::verifyCandidates(ProfileRun &run, QStringList terms)
{
    if (terms.isEmpty())
        co_return;
    QPointer<ChartStore> self(this);
    Support::TaskGroup<PooledAnswer> group;
    // The pooled look-ups are all added before the first is awaited, so they can run side by side;
    // the live searches further down go one at a time.
    for (const QString &term : std::as_const(terms))
        group.add(pooledAnswer(term, run.storefront, run.app.trackId, &m_cache));
    QStringList misses;
    while (true) {
        auto next = group.next();
        std::optional<PooledAnswer> answer = co_await next;
        if (!answer)
            break;
        // A term the pool answered without a rank falls through both branches: it is known not to
        // rank and is neither added nor searched.
        if (!answer->answered)
            misses.append(answer->term);
        else if (answer->rank)
            run.profile.append(std::move(*answer->rank));
    }
    if (!self)
        co_return;
    sortByPosition(run.profile);
    report(run.onUpdate, run.profile);

    // Cancellation is looked at before each term, so the ranks found up to then stay in the run.
    for (const QString &term : std::as_const(misses)) {
        if (run.context.cancel.isCancelled())
            co_return;
        auto checking = checkLive(run, term);
        co_await checking;
        if (!self)
            co_return;
    }
}

QCoro::Task<> ChartStore::checkLive(ProfileRun &run, QString term)
{
    QPointer<ChartStore> self(this);
    auto searching = m_store.searchPage(term, run.storefront.code, run.context);
    const std::optional<Services::RankedPage> page = co_await searching;
    if (!self)
        co_return;
    // A failed search does not stop the run. The remaining terms are still checked and reported,
    // but the flag stays set and keeps the profile out of the cache.
    if (!page) {
        run.searchFailed = true;
        co_return;
    }
    // An app absent from the results does not rank: no need to ask for the term's hints.
    if (Services::resultPosition(page->apps, run.app.trackId) < 1)
        co_return;
    Services::KeywordMetrics metrics;
    try {
        auto measuring = m_store.measureKeyword(run.app.trackId, term, page->total, page->apps, run.storefront.code,
                                                run.context);
        metrics = co_await measuring;
    } catch (const std::exception &error) {
        qCInfo(lcCharts) << "A profile term could not be measured:" << error.what();
        run.searchFailed = true;
        co_return;
    }
    // The measurement has its own position, so it is tested again even though the app was found on
    // the page.
    if (!self || metrics.position < 1)
        co_return;
    run.profile.append(rankOf(term, metrics));
    sortByPosition(run.profile);
    report(run.onUpdate, run.profile);
}

QCoro::Task<QStringList> ChartStore::competingTerms(ProfileRun &run)
{
    auto mining = mineCompetingPhrases(storeSearch(m_store, run.context, false), pooledSubtitles(m_cache), run.app,
                                       run.storefront.code, {}, {});
    const std::optional<QList<KeywordSuggestion>> suggestions = co_await mining;
    if (!suggestions) {
        // Every seed search failed: the competitors are unknown, not absent.
        run.searchFailed = true;
        co_return QStringList{};
    }
    // Takes the first 25 suggestions at most, in the order the mining returned them.
    QStringList terms;
    for (const KeywordSuggestion &suggestion : suggestions->mid(0, profileCompetingTerms))
        terms.append(suggestion.text);
    co_return terms;
}

} // namespace Velmora::Research
