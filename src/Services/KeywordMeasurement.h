#pragma once

#include "Model/AppStoreApp.h"
#include "Model/Country.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandEstimate.h"
#include "Services/DemandProbe.h"
#include "Services/KeywordMetrics.h"
#include "Services/PooledRanking.h"
#include "Services/TrackedRanking.h"

#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace Velmora::Services {

class AppStoreClient;
class CacheClient;

// Measuring one search term for one app in one storefront: from search results the caller holds
// (the workspace store's measureKeyword), live from the App Store, or from the reading pooled in the
// shared market-data cache service. None of it holds state; pacing and request order belong to the
// clients, which must outlive the returned tasks. Main thread (the clients' thread).

// Numbers of typed characters tried, shortest first, when looking for a term among autocomplete hints:
// the live measurement tries every length, a measurement from held results a short ladder.
inline constexpr std::array<int, 6> demandProbeLengths{2, 3, 4, 5, 6, 8};
inline constexpr std::array<int, 3> heldResultsProbeLengths{2, 3, 5};
// Search results a live measurement reads.
inline constexpr int measuredResultLimit = 200;
// Leading results whose description and release notes a live measurement keeps: the difficulty reads
// the first `difficultySampleSize`, the workspace stores a page of at most this many. The long texts of
// the rest are never read, so they are not decoded.
inline constexpr int describedResultLimit = 40;
// Leading results whose icons a measurement keeps.
inline constexpr int measuredIconCount = 5;
// From this many results on, a demand reading counts as better founded.
inline constexpr int manyResults = 40;
// Without any probe hints the competition alone cannot show a term as more than moderately popular.
inline constexpr int noHintsPopularityCap = 69;
// A popularity at or below this is raised from a better demand reading.
inline constexpr int weakPopularity = 14;
// Demand given to a long term that autocomplete knows only when typed in full.
inline constexpr int wholeTermDemand = 16;
// Shortest term whose whole text is worth one more hint request.
inline constexpr int wholeTermProbeLength = 9;
// Demand of a measurement that stopped before estimating it.
inline constexpr int demandNotEstimated = -1;

// How a measurement looks for a term's demand once its popularity is read.
struct MeasurementLadder {
    // Typed-prefix lengths tried in turn.
    std::span<const int> probeLengths;
    // How many of the term's later words `estimateDemand` probes.
    int laterWordProbes = secondThenThirdWord;
    // A first popularity at or above this settles the term without a demand estimate.
    std::optional<int> settledPopularity;
};

// The live measurement of tracked keywords: every probe length, the second and third words.
inline constexpr MeasurementLadder liveLadder{demandProbeLengths, secondThenThirdWord, std::nullopt};
// A term measured from results the caller holds (research features): a shorter ladder, the second
// word only, and no demand probing for a term that already stands out in autocomplete.
inline constexpr MeasurementLadder heldResultsLadder{heldResultsProbeLengths, secondWordOnly, 15};

// 1-based place of the app among the results, 0 when absent. A test app (id below 1) is never among
// them, whatever a malformed reply may carry.
int resultPosition(const QList<Model::AppStoreApp> &results, qint64 appId);

// Icon addresses of the leading results: the 512 px artwork when a result has one, else the 100 px.
QStringList leadingIcons(const QList<Model::AppStoreApp> &results);

// The pooled figures of `term` for the app `appId`; none when the service is unavailable, has no entry,
// fails, or its reading is incomplete or lacks demand, difficulty or popularity. Never throws.
QCoro::Task<std::optional<KeywordMetrics>> loadPooledRanking(QString term, Model::Country country, qint64 appId,
                                                             CacheClient &cache);

// The metrics of a pooled reading (no requests): none unless it is complete (as many apps as its total,
// or 200 when the total is above 200) and holds demand, difficulty and popularity.
std::optional<KeywordMetrics> pooledMetrics(const PooledRanking &reading, qint64 appId);

// Measures `term` live: searches it (200 results), probes its autocomplete hints for popularity and
// demand (liveLadder), and mixes in the Apple Ads signal and Apple's own popularity when given.
// `country` is a storefront as Model::Country::lookup gives it: its code goes to the search, its id to
// the hints. Throws the client's iTunesError when the search or any hint request fails
// (Support::CancelledError when `context` is cancelled): only a real answer without hints counts as none.
// `search`, when given, runs the search instead of the client (the workspace store shares its searches).
using TermSearch = std::function<QCoro::Task<QList<Model::AppStoreApp>>(QString term, QString storefront,
                                                                        Support::FetchContext context)>;
QCoro::Task<TrackedRanking> measureTerm(QString term, Model::Country country, qint64 appId,
                                        std::optional<AppleAdsKeywordSignal> adsSignal,
                                        std::optional<int> applePopularity, Support::FetchContext context,
                                        AppStoreClient &appStore, TermSearch search = {});

// Measures `term` from search results already fetched: `total` is the number of apps the search
// reported. Asks `hints` for the probe prefix's hints (popularity), then climbs `ladder` for demand
// unless the popularity settles it, then mixes in the Apple Ads signal and Apple's popularity when
// given. Throws what a failed hint request throws.
QCoro::Task<KeywordMetrics> measureResults(QString term, qint64 appId, QList<Model::AppStoreApp> results, qint64 total,
                                           qint64 storefrontId, HintLookup hints, MeasurementLadder ladder,
                                           std::optional<AppleAdsKeywordSignal> adsSignal = std::nullopt,
                                           std::optional<int> applePopularity = std::nullopt);

// The demand estimate before Apple Ads figures are mixed in: from the shortest of the ladder's typed
// prefixes of the trimmed, lower-cased term whose hints hold it; else, for terms of 9 or more
// characters, from the hints of the whole term; else from the hints of its later words; else from the
// number of results. `resultCount` is the number of apps found. Throws std::invalid_argument without
// a lookup, and what a failed lookup throws.
QCoro::Task<DemandEstimate> estimateTermDemand(QString term, qint64 resultCount, qint64 storefrontId,
                                               HintLookup hints, MeasurementLadder ladder = liveLadder);

// Assembles the figures of a live measurement from what was fetched (no requests). `probeHints` are the
// hints of the term's probe prefix (none when the prefix is too short to ask); `estimate` comes from
// estimateTermDemand.
KeywordMetrics liveMetrics(const QString &term, qint64 appId, const QList<Model::AppStoreApp> &results,
                           const std::optional<QStringList> &probeHints, const DemandEstimate &estimate,
                           const std::optional<AppleAdsKeywordSignal> &adsSignal,
                           std::optional<int> applePopularity);

} // namespace Velmora::Services
