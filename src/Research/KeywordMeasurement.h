#pragma once

#include "Model/AppStoreApp.h"
#include "Model/Country.h"
#include "Research/TrackedRanking.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandEstimate.h"
#include "Services/DemandProbe.h"
#include "Services/KeywordMetrics.h"
#include "Services/PooledRanking.h"

#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}

namespace Velmora::Research {

// Measuring one search term for one app in one storefront, either from the reading pooled in the shared
// market-data cache service or live from the App Store. Both hold no state; pacing and request order
// belong to the clients. The clients must outlive the returned tasks. Main thread (the clients' thread).

// Numbers of typed characters tried, shortest first, when looking for a term among autocomplete hints.
inline constexpr std::array<int, 6> demandProbeLengths{2, 3, 4, 5, 6, 8};
// Search results a live measurement reads.
inline constexpr int measuredResultLimit = 200;
// Leading results whose icons a live measurement keeps.
inline constexpr int measuredIconCount = 5;
// From this many results on, a live demand reading counts as better founded.
inline constexpr int manyResults = 40;

// The pooled figures of `term` for the app `appId`; none when the service is unavailable, has no entry,
// fails, or its reading is incomplete or lacks demand, difficulty or popularity. Never throws.
QCoro::Task<std::optional<Services::KeywordMetrics>> loadPooledRanking(QString term, Model::Country country,
                                                                        qint64 appId,
                                                                        Services::CacheClient &cache);

// The metrics of a pooled reading (no requests): none unless it is complete (as many apps as its total,
// or 200 when the total is above 200) and holds demand, difficulty and popularity.
std::optional<Services::KeywordMetrics> pooledMetrics(const Services::PooledRanking &reading, qint64 appId);

// Measures `term` live: searches it (200 results), probes its autocomplete hints for popularity and
// demand, and mixes in the Apple Ads signal and Apple's own popularity when given. `country` is a
// storefront as Model::Country::lookup gives it: its code goes to the search, its id to the hints.
// Throws the client's iTunesError when the search or any hint request fails (Support::CancelledError
// when `context` is cancelled): only a real answer without hints counts as none.
QCoro::Task<TrackedRanking> measureTerm(QString term, Model::Country country, qint64 appId,
                                        std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                                        std::optional<int> applePopularity, Support::FetchContext context,
                                        Services::AppStoreClient &appStore);

// The demand estimate of a live measurement before Apple Ads figures are mixed in: from the shortest
// typed prefix of the trimmed, lower-cased term whose hints hold it; else, for terms of 9 or more
// characters, from the hints of the whole term; else from the hints of its later words; else from the
// number of results. `resultCount` is the number of search results. Throws std::invalid_argument
// without a lookup, and what a failed lookup throws.
QCoro::Task<Services::DemandEstimate> estimateLiveDemand(QString term, qint64 resultCount, qint64 storefrontId,
                                                         Services::HintLookup hints);

// Assembles the figures of a live measurement from what was fetched (no requests). `probeHints` are the
// hints of the term's probe prefix (none when the prefix is too short to ask); `estimate` comes from
// estimateLiveDemand. A test app (id below 1) is never placed among the results.
Services::KeywordMetrics liveMetrics(const QString &term, qint64 appId, const QList<Model::AppStoreApp> &results,
                                     const std::optional<QStringList> &probeHints,
                                     const Services::DemandEstimate &estimate,
                                     const std::optional<Services::AppleAdsKeywordSignal> &adsSignal,
                                     std::optional<int> applePopularity);

} // namespace Velmora::Research
