#pragma once

#include "Services/AppleAdsKeywordSignal.h"
#include "Services/TrackedRanking.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace Velmora::Store {

// The two ways one tracked keyword is measured, kept as function objects so tests can script them;
// left empty, the store uses the pooled reading and the live measurement of Services.
struct KeywordMeasurers
{
    // The pooled reading of (term, appId, storefront code), without search results; none when the
    // pool has nothing usable. Never throws.
    using Pooled = std::function<QCoro::Task<std::optional<Services::TrackedRanking>>(QString term, qint64 appId,
                                                                                     QString country)>;
    // The live measurement, its requests asked under `context`; throws when the search itself fails.
    using Live = std::function<QCoro::Task<Services::TrackedRanking>(
        QString term, qint64 appId, QString country, std::optional<Services::AppleAdsKeywordSignal> adsSignal,
        std::optional<int> applePopularity, Support::FetchContext context)>;

    Pooled pooled;
    Live live;
};

} // namespace Velmora::Store
