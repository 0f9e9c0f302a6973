/*
 * Turns purchase facts, review findings and finished summaries into JSON entries of the derived
 * cache and back, and sorts apps into those the cache can answer for and those still to fetch.
 * MonetizationStore asks purchasesPass and reviewsPass first, fetches what they leave over, and
 * hands the answers to recordProbe and recordMined, which write under the same keys the passes
 * read. The functions hold no state of their own: everything lives in the cache passed in.
 */
#include "Research/MonetizationCache.h"

#include "Research/JsonList.h"

#include "Services/DerivedCache.h"
#include "Support/Json.h"

namespace Velmora::Research::MonetizationCache {

namespace {

using Section = Services::DerivedCache::Section;

// The writers below all go through here, so that none sets an entry without also scheduling its
// save.
void store(Services::DerivedCache &cache, Section section, const QString &key, const QJsonValue &value)
{
    cache.setEntry(section, key, value);
    cache.scheduleSave();
}

} // namespace

QString iapKey(const QString &countryCode, qint64 trackId)
{
    return QStringLiteral("iap|") + countryCode + QLatin1Char('|') + QString::number(trackId);
}

// Velocity and requests share this key, such as "rev|us|42", and are kept apart only by their
// section.
QString reviewKey(const QString &countryCode, qint64 trackId)
{
    return QStringLiteral("rev|") + countryCode + QLatin1Char('|') + QString::number(trackId);
}

QString monetizationKey(const QString &term, const QString &countryCode)
{
    return QStringLiteral("monetize|") + term + QLatin1Char('|') + countryCode;
}

std::optional<AppIAPInfo> iap(Services::DerivedCache &cache, const QString &key)
{
    return cache.freshDecoded<AppIAPInfo>(Section::iap, key, iapMaxAge, decodeRecord<AppIAPInfo>);
}

void storeIAP(Services::DerivedCache &cache, const QString &key, const AppIAPInfo &info)
{
    store(cache, Section::iap, key, info.toJson());
}

bool isRecentMiss(Services::DerivedCache &cache, const QString &key)
{
    const auto value = cache.freshValue(Section::iapMiss, key, iapMissMaxAge);
    // Anything but a stored true counts as no miss, so the app is probed again.
    return value && value->isBool() && value->toBool();
}

void storeMiss(Services::DerivedCache &cache, const QString &key)
{
    store(cache, Section::iapMiss, key, true);
}

std::optional<double> velocity(Services::DerivedCache &cache, const QString &key)
{
    return cache.freshDecoded<double>(Section::reviewVelocity, key, reviewMaxAge, [](const QJsonValue &value) {
        if (!value.isDouble())
            throw Support::JsonDecodeError(QString(), QStringLiteral("expected a number"));
        return value.toDouble();
    });
}

void storeVelocity(Services::DerivedCache &cache, const QString &key, double velocity)
{
    store(cache, Section::reviewVelocity, key, velocity);
}

std::optional<QList<FeatureRequest>> requests(Services::DerivedCache &cache, const QString &key)
{
    return cache.freshDecoded<QList<FeatureRequest>>(Section::appRequests, key, reviewMaxAge, [](const QJsonValue &value) {
        // toArray() gives an empty list for any other type, which would read as an app without
        // requests.
        if (!value.isArray())
            throw Support::JsonDecodeError(QString(), QStringLiteral("expected a list"));
        return decodeFeatureRequests(value.toArray());
    });
}

void storeRequests(Services::DerivedCache &cache, const QString &key, const QList<FeatureRequest> &requests)
{
    store(cache, Section::appRequests, key, encodeList(requests));
}

PurchasesPass purchasesPass(Services::DerivedCache *cache, const QString &countryCode,
                            const QList<Model::AppStoreApp> &apps)
{
    PurchasesPass pass;
    for (const Model::AppStoreApp &app : apps) {
        const QString key = iapKey(countryCode, app.trackId);
        if (cache) {
            if (auto known = iap(*cache, key)) {
                pass.known.insert(app.trackId, *known);
                continue;
            }
            // An app with a recent miss lands in neither list: there are no facts to give and
            // nothing to ask yet.
            if (isRecentMiss(*cache, key))
                continue;
        }
        pass.toProbe.append(app);
    }
    return pass;
}

// Call this only for a page that was read: a failed read passed as no info would keep the app from
// being probed for a day.
void recordProbe(Services::DerivedCache &cache, const QString &countryCode, qint64 trackId,
                 const std::optional<AppIAPInfo> &info)
{
    const QString key = iapKey(countryCode, trackId);
    if (info)
        storeIAP(cache, key, *info);
    else
        storeMiss(cache, key);
}

ReviewsPass reviewsPass(Services::DerivedCache *cache, const QString &countryCode, const QList<Model::AppStoreApp> &apps)
{
    ReviewsPass pass;
    for (const Model::AppStoreApp &app : apps) {
        if (cache) {
            const QString key = reviewKey(countryCode, app.trackId);
            const auto pace = velocity(*cache, key);
            const auto asked = requests(*cache, key);
            // Velocity can be stored alone, from pooled facts, so it does not prove that the
            // reviews were mined. An empty request list still counts as an answer.
            if (pace && asked) {
                pass.reviewsPerDay.insert(app.trackId, *pace);
                pass.requests += *asked;
                continue;
            }
        }
        pass.toMine.append(app);
    }
    return pass;
}

void recordMined(Services::DerivedCache &cache, const QString &countryCode, const MinedReviews &mined)
{
    const QString key = reviewKey(countryCode, mined.appId);
    // Both entries are written together because reviewsPass accepts an app only with both. This
    // velocity replaces a pooled one stored earlier under the key.
    storeVelocity(cache, key, mined.velocity);
    storeRequests(cache, key, mined.requests);
}

std::optional<MonetizationSummary> summary(Services::DerivedCache &cache, const QString &key)
{
    return cache.freshDecoded<MonetizationSummary>(Section::monetize, key, monetizationMaxAge,
                                                   decodeRecord<MonetizationSummary>);
}

// Stores whatever it is given; loadMonetization holds back empty and partial summaries before
// calling it.
void storeSummary(Services::DerivedCache &cache, const QString &key, const MonetizationSummary &summary)
{
    store(cache, Section::monetize, key, summary.toJson());
}

} // namespace Velmora::Research::MonetizationCache
