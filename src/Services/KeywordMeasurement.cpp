/*
 * Turns search results and autocomplete hints for one term into its keyword figures. Two routes
 * lead to them: liveMetrics assembles data already fetched, while measureResults asks for the
 * probe hints itself and may stop before demand. On either route readResults goes first, and
 * withDemand completes its reading, reusing the competition score carried along with it.
 * estimateTermDemand tries its hint sources one after another and settles on the first that gives
 * a figure, falling back on the number of results.
 */
#include "Services/KeywordMeasurement.h"

#include "Services/CompetitionFormulas.h"
#include "Services/HintFormulas.h"
#include "Services/MetricRounding.h"
#include "Services/TermText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Velmora::Services {

using Model::AppStoreApp;
using Model::DemandSource;

namespace {

// Popularity from the competition c and a 0…1 autocomplete standing.
int blendedPopularity(double competition, double standing)
{
    // Both parts are fractions: a competition of 0.5 and a standing of 0.8 give 100 × (0.2 + 0.48)
    // = 68.
    return roundHalfAwayFromZero(100.0 * (0.4 * competition + 0.6 * standing));
}

DemandEstimate estimateOf(int demand, DemandSource source, int confidence)
{
    DemandEstimate estimate;
    estimate.demand = demand;
    estimate.source = source;
    estimate.confidence = confidence;
    return estimate;
}

// What the results and the probe hints alone tell: position, difficulty, the first popularity, icons
// and the number of apps, with the competition score the demand step blends in again.
struct ResultsReading {
    KeywordMetrics metrics;
    double competition = 0;
};

ResultsReading readResults(const QString &term, qint64 appId, const QList<AppStoreApp> &results, qint64 total,
                           const std::optional<QStringList> &probeHints)
{
    ResultsReading reading;
    KeywordMetrics &metrics = reading.metrics;
    metrics.position = resultPosition(results, appId);
    metrics.difficulty = keywordDifficulty(term, results, total);
    reading.competition = competitionScore(term, results, total);

    const std::optional<double> standing = positionFraction(term, probeHints);
    // Without a standing the popularity is capped, so a competition of 0.9 reads as 69 rather than
    // 90. A standing above the unplaced mark is blended in. Any other scales the competition to
    // weakPopularity, so 0.5 gives 7, which withDemand may revise.
    if (!standing)
        metrics.popularity = std::min(roundHalfAwayFromZero(100.0 * reading.competition), noHintsPopularityCap);
    else if (*standing > unplacedHintFraction)
        metrics.popularity = blendedPopularity(reading.competition, *standing);
    else
        metrics.popularity = roundHalfAwayFromZero(weakPopularity * reading.competition);

    metrics.topIcons = leadingIcons(results);
    metrics.adsImpressions = 0;
    // The total is 64-bit: a negative one becomes 0, and one beyond int stops at its maximum
    // instead of wrapping.
    metrics.rankedAppsTotal = int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
    return reading;
}

// Completes a reading with its demand: the Apple Ads blend, Apple's own popularity, then the
// popularity floor that a better demand reading lifts.
KeywordMetrics withDemand(ResultsReading reading, const DemandEstimate &estimate,
                          const std::optional<AppleAdsKeywordSignal> &adsSignal, std::optional<int> applePopularity)
{
    KeywordMetrics metrics = std::move(reading.metrics);
    // Needed even when Apple's own popularity wins below, because the ad impressions come from
    // this blend.
    const DemandEstimate blended = blendAdsPopularity(estimate, adsSignal);
    if (applePopularity && *applePopularity >= 1) {
        metrics.demand = std::min(*applePopularity, 100);
        metrics.confidence = 2;
        metrics.demandSource = DemandSource::applePopularity;
    } else {
        metrics.demand = blended.demand;
        metrics.confidence = blended.confidence;
        metrics.demandSource = blended.source;
    }
    // Must follow the choice of demand, which stands in here for the autocomplete standing. With a
    // competition of 0.5, a popularity of 7 and a demand of 60, the new popularity is 100 × (0.2 +
    // 0.36) = 56.
    if (metrics.popularity <= weakPopularity && metrics.demand > weakPopularity)
        metrics.popularity = blendedPopularity(reading.competition, metrics.demand / 100.0);
    metrics.adsImpressions = blended.adsExposure ? blended.adsImpressions : 0;
    return metrics;
}

} // namespace

int resultPosition(const QList<AppStoreApp> &results, qint64 appId)
{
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
    const qsizetype count = std::min<qsizetype>(measuredIconCount, results.size());
    for (qsizetype index = 0; index < count; ++index) {
        const AppStoreApp &app = results[index];
        // An empty large address counts as missing. One entry is added per result whatever the
        // fallback holds, so icon i belongs to result i.
        icons.append(app.artworkUrl512 && !app.artworkUrl512->isEmpty() ? *app.artworkUrl512 : app.artworkUrl100);
    }
    return icons;
}

QCoro::Task<DemandEstimate> estimateTermDemand(QString term, qint64 resultCount, qint64 storefrontId,
                                               HintLookup hints, MeasurementLadder ladder)
{
    if (!hints)
        throw std::invalid_argument("estimateTermDemand needs a hint lookup");
    const QString text = term.trimmed().toLower();
    // Characters as a reader counts them: an emoji or a flag is one and a typed prefix never splits one.
    const int length = termCharacterCount(text);
    // 40 results give confidence 2 to an autocomplete figure and 1 to the competition proxy; 39
    // give 1 and 0.
    const bool many = resultCount >= manyResults;
    const int foundConfidence = many ? 2 : 1;
    const int proxyConfidence = many ? 1 : 0;

    if (length <= 1)
        co_return estimateOf(0, DemandSource::competitionProxy, proxyConfidence);

    // Shortest prefix first: a common term is settled by a single request.
    for (const int typed : ladder.probeLengths) {
        // Stopping here relies on ascending lengths: a 5-character term on the live ladder tries
        // 2, 3, 4 and 5, and a shorter length listed later would be missed.
        if (typed > length)
            break;
        const std::optional<QStringList> shown = co_await hints(termPrefix(text, typed), storefrontId);
        // A prefix without hints says nothing about the term, so the next length is tried; an
        // exception from the lookup ends the estimate.
        if (!shown)
            continue;
        if (const std::optional<int> demand = autocompleteDemand(text, *shown, typed))
            co_return estimateOf(*demand, DemandSource::autocomplete, foundConfidence);
    }

    // Live prefixes end at 8 characters, so a term of 8 has already been asked for in full and one
    // of 9 has not.
    if (length >= wholeTermProbeLength) {
        const std::optional<QStringList> shown = co_await hints(text, storefrontId);
        const bool listed = shown && std::any_of(shown->cbegin(), shown->cend(), [&text](const QString &hint) {
                                return hint.toLower() == text;
                            });
        if (listed)
            co_return estimateOf(wholeTermDemand, DemandSource::autocomplete, foundConfidence);
    }

    if (const std::optional<int> demand = co_await estimateDemand(text, storefrontId, ladder.laterWordProbes, hints))
        co_return estimateOf(*demand, DemandSource::autocomplete, foundConfidence);

    co_return estimateOf(competitionProxyDemand(resultCount), DemandSource::competitionProxy, proxyConfidence);
}

KeywordMetrics liveMetrics(const QString &term, qint64 appId, const QList<AppStoreApp> &results,
                           const std::optional<QStringList> &probeHints, const DemandEstimate &estimate,
                           const std::optional<AppleAdsKeywordSignal> &adsSignal, std::optional<int> applePopularity)
{
    // The size of the list stands in for the reported total, which this route does not receive.
    return withDemand(readResults(term, appId, results, results.size(), probeHints), estimate, adsSignal,
                      applePopularity);
}

QCoro::Task<KeywordMetrics> measureResults(QString term, qint64 appId, QList<AppStoreApp> results, qint64 total,
                                           qint64 storefrontId, HintLookup hints, MeasurementLadder ladder,
                                           std::optional<AppleAdsKeywordSignal> adsSignal,
                                           std::optional<int> applePopularity)
{
    // A hint request that fails ends the measurement: figures read from hints that never came would
    // pass for a measurement.
    const QString probe = hintProbePrefix(term);
    const std::optional<QStringList> probeHints = co_await hints(probe, storefrontId);
    ResultsReading reading = readResults(term, appId, results, total, probeHints);

    // A term that already stands out in autocomplete needs no demand probing.
    if (ladder.settledPopularity && reading.metrics.popularity >= *ladder.settledPopularity) {
        reading.metrics.demand = demandNotEstimated;
        reading.metrics.confidence = 0;
        reading.metrics.demandSource = DemandSource::competitionProxy;
        co_return reading.metrics;
    }

    auto estimating = estimateTermDemand(term, total, storefrontId, hints, ladder);
    const DemandEstimate estimate = co_await estimating;
    co_return withDemand(std::move(reading), estimate, adsSignal, applePopularity);
}

} // namespace Velmora::Services
