/*
 * Blends observed Apple Ads figures into a copy of a demand estimate, leaving the caller's own
 * unchanged.
 */
#include "Services/DemandEstimate.h"

#include "Services/MetricRounding.h"

#include <algorithm>

namespace Velmora::Services {

DemandEstimate blendAdsPopularity(const DemandEstimate &estimate,
                                  const std::optional<AppleAdsKeywordSignal> &signal)
{
    if (!signal || signal->impressions <= 0)
        return estimate;
    DemandEstimate blended = estimate;
    // Demand 40 with exposure 80 gives 28 + 24 = 52. The clamp holds the result in range even if
    // an input lies outside it.
    const double mixed = 0.7 * estimate.demand + 0.3 * signal->exposureScore;
    blended.demand = std::clamp(roundHalfAwayFromZero(mixed), 0, 100);
    blended.source = Model::DemandSource::appleAdsObserved;
    blended.confidence = 2;
    blended.adsImpressions = signal->impressions;
    blended.adsTaps = signal->taps;
    blended.adsInstalls = signal->installs;
    blended.adsExposure = signal->exposureScore;
    return blended;
}

} // namespace Velmora::Services
