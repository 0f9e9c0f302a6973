#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace Velmora::Services {

// The market figures of one genre's top-grossing chart in one storefront.
struct CategorySummary
{
    int demand = 0;                          // 0…100, from the summed rating counts of the sample
    std::optional<double> audience;          // summed rating counts of the sample
    int difficulty = 0;                      // 0…100, from the median rating count
    std::optional<qint64> estDailyDownloads; // none when no sample app has a review velocity
    std::optional<double> estMonthlyRevenue; // in the storefront's price unit; none unless above 0
    double subscriptionShare = 0;            // 0…1
    int appsSampled = 0;                     // sample apps with a known review velocity
    std::optional<int> pricedApps;           // sample apps with a known purchase price
    QStringList topIcons;                    // artwork of the first (up to 5) chart entries
    int appCount = 0;                        // chart entries read, at most 100

    // Charts hold 100 entries; a summary of fewer may have been made from a chart cut short.
    static constexpr int completeAppCount = 100;
    static constexpr int maxIcons = 5;

    bool operator==(const CategorySummary &) const = default;

    bool isComplete() const { return appCount >= completeAppCount; }

    // The field names as keys; the optional ones only when present.
    QJsonObject toJson() const;
    // Requires demand, difficulty, subscriptionShare, appsSampled, topIcons and appCount; the others
    // may be absent or null. Throws Support::JsonDecodeError.
    static CategorySummary fromJson(const QJsonObject &object);
    // A summary pooled by other installations: none when it does not decode or a value is out of
    // range (figures 0…100, share 0…1, counts and amounts not negative, at most 5 https icons).
    static std::optional<CategorySummary> fromPooledJson(const QJsonObject &object);
};

} // namespace Velmora::Services
