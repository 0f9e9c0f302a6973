/*
 * Pins how an Apple Ads signal changes a demand estimate. Without impressions the estimate comes
 * back untouched; with them demand becomes 0.7 of the old demand plus 0.3 of the exposure, and
 * source, confidence and ads figures are replaced.
 */
#include "Services/DemandEstimate.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Velmora::Services {

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// `DemandEstimate`. A missing exposure prints as -1.
void PrintTo(const DemandEstimate &estimate, std::ostream *out)
{
    *out << "{demand " << estimate.demand << ", source "
         << Model::demandSourceRawValue(estimate.source).toStdString() << ", confidence "
         << estimate.confidence << ", ads " << estimate.adsImpressions << '/' << estimate.adsTaps << '/'
         << estimate.adsInstalls << ", exposure " << (estimate.adsExposure ? *estimate.adsExposure : -1) << '}';
}

} // namespace Velmora::Services

using namespace Velmora::Services;
using Velmora::Model::DemandSource;

namespace {

// The ads fields keep their defaults, so a blend that touches them shows up in the comparison.
DemandEstimate autocompleteEstimate(int demand)
{
    DemandEstimate estimate;
    estimate.demand = demand;
    estimate.source = DemandSource::autocomplete;
    estimate.confidence = 1;
    return estimate;
}

} // namespace

TEST(DemandEstimate, BlendLeavesTheEstimateAloneWithoutImpressions)
{
    const DemandEstimate estimate = autocompleteEstimate(40);
    // Zero or negative impressions count as no signal, even with an exposure of 80 or with taps.
    const std::optional<AppleAdsKeywordSignal> quietSignals[] = {
        std::nullopt,
        AppleAdsKeywordSignal{0, 0, 0, 80},
        AppleAdsKeywordSignal{-3, 4, 1, 80},
    };
    for (const auto &signal : quietSignals)
        EXPECT_EQ(blendAdsPopularity(estimate, signal), estimate);
}

TEST(DemandEstimate, BlendMixesExposureIntoDemandAndTakesTheAdsFigures)
{
    struct Case { int demand; int exposure; int expected; };
    // An exposure of 0 still counts once there are impressions: it pulls 16 down to 11. For 250
    // the sum would be 175 + 30 = 205, which is cut to 100.
    const Case cases[] = {
        {40, 80, 52},   // 28 + 24
        {23, 48, 31},   // exactly 30.5, halves away from zero
        {0, 0, 0},
        {100, 100, 100},
        {250, 100, 100}, // held within 0…100
        {16, 0, 11},     // 11.2
    };
    for (const Case &c : cases) {
        const AppleAdsKeywordSignal signal{500, 20, 5, c.exposure};
        const DemandEstimate blended = blendAdsPopularity(autocompleteEstimate(c.demand), signal);
        DemandEstimate expected;
        expected.demand = c.expected;
        expected.source = DemandSource::appleAdsObserved;
        expected.confidence = 2;
        expected.adsImpressions = 500;
        expected.adsTaps = 20;
        expected.adsInstalls = 5;
        expected.adsExposure = c.exposure;
        EXPECT_EQ(blended, expected) << "demand " << c.demand << " exposure " << c.exposure
                                     << " gave " << blended.demand;
    }
}
