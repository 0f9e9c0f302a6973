#pragma once

#include "Research/MarketPulse.h"
#include "Research/MarketSummary.h"

#include "Model/AppStoreApp.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// What a market read asks of the App Store.
struct MarketReadSources
{
    using Search = std::function<QCoro::Task<std::optional<QList<Model::AppStoreApp>>>(QString term,
                                                                                       QString countryCode, int limit)>;
    // The term's search results in the storefront; none when the search failed.
    Search search;
    // Autocomplete hints; a failed lookup counts as none.
    Services::HintLookup hints;
    // The first review page of an app, for the pulse.
    ReviewPageReader reviews;
};

// The App Store client's search, memoised hints and review feed, with the given priority; none of
// them asks the client once the workspace store has gone.
MarketReadSources marketReadSources(Store::AppStore &store, Services::AppStoreClient &client,
                                    Support::FetchContext context);
// A market read's search through the workspace store (see Store::AppStore::searchResults) under
// `context`; `anew` for a read the person forced.
MarketReadSources::Search marketSearch(Store::AppStore &store, Support::FetchContext context, bool anew);

inline constexpr int maxMarketTerms = 10;
inline constexpr int marketSearchLimit = 200;
inline constexpr int marketAppsPerTerm = 10;
inline constexpr int maxPulseApps = 6;

struct MeasuredMarketTerm
{
    MarketTerm term;
    QList<Model::AppStoreApp> leadingApps; // the first 10 results
};

// One term's demand (autocomplete, else the search count, blended with its Apple Ads signal),
// popularity and difficulty; none when its search failed or found no app.
QCoro::Task<std::optional<MeasuredMarketTerm>> measureMarketTerm(
    MarketReadSources sources, QString term, QString countryCode, qint64 storefrontId,
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals);

// Up to six apps, those seen most often first (more ratings first among equals).
QList<Model::AppStoreApp> pulseApps(const QList<Model::AppStoreApp> &apps);

// Sizes a category's search market: the genre's own name and then the given terms (trimmed,
// lower-cased, once each, the first 10) measured at once, averaged, and the review pulse of the apps
// that rank most often for them. None when no term could be measured. Never throws (except on
// cancellation).
QCoro::Task<std::optional<MarketSummary>> readMarket(MarketReadSources sources, QString genre, QStringList terms,
                                                     QString countryCode,
                                                     QHash<QString, Services::AppleAdsKeywordSignal> adsSignals);

} // namespace Velmora::Research
