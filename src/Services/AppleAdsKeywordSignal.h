#pragma once

#include <QHashFunctions>
#include <QJsonObject>

namespace Velmora::Services {

// What Apple Ads observed for one term in one storefront. Callers keep them in
// maps keyed by the lower-cased term.
struct AppleAdsKeywordSignal {
    int impressions = 0;
    int taps = 0;
    int installs = 0;
    int exposureScore = 0; // 0…100

    bool operator==(const AppleAdsKeywordSignal &) const = default;

    // {"impressions", "taps", "installs", "exposureScore"}.
    QJsonObject toJson() const;
    // Throws Support::JsonDecodeError naming the key when one of the four is
    // missing, not a whole number, negative, or (exposureScore) above 100.
    static AppleAdsKeywordSignal fromJson(const QJsonObject &object);
};

inline size_t qHash(const AppleAdsKeywordSignal &signal, size_t seed = 0) noexcept
{
    return qHashMulti(seed, signal.impressions, signal.taps, signal.installs, signal.exposureScore);
}

} // namespace Velmora::Services
