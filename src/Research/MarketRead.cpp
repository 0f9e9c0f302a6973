/*
 * Measures a set of search terms side by side and merges them with a review pulse into one market
 * summary. readMarket cleans the term list, runs one measureMarketTerm task per term, collects the
 * scores and leading apps as the tasks finish, then lets pulseApps choose whose reviews
 * marketPulse reads. All App Store access goes through the functions in MarketReadSources, which
 * report failure as an empty result, so a term that cannot be searched drops out and the others go
 * on. marketReadSources and marketSearch build those functions, the first around the client and
 * the second around the workspace store.
 */
#include "Research/MarketRead.h"

#include "Research/DemandLadder.h"
#include "Research/ReviewMining.h"

#include "Model/Country.h"
#include "Services/AppStoreClient.h"
#include "Services/CompetitionFormulas.h"
#include "Services/DemandEstimate.h"
#include "Services/HintFormulas.h"
#include "Services/MetricRounding.h"
#include "Services/iTunesError.h"
#include "Store/AppStore.h"
#include "Support/TaskGroup.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace Velmora::Research {

namespace {

// Typed beginnings of 2, 3 and 5 characters, the whole term from 9 characters, the second word.
const DemandLadderRules marketLadder{{2, 3, 5}, 9, Services::secondWordOnly};
constexpr int popularityWithoutHints = 69;
constexpr double hintThreshold = 0.08;

// The genre goes in first, so it takes one of the ten places and the cap cuts only given terms.
// Duplicates are found after trimming and lower-casing: genre "Games" with terms "games" and
// "Puzzle" gives "games", "puzzle".
QStringList marketTerms(const QString &genre, const QStringList &terms)
{
    QStringList candidates;
    if (!genre.isEmpty())
        candidates.append(genre);
    candidates += terms;
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        const QString term = trimmedHorizontally(candidate).toLower();
        if (term.isEmpty() || seen.contains(term))
            continue;
        seen.insert(term);
        kept.append(term);
        if (kept.size() == maxMarketTerms)
            break;
    }
    return kept;
}

// Chooses one of three scales by the term's place among the hints. Without a place, competition
// alone counts, capped at 69: 0.5 gives 50, but 0.9 gives 69 instead of 90. A place above 0.08 is
// weighted 60 to 40 against competition: place 0.8 with competition 0.5 gives 68. A place of
// exactly 0.08 or less leaves at most 14 points for a competition of 1, so competition 0.5 gives
// 7.
int popularityOf(double competition, std::optional<double> hintPlace)
{
    if (!hintPlace)
        return std::min(Services::roundHalfAwayFromZero(100 * competition), popularityWithoutHints);
    if (*hintPlace > hintThreshold)
        return Services::roundHalfAwayFromZero(100 * (0.4 * competition + 0.6 * *hintPlace));
    return Services::roundHalfAwayFromZero(14 * competition);
}

// The App Store client goes with the workspace: a read resumed once the store has gone (the
// application quitting) asks it nothing, and what it would have read is none.
QCoro::Task<std::optional<QList<Model::AppStoreApp>>> clientSearch(QPointer<Store::AppStore> store,
                                                                   Services::AppStoreClient *client, QString term,
                                                                   QString countryCode, int limit,
                                                                   Support::FetchContext context)
{
    // The raw client pointer may be used only after this check, since the store's life stands in
    // for the client's.
    if (!store)
        co_return std::nullopt;
    try {
        auto searching = client->searchApps(std::move(term), std::move(countryCode), limit, context);
        co_return co_await searching;
    } catch (const Services::iTunesError &) {
        // A failed search becomes none, which measureMarketTerm treats like a search without
        // results: the term is left out.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QStringList>> clientHints(QPointer<Store::AppStore> store, Services::AppStoreClient *client,
                                                    QString text, qint64 storefrontId, Support::FetchContext context)
{
    if (!store)
        co_return std::nullopt;
    auto asking = client->searchHints(std::move(text), storefrontId, context);
    co_return co_await asking;
}

QCoro::Task<QList<Services::AppReview>> clientReviews(QPointer<Store::AppStore> store, ReviewPageReader read,
                                                      qint64 trackId, QString countryCode)
{
    // An empty list makes marketPulse skip the app, so a vanished store adds neither velocity nor
    // requests.
    if (!store)
        co_return QList<Services::AppReview>{};
    auto reading = read(trackId, std::move(countryCode));
    co_return co_await reading;
}

} // namespace

MarketReadSources marketReadSources(Store::AppStore &store, Services::AppStoreClient &client,
                                    Support::FetchContext context)
{
    // The functions hold the store weakly and may outlive it; each call passes the guard on to be
    // checked before the client is touched.
    const QPointer<Store::AppStore> guarded(&store);
    MarketReadSources sources;
    sources.search = [guarded, client = &client, context](QString term, QString countryCode, int limit) {
        return clientSearch(guarded, client, std::move(term), std::move(countryCode), limit, context);
    };
    sources.hints = [guarded, client = &client, context](QString text, qint64 storefrontId) {
        return clientHints(guarded, client, std::move(text), storefrontId, context);
    };
    sources.reviews = [guarded, read = reviewPageReader(client, context)](qint64 trackId, QString countryCode) {
        return clientReviews(guarded, read, trackId, std::move(countryCode));
    };
    return sources;
}

// Unlike the functions from marketReadSources, this one holds the store by reference, so the store
// must still exist whenever it is called.
MarketReadSources::Search marketSearch(Store::AppStore &store, Support::FetchContext context, bool anew)
{
    return [&store, context, anew](QString term, QString countryCode,
                                   int limit) -> QCoro::Task<std::optional<QList<Model::AppStoreApp>>> {
        try {
            auto searching = store.searchResults(std::move(term), std::move(countryCode), limit, context, anew);
            co_return co_await searching;
        } catch (const Services::iTunesError &) {
            co_return std::nullopt;
        }
    };
}

// The search runs first because its results decide whether the term counts at all; no hints are
// asked for a term without apps. The sources are taken by value, which keeps their function
// objects alive in this frame while the tasks they returned are awaited.
QCoro::Task<std::optional<MeasuredMarketTerm>> measureMarketTerm(
    MarketReadSources sources, QString term, QString countryCode, qint64 storefrontId,
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals)
{
    auto searching = sources.search(term, countryCode, marketSearchLimit);
    const std::optional<QList<Model::AppStoreApp>> results = co_await searching;
    if (!results || results->isEmpty())
        co_return std::nullopt;

    auto probing = hintsOrNone(sources.hints, Services::hintProbePrefix(term), storefrontId);
    const std::optional<QStringList> probeHints = co_await probing;
    const std::optional<double> hintPlace = Services::positionFraction(term, probeHints);

    const QString typed = term.trimmed().toLower();
    Services::DemandEstimate estimate;
    // A shorter term skips both the ladder and its fallback, so the blend below starts from the
    // default estimate.
    if (typed.size() >= 2) {
        auto laddering = ladderDemand(typed, storefrontId, marketLadder, sources.hints);
        const auto fromHints = co_await laddering;
        // Without a ladder result, demand is derived from the number of apps found, for which the
        // search asked at most 200.
        estimate.demand = fromHints ? fromHints->demand : Services::competitionProxyDemand(results->size());
    }
    // The lookup uses the lower-cased term, so a signal filed under a key with capitals is not
    // found.
    const auto signal = adsSignals.constFind(term.toLower());
    const int demand = Services::blendAdsPopularity(
                           estimate, signal == adsSignals.cend() ? std::nullopt
                                                                 : std::optional<Services::AppleAdsKeywordSignal>(*signal))
                           .demand;
    const double competition = Services::competitionScore(term, *results);
    MeasuredMarketTerm measured;
    measured.term = MarketTerm{term, demand, popularityOf(competition, hintPlace), Services::keywordDifficulty(term, *results)};
    measured.leadingApps = results->mid(0, marketAppsPerTerm);
    co_return measured;
}

// Expects the same app several times, once for each term it leads, since the repeats are what it
// ranks by. The copy seen last supplies the rating count and is the one returned. With A seen 3
// times (50 ratings), B once (900) and C 3 times (80), the order is C, A, B.
QList<Model::AppStoreApp> pulseApps(const QList<Model::AppStoreApp> &apps)
{
    QHash<qint64, int> counts;
    QHash<qint64, Model::AppStoreApp> lastSeen;
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : apps) {
        if (!counts.contains(app.trackId))
            ids.append(app.trackId);
        ++counts[app.trackId];
        lastSeen.insert(app.trackId, app);
    }
    // The ids are in order of first appearance, and the stable sort keeps that order for apps
    // equal in both count and ratings.
    std::stable_sort(ids.begin(), ids.end(), [&](qint64 a, qint64 b) {
        if (counts.value(a) != counts.value(b))
            return counts.value(a) > counts.value(b);
        return lastSeen.value(a).userRatingCount > lastSeen.value(b).userRatingCount;
    });
    QList<Model::AppStoreApp> chosen;
    for (const qint64 id : ids.mid(0, maxPulseApps))
        chosen.append(lastSeen.value(id));
    return chosen;
}

QCoro::Task<std::optional<MarketSummary>> readMarket(MarketReadSources sources, QString genre, QStringList terms,
                                                     QString countryCode,
                                                     QHash<QString, Services::AppleAdsKeywordSignal> adsSignals)
{
    const qint64 storefrontId = Model::Country::lookup(countryCode).storefrontId;
    const QStringList kept = marketTerms(genre, terms);
    if (kept.isEmpty())
        co_return std::nullopt;
    Support::TaskGroup<std::optional<MeasuredMarketTerm>> group;
    for (const QString &term : kept)
        group.add(measureMarketTerm(sources, term, countryCode, storefrontId, adsSignals));
    QList<MarketTerm> measured;
    QList<Model::AppStoreApp> apps;
    while (true) {
        auto next = group.next();
        auto result = co_await next;
        // The result is an optional inside an optional: the outer one is empty when the group is
        // drained, the inner one when a single term could not be measured. Confusing the two would
        // end the loop at the first failed term.
        if (!result)
            break;
        if (!*result)
            continue;
        measured.append((*result)->term);
        // Repeats across terms are kept on purpose, because pulseApps counts them.
        apps += (*result)->leadingApps;
    }
    // Leaving here avoids asking for reviews when there is nothing to summarise. A missing pulse
    // further down, by contrast, does not stop the summary.
    if (measured.isEmpty())
        co_return std::nullopt;
    auto reading = marketPulse(pulseApps(apps), countryCode, sources.reviews);
    std::optional<MarketPulse> pulse = co_await reading;
    co_return MarketSummary::of(genre, measured, std::move(pulse));
}

} // namespace Velmora::Research
