#pragma once

#include "Research/InAppPurchases.h"
#include "Research/Monetization.h"
#include "Research/ReviewMining.h"

#include "Model/AppStoreApp.h"

#include <QHash>
#include <QList>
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

// What the cache already knows of the apps' in-app purchases in a storefront: fresh facts by app id
// (these win over a recorded miss), and the apps with neither fresh facts nor a miss of the last
// day, which must be probed. Without a cache every app is to be probed.
struct PurchasesPass
{
    QHash<qint64, AppIAPInfo> known;
    QList<Model::AppStoreApp> toProbe;
};
PurchasesPass purchasesPass(Services::DerivedCache *cache, const QString &countryCode,
                            const QList<Model::AppStoreApp> &apps);
// Keeps one probe's answer: the purchases for 7 days, or no answer as a miss for a day.
void recordProbe(Services::DerivedCache &cache, const QString &countryCode, qint64 trackId,
                 const std::optional<AppIAPInfo> &info);

// What the cache already knows of the apps' reviews: the apps with both a fresh velocity and fresh
// requests, and the others, whose reviews must be mined.
struct ReviewsPass
{
    QHash<qint64, double> reviewsPerDay;
    QList<FeatureRequest> requests;
    QList<Model::AppStoreApp> toMine;
};
ReviewsPass reviewsPass(Services::DerivedCache *cache, const QString &countryCode, const QList<Model::AppStoreApp> &apps);
// Keeps what mining an app's reviews found (its velocity and its requests) for 7 days.
void recordMined(Services::DerivedCache &cache, const QString &countryCode, const MinedReviews &mined);

std::optional<MonetizationSummary> summary(Services::DerivedCache &cache, const QString &key);
void storeSummary(Services::DerivedCache &cache, const QString &key, const MonetizationSummary &summary);

} // namespace MonetizationCache

} // namespace Velmora::Research
