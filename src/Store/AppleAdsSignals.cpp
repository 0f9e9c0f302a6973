/*
 * Answers at once with empty results, whatever the arguments, so a store given no Apple Ads
 * connection can run the same code paths.
 */
#include "Store/AppleAdsSignals.h"

namespace Velmora::Store {

QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> AppleAdsSignals::keywordSignals(QString, bool)
{
    co_return QHash<QString, Services::AppleAdsKeywordSignal>{};
}

QCoro::Task<QHash<QString, int>> AppleAdsSignals::searchPopularity(QString)
{
    co_return QHash<QString, int>{};
}

QStringList AppleAdsSignals::cachedKeywordSignals(const QString &, int) const
{
    return {};
}

} // namespace Velmora::Store
