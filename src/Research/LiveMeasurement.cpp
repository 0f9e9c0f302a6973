/*
 * Measures a search term live and turns the answers into metrics. measureTerm awaits its requests
 * one after another: the search, the hints of the probe prefix, then whatever lookups
 * estimateLiveDemand needs. liveMetrics combines the answers without further requests. Popularity
 * and demand are computed separately at first, but a weak popularity is later raised from the
 * final demand, so demand has to be settled before it. An exception from a request ends the
 * measurement without a partial ranking.
 */
#include "Research/KeywordMeasurement.h"

#include "Services/AppStoreClient.h"
#include "Services/CompetitionFormulas.h"
#include "Services/HintFormulas.h"
#include "Services/MetricRounding.h"
#include "Services/TermText.h"
#include "Support/CancelToken.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::Research {

using Model::AppStoreApp;
using Model::DemandSource;
using Services::DemandEstimate;
using Services::KeywordMetrics;
using Services::roundHalfAwayFromZero;

namespace {

// Without any probe hints the competition alone cannot show a term as more than moderately popular.
constexpr int noHintsPopularityCap = 69;
// A popularity at or below this is raised from a better demand reading.
constexpr int weakPopularity = 14;
// Demand given to a long term that autocomplete knows only when typed in full.
constexpr int wholeTermDemand = 16;
// Shortest term whose whole text is worth one more hint request.
constexpr int wholeTermProbeLength = 9;

// Popularity from the competition c and a 0…1 autocomplete standing.
int blendedPopularity(double competition, double standing)
{
    // A competition of 0.5 with a standing of 0.8 gives 100 * (0.2 + 0.48) = 68.
    return roundHalfAwayFromZero(100.0 * (0.4 * competition + 0.6 * standing));
}

// Positions count from 1; 0 means that the app is not among the results.
int positionOf(const QList<AppStoreApp> &results, qint64 appId)
{
    // Test apps (ids below 1) are never on the App Store, whatever a malformed reply may carry.
    if (appId < 1)
        return 0;
    for (qsizetype index = 0; index < results.size(); ++index) {
        if (results[index].trackId == appId)
            return int(index) + 1;
    }
    return 0;
}

QStringList leadingIcons(const QList<AppStoreApp> &results)
{
    QStringList icons;
    // Keeps the loop within a result list shorter than the icon count.
    const qsizetype count = std::min<qsizetype>(measuredIconCount, results.size());
    for (qsizetype index = 0; index < count; ++index)
        icons.append(results[index].artworkUrl512.value_or(results[index].artworkUrl100));
    return icons;
}

// The fields not set here, among them the ads figures that liveMetrics reads after blending, keep
// their defaults.
DemandEstimate estimateOf(int demand, DemandSource source, int confidence)
{
    DemandEstimate estimate;
    estimate.demand = demand;
    estimate.source = source;
    estimate.confidence = confidence;
    return estimate;
}

} // namespace

// The arguments are taken by value because the coroutine goes on using them after it suspends,
// when a caller's temporaries may be gone.
QCoro::Task<DemandEstimate> estimateLiveDemand(QString term, qint64 resultCount, qint64 storefrontId,
                                               Services::HintLookup hints)
{
    if (!hints)
        throw std::invalid_argument("estimateLiveDemand needs a hint lookup");
    const QString text = term.trimmed().toLower();
    const int length = Services::termCharacterCount(text);
    // With 40 results a demand found in hints gets confidence 2 and one guessed from the result
    // count gets 1; with 39 they get 1 and 0.
    const bool many = resultCount >= manyResults;
    const int foundConfidence = many ? 2 : 1;
    const int proxyConfidence = many ? 1 : 0;

    // Even the shortest probe needs two characters, so an empty or one-character term gets demand
    // 0 without a request.
    if (length <= 1)
        co_return estimateOf(0, DemandSource::competitionProxy, proxyConfidence);

    // Shortest prefix first: a common term is settled by a single request.
    for (const int typed : demandProbeLengths) {
        // Stopping here relies on the lengths being in ascending order. A five-character term is
        // tried with 2, 3, 4 and 5 characters.
        if (typed > length)
            break;
        const std::optional<QStringList> shown = co_await hints(Services::termPrefix(text, typed), storefrontId);
        if (!shown)
            continue;
        if (const std::optional<int> demand = Services::autocompleteDemand(text, *shown, typed))
            co_return estimateOf(*demand, DemandSource::autocomplete, foundConfidence);
    }

    // The loop above asks for at most 8 characters, so a term of 9 or more has not yet been looked
    // up in full. Only a hint equal to the whole term counts, not a longer one that starts with
    // it.
    if (length >= wholeTermProbeLength) {
        const std::optional<QStringList> shown = co_await hints(text, storefrontId);
        const bool listed = shown && std::any_of(shown->cbegin(), shown->cend(), [&text](const QString &hint) {
                                return hint.toLower() == text;
                            });
        if (listed)
            co_return estimateOf(wholeTermDemand, DemandSource::autocomplete, foundConfidence);
    }

    if (const std::optional<int> demand =
            co_await Services::estimateDemand(text, storefrontId, Services::secondThenThirdWord, hints))
        co_return estimateOf(*demand, DemandSource::autocomplete, foundConfidence);

    co_return estimateOf(Services::competitionProxyDemand(resultCount), DemandSource::competitionProxy,
                         proxyConfidence);
}

KeywordMetrics liveMetrics(const QString &term, qint64 appId, const QList<AppStoreApp> &results,
                           const std::optional<QStringList> &probeHints, const DemandEstimate &estimate,
                           const std::optional<Services::AppleAdsKeywordSignal> &adsSignal,
                           std::optional<int> applePopularity)
{
    KeywordMetrics metrics;
    metrics.position = positionOf(results, appId);
    metrics.difficulty = Services::keywordDifficulty(term, results);

    const double competition = Services::competitionScore(term, results);
    const std::optional<double> standing = Services::positionFraction(term, probeHints);
    // For a competition of 0.5, a term without a standing gets 50 (the cap of 69 matters only
    // above that), one with a standing of 0.8 gets 68, and one at or below the unplaced fraction
    // gets 14 * 0.5 = 7.
    int popularity = 0;
    if (!standing)
        popularity = std::min(roundHalfAwayFromZero(100.0 * competition), noHintsPopularityCap);
    else if (*standing > Services::unplacedHintFraction)
        popularity = blendedPopularity(competition, *standing);
    else
        popularity = roundHalfAwayFromZero(weakPopularity * competition);

    metrics.topIcons = leadingIcons(results);

    // Needed even when Apple's own popularity replaces the demand below, because the impressions
    // are still taken from this estimate.
    const DemandEstimate blended = Services::blendAdsPopularity(estimate, adsSignal);
    // A value below 1 is treated as not given, and one above 100 is cut to 100.
    if (applePopularity && *applePopularity >= 1) {
        metrics.demand = std::min(*applePopularity, 100);
        metrics.confidence = 2;
        metrics.demandSource = DemandSource::applePopularity;
    } else {
        metrics.demand = blended.demand;
        metrics.confidence = blended.confidence;
        metrics.demandSource = blended.source;
    }

    // Must follow the choice of demand above. A competition of 0.3 that gave a popularity of 4 is
    // raised by a demand of 40 to 100 * (0.12 + 0.24) = 36.
    if (popularity <= weakPopularity && metrics.demand > weakPopularity)
        popularity = blendedPopularity(competition, metrics.demand / 100.0);
    metrics.popularity = popularity;

    metrics.adsImpressions = blended.adsExposure ? blended.adsImpressions : 0;
    metrics.rankedAppsTotal = int(results.size());
    return metrics;
}

QCoro::Task<TrackedRanking> measureTerm(QString term, Model::Country country, qint64 appId,
                                        std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                                        std::optional<int> applePopularity, Support::FetchContext context,
                                        Services::AppStoreClient &appStore)
{
    QList<AppStoreApp> results = co_await appStore.searchApps(term, country.code, measuredResultLimit, context);
    // Trimmed before anything is derived, so position, difficulty, demand and the total all rest
    // on the same 200 results at most.
    if (results.size() > measuredResultLimit)
        results.resize(measuredResultLimit);

    const qint64 storefrontId = country.storefrontId;
    // A hint request that fails ends the measurement: figures read from hints that never came would
    // pass for a measurement.
    const QString probe = Services::hintProbePrefix(term);
    const std::optional<QStringList> probeHints = co_await appStore.requestHints(probe, storefrontId, context);

    // The client is captured by reference and has to outlive the lookups; the context is copied,
    // so each hint request gets the same one as the search.
    Services::HintLookup hints = [&appStore, context](QString text, qint64 storefront) {
        return appStore.requestHints(std::move(text), storefront, context);
    };
    const DemandEstimate estimate = co_await estimateLiveDemand(term, results.size(), storefrontId, std::move(hints));

    TrackedRanking ranking;
    // Computed before the results are moved into the ranking, since the list must not be read
    // after the move.
    ranking.metrics = liveMetrics(term, appId, results, probeHints, estimate, adsSignal, applePopularity);
    ranking.results = std::move(results);
    co_return ranking;
}

} // namespace Velmora::Research
