#pragma once

#include "Research/InAppPurchases.h"
#include "Research/Monetization.h"

#include <QString>

#include <optional>

namespace Velmora::Services {
class DerivedCache;
}

namespace Velmora::Research {

// Typed entries of the derived cache's monetization sections. Readers give only fresh entries that
// decode (one that no longer decodes is dropped); writers date the entry now and schedule a save.
namespace MonetizationCache {

inline constexpr double iapMaxAge = 604800;
inline constexpr double iapMissMaxAge = 86400;
inline constexpr double reviewMaxAge = 604800;
inline constexpr double monetizationMaxAge = 604800;

// "iap|<cc>|<id>", "rev|<cc>|<id>" and "monetize|<term>|<cc>", the code as given.
QString iapKey(const QString &countryCode, qint64 trackId);
QString reviewKey(const QString &countryCode, qint64 trackId);
QString monetizationKey(const QString &term, const QString &countryCode);

std::optional<AppIAPInfo> iap(Services::DerivedCache &cache, const QString &key);
void storeIAP(Services::DerivedCache &cache, const QString &key, const AppIAPInfo &info);
// A page read for the key that gave no answer, recorded within the last day.
bool isRecentMiss(Services::DerivedCache &cache, const QString &key);
void storeMiss(Services::DerivedCache &cache, const QString &key);

std::optional<double> velocity(Services::DerivedCache &cache, const QString &key);
void storeVelocity(Services::DerivedCache &cache, const QString &key, double velocity);
std::optional<QList<FeatureRequest>> requests(Services::DerivedCache &cache, const QString &key);
void storeRequests(Services::DerivedCache &cache, const QString &key, const QList<FeatureRequest> &requests);

std::optional<MonetizationSummary> summary(Services::DerivedCache &cache, const QString &key);
void storeSummary(Services::DerivedCache &cache, const QString &key, const MonetizationSummary &summary);

} // namespace MonetizationCache

} // namespace Velmora::Research
