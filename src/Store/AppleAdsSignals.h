#pragma once

#include "Services/AppleAdsKeywordSignal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Velmora::Store {

// What the workspace store reads of the user's Apple Ads connection. Until that connection exists
// the defaults give empty tables, so keywords are measured without Apple Ads figures.
class AppleAdsSignals
{
public:
    virtual ~AppleAdsSignals() = default;

    // The storefront's keyword signals by lower-cased term; empty when Apple Ads is off or not
    // connected. Never throws.
    virtual QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> keywordSignals(QString countryCode,
                                                                                       bool force);
    // Apple's search popularity by lower-cased term; empty when unavailable. Never throws.
    virtual QCoro::Task<QHash<QString, int>> searchPopularity(QString countryCode);
    // Up to `limit` terms of the storefront's cached keyword signals, highest Apple Ads exposure
    // first, whatever the cache's age; no request is made. Empty when Apple Ads is off or not connected.
    virtual QStringList cachedKeywordSignals(const QString &countryCode, int limit) const;
};

} // namespace Velmora::Store
