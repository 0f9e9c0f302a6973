#pragma once

#include "Research/ReviewMining.h"

#include "Model/AppStoreApp.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Velmora::Services {
class AppStoreClient;
}

namespace Velmora::Research {

// The review pulse of a sample of apps: their combined review velocity and their newest requests.
struct MarketPulse
{
    double reviewsPerDay = 0; // the sum over the sampled apps, to one decimal
    int appsSampled = 0;      // apps whose first review page held a review
    QList<FeatureRequest> requests; // at most 10, newest first, one per text without case

    bool operator==(const MarketPulse &) const = default;

    static constexpr int maxRequests = 10;

    // {"reviewsPerDay", "appsSampled", "requests"}, all required on reading. Throws
    // Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static MarketPulse fromJson(const QJsonObject &object);
};

// Page 1 of an app's most recent reviews in a storefront; empty when it cannot be read.
using ReviewPageReader = std::function<QCoro::Task<QList<AppReview>>(qint64 trackId, QString countryCode)>;

// Reads the client's review feed with the given priority and cancellation.
ReviewPageReader reviewPageReader(Services::AppStoreClient &client, Support::FetchContext context);

// Reads every app's first review page at once and folds them as they come: apps without reviews are
// left out, the others add their velocity and their requests. None for an empty list or when no app
// has a review, never a pulse of zero. Never throws (except on cancellation).
QCoro::Task<std::optional<MarketPulse>> marketPulse(QList<Model::AppStoreApp> apps, QString countryCode,
                                                    ReviewPageReader readReviews);

} // namespace Velmora::Research
