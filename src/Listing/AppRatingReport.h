#pragma once

#include "Listing/ARResult.h"
#include "Listing/ListingCheck.h"

#include "Research/RatingMomentum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Listing {

// The listing report of one app in one storefront: its score, the checks of its product page and
// the figures they were made from. Kept for a week in the derived cache.
struct AppRatingReport
{
    // Version of the scoring model; cached reports of any other version are never used.
    static constexpr int currentModelVersion = 2;

    qint64 appId = 0;
    QString appName;
    QString genre;
    QString country;
    ARResult result;
    std::optional<int> modelVersion;
    QList<ListingCheck> checks;
    std::optional<Research::AppMomentum> momentum;
    std::optional<double> categoryMeanRatings;
    std::optional<qint64> bestChartRank;
    qint64 chartDepth = 100;
    // Share of charted category peers with fewer ratings, 0…100.
    std::optional<int> percentile;
    QDateTime builtAt;

    bool operator==(const AppRatingReport &) const = default;

    // The checks with that verdict (assessed: any but unknown), in their order.
    QList<ListingCheck> assessedChecks() const;
    QList<ListingCheck> passingChecks() const;
    QList<ListingCheck> warningChecks() const;
    QList<ListingCheck> failingChecks() const;
    QList<ListingCheck> unknownChecks() const;
    // The page's own grade from the checks; none when no check is assessed.
    std::optional<int> listingScore() const;

    // Keys in field order, absent optionals left out, the build date as the derived cache writes
    // dates. Decoding requires every field that is not optional; throws Support::JsonDecodeError.
    QJsonObject toJson() const;
    static AppRatingReport fromJson(const QJsonObject &object);
};

} // namespace Velmora::Listing
