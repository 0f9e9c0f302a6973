/*
 * Collects evidence about rival apps: in-app purchases, mined reviews and rating growth. The
 * purchase and review passes start from what the cache knows, fetch the rest as a group of tasks
 * and record each usable answer as it comes in. The growth pass looks apps up in chunks, records
 * their rating counts and derives a momentum from the stored samples. After each wait the passes
 * check whether the store still exists and whether the caller's stop flag is set, and end early if
 * so.
 */
#include "Research/SpaceStore.h"

#include "Research/MonetizationCache.h"
#include "Research/ReviewFeed.h"

#include "Services/AppStoreClient.h"
#include "Services/DerivedCache.h"
#include "Services/iTunesError.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Support/TaskGroup.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// The in-app purchases on the rival's product page, none when it lists none; `failed` when the page
// could not be read, which is no answer to keep.
struct Probe
{
    qint64 id = 0;
    std::optional<AppIAPInfo> info;
    bool failed = false;
};

QCoro::Task<Probe> readPurchases(Services::AppStoreClient &client, qint64 id, QString countryCode,
                                 Support::FetchContext context)
{
    std::optional<QString> page;
    try {
        auto fetching = client.requestProductPage(id, countryCode, context);
        page = co_await fetching;
    } catch (const Services::iTunesError &) {
        // Only App Store errors become a failed probe; other exceptions, cancellation among them,
        // leave the coroutine.
        co_return Probe{id, std::nullopt, true};
    }
    // No page and no error is taken as an answer: the probe is not marked failed, so the caller
    // records that no purchases were found.
    if (!page)
        co_return Probe{id, std::nullopt};
    co_return Probe{id, readInAppPurchases(*page)};
}

// Country "us" and track 42 give "rate|us|42", so each storefront keeps its own sample of an app.
QString sampleKey(const QString &countryCode, qint64 trackId)
{
    return QStringLiteral("rate|") + countryCode + QLatin1Char('|') + QString::number(trackId);
}

// A null flag means the caller never asks to stop.
bool isSet(const std::shared_ptr<bool> &flag)
{
    return flag && *flag;
}

} // namespace

QCoro::Task<QHash<qint64, AppIAPInfo>> SpaceStore::probeRivalPurchases(QList<Model::AppStoreApp> rivals,
                                                                       QString countryCode,
                                                                       Support::FetchPriority priority,
                                                                       std::shared_ptr<bool> stop)
{
    QPointer<SpaceStore> self(this);
    Services::DerivedCache &cache = m_store.derivedCache();
    MonetizationCache::PurchasesPass pass = MonetizationCache::purchasesPass(&cache, countryCode, rivals);
    const Support::FetchContext context{priority, m_cancel.token(), "SpaceStore.probeRivalPurchases"};
    // The result starts with the cached purchases, so an early stop still returns these and the
    // answers received so far.
    QHash<qint64, AppIAPInfo> purchases = std::move(pass.known);
    Support::TaskGroup<Probe> probes;
    // All probes join the group before the first is awaited, so one slow page need not hold up the
    // start of the others.
    for (const Model::AppStoreApp &rival : std::as_const(pass.toProbe))
        probes.add(readPurchases(m_appStore, rival.trackId, countryCode, context));
    while (true) {
        auto next = probes.next();
        const std::optional<Probe> answer = co_await next;
        // An empty answer means the group is used up. The store is checked before the cache is
        // touched again, and an answer that arrives after a stop is dropped unrecorded.
        if (!answer || !self || isSet(stop))
            break;
        const auto &[id, info, failed] = *answer;
        // A failed read is not recorded, so it cannot pass for a rival without purchases.
        if (failed)
            continue;
        // Recorded even when `info` is empty, since a page that lists no purchases is a finding
        // worth keeping; only real purchases enter the result.
        MonetizationCache::recordProbe(cache, countryCode, id, info);
        if (info)
            purchases.insert(id, *info);
    }
    co_return purchases;
}

QCoro::Task<SpaceStore::RivalReviews> SpaceStore::mineRivalReviews(QList<Model::AppStoreApp> rivals, QString countryCode,
                                                                   Support::FetchPriority priority,
                                                                   std::shared_ptr<bool> stop)
{
    QPointer<SpaceStore> self(this);
    Services::DerivedCache &cache = m_store.derivedCache();
    MonetizationCache::ReviewsPass pass = MonetizationCache::reviewsPass(&cache, countryCode, rivals);
    RivalReviews result;
    result.reviewsPerDay = std::move(pass.reviewsPerDay);
    result.requests = std::move(pass.requests);
    const Support::FetchContext context{priority, m_cancel.token(), "SpaceStore.mineRivalReviews"};
    Support::TaskGroup<std::optional<MinedRival>> mining;
    for (const Model::AppStoreApp &rival : std::as_const(pass.toMine))
        mining.add(mineRecentReviews(m_appStore, rival, countryCode, context));
    while (true) {
        auto next = mining.next();
        // Two layers of optional: the outer is empty when the group is used up, the inner when a
        // rival gave no reviews.
        const std::optional<std::optional<MinedRival>> answer = co_await next;
        if (!answer || !self || isSet(stop))
            break;
        // mineRecentReviews() gives the same empty result for no reviews and for an unreadable
        // page, so nothing is recorded for either.
        if (!*answer)
            continue;
        const MinedRival &mined = **answer;
        MonetizationCache::recordMined(cache, countryCode, mined);
        result.reviewsPerDay.insert(mined.appId, mined.velocity);
        result.requests += mined.requests;
    }
    co_return result;
}

// Runs the full growth pass and hands on only the momentum; the samples are recorded all the same.
QCoro::Task<QHash<qint64, AppMomentum>> SpaceStore::readRivalGrowth(QList<Model::AppStoreApp> rivals, QString countryCode,
                                                                    Support::FetchPriority priority,
                                                                    std::shared_ptr<bool> stop)
{
    auto reading = readGrowth(std::move(rivals), std::move(countryCode), priority, std::move(stop));
    const Growth growth = co_await reading;
    co_return growth.momentum;
}

QCoro::Task<SpaceStore::Growth> SpaceStore::readGrowth(QList<Model::AppStoreApp> apps, QString countryCode,
                                                       Support::FetchPriority priority, std::shared_ptr<bool> stop)
{
    QPointer<SpaceStore> self(this);
    Services::AppStoreClient &client = m_appStore;
    const Support::FetchContext context{priority, m_cancel.token(), "SpaceStore.readGrowth"};
    Growth growth;
    QHash<qint64, Model::AppStoreApp> fresh;
    // The chunks are looked up one after another; the last one may be shorter, as mid() stops at
    // the end of the list.
    for (qsizetype start = 0; start < apps.size(); start += lookupChunk) {
        QList<qint64> ids;
        for (const Model::AppStoreApp &app : apps.mid(start, lookupChunk))
            ids.append(app.trackId);
        try {
            auto looking = client.lookupApps(ids, countryCode, context);
            const QList<Model::AppStoreApp> records = co_await looking;
            for (const Model::AppStoreApp &record : records)
                fresh.insert(record.trackId, record);
        } catch (const Support::CancelledError &) {
            // Rethrown ahead of the general handler, which would otherwise swallow the
            // cancellation and go on with the next chunk.
            throw;
        } catch (const std::exception &) {
            // The apps of this chunk are measured with the records the sweep found.
        }
        // Nothing has been put into `growth` yet, so stopping here returns it empty and records no
        // samples.
        if (!self || isSet(stop))
            co_return growth;
    }
    // From here on nothing suspends, so the last check of the store holds to the end.
    Services::DerivedCache &cache = m_store.derivedCache();
    const QDateTime now = m_store.clock()->now();
    for (const Model::AppStoreApp &app : std::as_const(apps)) {
        const auto found = fresh.constFind(app.trackId);
        // An app the look-up did not return keeps the record passed in; `looked` names the apps
        // whose record is fresh.
        const Model::AppStoreApp &record = found != fresh.cend() ? *found : app;
        if (found != fresh.cend())
            growth.looked.insert(app.trackId);
        growth.records.insert(app.trackId, record);
        const QString key = sampleKey(countryCode, app.trackId);
        // The count is recorded before the sample is read back, so the current reading can already
        // take part in the measurement.
        cache.recordRatingSample(key, record.userRatingCount);
        // The qualified name is needed: the variable declared here hides the function of the same
        // name within its own initializer.
        if (const auto momentum = Research::momentum(cache.ratingSample(key), record, now))
            growth.momentum.insert(app.trackId, *momentum);
    }
    co_return growth;
}

} // namespace Velmora::Research
