#pragma once

#include "Model/AppStoreApp.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/KeywordMetrics.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Velmora::Store {

// A measured ranking of one term: the figures and the search results they came from (empty for a
// reading taken from the shared pool).
struct StoreRanking
{
    Services::KeywordMetrics metrics;
    QList<Model::AppStoreApp> results;
    bool operator==(const StoreRanking &) const = default;
};

// The two ways one tracked keyword is measured, kept as function objects so the store can run
// without the research code and tests can script them.
struct KeywordMeasurement
{
    // The pooled reading of (term, appId, storefront code); none when the pool has nothing usable.
    // Never throws.
    using Pooled = std::function<QCoro::Task<std::optional<StoreRanking>>(QString term, qint64 appId,
                                                                         QString country)>;
    // The live measurement; throws when the search itself fails.
    using Live = std::function<QCoro::Task<StoreRanking>(QString term, qint64 appId, QString country,
                                                         std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                                                         std::optional<int> applePopularity)>;

    Pooled pooled;
    Live live;
};

} // namespace Velmora::Store
