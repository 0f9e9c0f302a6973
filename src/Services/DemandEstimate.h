#pragma once

#include "Model/DemandSource.h"
#include "Services/AppleAdsKeywordSignal.h"

#include <optional>

namespace Velmora::Services {

// A demand reading before the metrics are assembled.
struct DemandEstimate {
    int demand = 0;
    Model::DemandSource source = Model::DemandSource::competitionProxy;
    int confidence = 0;
    int adsImpressions = 0;
    int adsTaps = 0;
    int adsInstalls = 0;
    std::optional<int> adsExposure; // set only once Apple Ads figures are blended in

    bool operator==(const DemandEstimate &) const = default;
};

// Mixes what Apple Ads observed into an estimate: unchanged without a signal
// or with no impressions; else demand = round(0.7·demand + 0.3·exposureScore)
// held to 0…100, source `appleAdsObserved`, confidence 2 and the signal's
// impressions, taps, installs and exposure.
DemandEstimate blendAdsPopularity(const DemandEstimate &estimate,
                                  const std::optional<AppleAdsKeywordSignal> &signal);

} // namespace Velmora::Services
