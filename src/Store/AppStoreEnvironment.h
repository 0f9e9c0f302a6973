#pragma once

#include "Model/Analytics.h"
#include "Services/DemandProbe.h"
#include "Store/KeywordMeasurers.h"

#include <QString>
#include <functional>
#include <memory>

namespace Velmora::Support {
class Clock;
}
namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}

namespace Velmora::Store {

class AppleAdsSignals;

// What the workspace store uses besides its model context and settings. Every member left empty
// takes the application's default: the system clock, "derived-cache.json" in the data folder,
// the shared App Store and cache clients and their hints, the pooled and live measurements and the usage-event sender.
struct AppStoreEnvironment
{
    std::shared_ptr<Support::Clock> clock;
    QString derivedCachePath;
    Services::AppStoreClient *appStoreClient = nullptr;
    Services::CacheClient *cacheClient = nullptr;
    KeywordMeasurers measurement;
    // Autocomplete hints for the store's own measurement; default: the App Store client's memoised request,
    // at the priority the measurement is asked with.
    Services::HintLookup hints;
    std::function<void(const QString &event, const Model::AnalyticsProperties &properties)> capture;
    // Estimated daily downloads and monthly revenue of a term's market in a storefront, for the
    // "Est. Downloads" and "Est. MRR" orders; none while no estimate is held.
    std::function<std::optional<double>(const QString &term, const QString &countryCode)> estimatedDownloads;
    std::function<std::optional<double>(const QString &term, const QString &countryCode)> estimatedRevenue;
};

} // namespace Velmora::Store
