/*
 * Converts a keyword signal to and from its JSON object. Reading passes each field through
 * requireCount, which adds a range check to Support::requireInt; writing checks nothing.
 */
#include "Services/AppleAdsKeywordSignal.h"

#include "Support/Json.h"

#include <limits>

namespace Velmora::Services {

namespace {

// A `highest` of the largest int means no upper limit, since no int can exceed it, and only
// changes the message: taps of -1 give "must not be negative", an exposureScore of 101 gives "must
// be between 0 and 100".
int requireCount(const QJsonObject &object, const QString &key, int highest)
{
    const int value = Support::requireInt(object, key);
    if (value < 0 || value > highest)
        throw Support::JsonDecodeError(key, highest == std::numeric_limits<int>::max()
                                                ? QStringLiteral("must not be negative")
                                                : QStringLiteral("must be between 0 and %1").arg(highest));
    return value;
}

} // namespace

QJsonObject AppleAdsKeywordSignal::toJson() const
{
    return QJsonObject{
        {QStringLiteral("impressions"), impressions},
        {QStringLiteral("taps"), taps},
        {QStringLiteral("installs"), installs},
        {QStringLiteral("exposureScore"), exposureScore},
    };
}

AppleAdsKeywordSignal AppleAdsKeywordSignal::fromJson(const QJsonObject &object)
{
    constexpr int anyCount = std::numeric_limits<int>::max();
    AppleAdsKeywordSignal signal;
    signal.impressions = requireCount(object, QStringLiteral("impressions"), anyCount);
    signal.taps = requireCount(object, QStringLiteral("taps"), anyCount);
    signal.installs = requireCount(object, QStringLiteral("installs"), anyCount);
    signal.exposureScore = requireCount(object, QStringLiteral("exposureScore"), 100);
    return signal;
}

} // namespace Velmora::Services
