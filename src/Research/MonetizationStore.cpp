#include "Research/MonetizationStore.h"

#include "Research/MonetizationCache.h"
#include "Research/ReviewFeed.h"

#include "Model/Keyword.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/ConcurrencyGate.h"
#include "Services/iTunesError.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"
#include "Support/TaskGroup.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

#include <cmath>

Q_LOGGING_CATEGORY(lcMonetization, "velmora.research.monetization")

namespace Velmora::Research {

namespace {

const QString appFactsPath = QStringLiteral("/api/cache/apps");

AppIAPInfo fromPooled(const Services::PooledAppFacts::InAppPurchases &pooled)
{
    AppIAPInfo info{pooled.hasIAP, {}};
    for (const auto &item : pooled.items)
        info.items.append(IAPItem{item.name, item.price});
    return info;
}

QJsonObject factsBody(qint64 appId, const QString &countryCode, const QJsonObject &facts)
{
    return QJsonObject{
        {QStringLiteral("appId"), appId},
        {QStringLiteral("country"), countryCode.toLower()},
        {QStringLiteral("facts"), facts},
    };
}

// Sends facts to the service and drops whatever comes back; a failed post changes nothing here.
QCoro::Task<> postFacts(Services::CacheClient &cache, QJsonObject body)
{
    try {
        auto posting = cache.signedPost("POST", appFactsPath, std::move(body));
        co_await posting;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (const std::exception &error) {
        qCDebug(lcMonetization) << "facts not shared:" << error.what();
    }
}

// What probing one app's purchases gave: its purchases, none (an answer: no purchase section), or
// a page that could not be read, which is no answer at all.
struct Probe
{
    qint64 id = 0;
    std::optional<AppIAPInfo> info;
    bool failed = false;
};

QCoro::Task<Probe> probeWith(Services::AppStoreClient &appStore, Services::CacheClient &cache, Model::AppStoreApp app,
                             QString countryCode, Support::FetchContext context)
{
    const qint64 id = app.trackId;
    auto asking = cache.fetchAppFacts(id, countryCode);
    const std::optional<Services::PooledAppFacts> facts = co_await asking;
    // The facts may come after the store, and the App Store client with it, have gone.
    context.cancel.checkCancelled();
    if (facts && facts->iap)
        co_return Probe{id, fromPooled(*facts->iap)};
    if (facts && facts->iapProbed.value_or(false))
        co_return Probe{id, std::nullopt};
    std::optional<QString> html;
    try {
        auto fetching = appStore.requestProductPage(id, countryCode, context);
        html = co_await fetching;
    } catch (const Services::iTunesError &error) {
        qCInfo(lcMonetization) << "product page unavailable:" << error.description();
        co_return Probe{id, std::nullopt, true};
    }
    context.cancel.checkCancelled();
    // Only the app's own page tells whether it sells anything; anything else is no answer.
    if (!html || !isProductPageOf(*html, app))
        co_return Probe{id, std::nullopt};
    const std::optional<AppIAPInfo> info = readInAppPurchases(*html);
    const std::optional<QString> subtitle = Services::AppStoreClient::fetchSubtitle(*html);
    if (id >= 1) {
        QJsonObject shared;
        if (subtitle && !subtitle->isEmpty())
            shared.insert(QStringLiteral("subtitle"), *subtitle);
        if (info)
            shared.insert(QStringLiteral("iap"), info->toJson());
        else
            shared.insert(QStringLiteral("iapProbed"), true);
        auto posting = postFacts(cache, factsBody(id, countryCode, shared));
        co_await posting;
    }
    co_return Probe{id, info};
}

QCoro::Task<std::pair<qint64, std::optional<double>>> pooledVelocityWith(Services::CacheClient &cache,
                                                                        Model::AppStoreApp app, QString countryCode)
{
    auto asking = cache.fetchAppFacts(app.trackId, countryCode);
    const std::optional<Services::PooledAppFacts> facts = co_await asking;
    co_return std::pair{app.trackId, facts ? facts->velocity : std::nullopt};
}


// One app's mined reviews (none without a review), or that a review page could not be read.
struct ReviewRead
{
    std::optional<MinedReviews> mined;
    bool failed = false;
};

QCoro::Task<ReviewRead> readReviews(Services::AppStoreClient &client, Model::AppStoreApp app, QString countryCode,
                                    Support::FetchContext context)
{
    try {
        auto reading = readRecentReviews(client, std::move(app), std::move(countryCode), context);
        std::optional<MinedReviews> mined = co_await reading;
        co_return ReviewRead{std::move(mined), false};
    } catch (const Services::iTunesError &error) {
        qCInfo(lcMonetization) << "reviews unavailable:" << error.description();
        co_return ReviewRead{std::nullopt, true};
    }
}

QCoro::Task<> postVelocityWith(Services::CacheClient &cache, qint64 appId, QString countryCode, double velocity)
{
    if (appId < 1 || !std::isfinite(velocity) || velocity < 0)
        co_return;
    const QJsonObject facts{{QStringLiteral("velocity"), velocity}};
    auto posting = postFacts(cache, factsBody(appId, countryCode, facts));
    co_await posting;
}

} // namespace

MonetizationStore::MonetizationStore(Store::AppStore &store, Services::AppStoreClient &appStore,
                                     Services::CacheClient &cache, Services::ConcurrencyGate *gate, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_appStore(appStore),
      m_cache(cache),
      m_gate(gate ? *gate : Services::ConcurrencyGate::enrichmentGate())
{
    // The keyword table's money orders read the summaries held here.
    m_store.setMonetizationEstimates(
        [this](const QString &term, const QString &countryCode) -> std::optional<double> {
            const auto summary = monetization(term, countryCode);
            const auto downloads = summary ? summary->estimatedDailyDownloads() : std::nullopt;
            return downloads ? std::optional<double>(double(*downloads)) : std::nullopt;
        },
        [this](const QString &term, const QString &countryCode) -> std::optional<double> {
            const auto summary = monetization(term, countryCode);
            return summary ? summary->estimatedMonthlyRevenue() : std::nullopt;
        });
}

MonetizationStore::~MonetizationStore()
{
    m_store.setMonetizationEstimates({}, {});
    // Reads still on their way (or waiting for a slot) end now rather than outlive the store.
    m_cancel.cancel();
}

std::optional<MonetizationSummary> MonetizationStore::monetization(const QString &term, const QString &countryCode) const
{
    const QString key = MonetizationCache::monetizationKey(term, countryCode);
    if (const auto held = m_byKey.constFind(key); held != m_byKey.cend())
        return *held;
    return MonetizationCache::summary(m_store.derivedCache(), key);
}

bool MonetizationStore::isLoadingMonetization(const QString &term, const QString &countryCode) const
{
    return m_tasks.contains(MonetizationCache::monetizationKey(term, countryCode));
}

bool MonetizationStore::isMonetizationRunning(const QString &term, const QString &countryCode) const
{
    const QString key = MonetizationCache::monetizationKey(term, countryCode);
    return m_tasks.contains(key) && m_running.contains(key);
}

const QSet<QString> &MonetizationStore::visibleKeys() const
{
    // Made again only for another visible list: a table of thousands of keywords asks at every row
    // that comes into view, and only a few computations run at a time.
    const QList<Model::Keyword *> visible = m_store.visibleKeywords();
    if (!m_visibleKeys || m_visibleKeys->visible.constData() != visible.constData()
        || m_visibleKeys->visible.size() != visible.size()) {
        QSet<QString> keys;
        keys.reserve(visible.size());
        for (const Model::Keyword *keyword : visible)
            keys.insert(MonetizationCache::monetizationKey(keyword->text(), keyword->countryCode()));
        // The list is kept with them: while it lives no other list can be taken for it.
        m_visibleKeys = VisibleKeys{visible, std::move(keys)};
    }
    return m_visibleKeys->keys;
}

int MonetizationStore::monetizationLoadsInFlight() const
{
    if (m_tasks.isEmpty())
        return 0;
    const QSet<QString> &visible = visibleKeys();
    int count = 0;
    for (auto it = m_tasks.keyBegin(); it != m_tasks.keyEnd(); ++it)
        count += visible.contains(*it) ? 1 : 0;
    return count;
}

bool MonetizationStore::isVisibleMonetizationRunning() const
{
    if (m_running.isEmpty())
        return false;
    const QSet<QString> &visible = visibleKeys();
    return std::any_of(m_running.cbegin(), m_running.cend(),
                       [&](const QString &key) { return m_tasks.contains(key) && visible.contains(key); });
}

QCoro::Task<MonetizationSummary> MonetizationStore::loadMonetization(QString term, QString countryCode, bool force,
                                                                    Support::FetchPriority priority)
{
    const QString key = MonetizationCache::monetizationKey(term, countryCode);
    if (!force) {
        if (auto held = monetization(term, countryCode))
            co_return *held;
        if (const auto running = m_tasks.constFind(key); running != m_tasks.cend()) {
            auto joining = running->result();
            const Computed joined = co_await joining;
            co_return joined.summary;
        }
    }
    QPointer<MonetizationStore> self(this);
    m_running.remove(key);
    const Support::SharedTask<Computed> task(compute(term, countryCode, priority));
    m_tasks.insert(key, task);
    emit monetizationChanged(key);
    const auto finish = [&] {
        // A forced load that started meanwhile keeps its own entry.
        if (m_tasks.value(key) == task) {
            m_tasks.remove(key);
            m_running.remove(key);
        }
    };
    Computed computed;
    try {
        auto waiting = task.result();
        computed = co_await waiting;
    } catch (...) {
        // Nothing is announced while the store goes away.
        if (self && !m_cancel.isCancelled()) {
            finish();
            emit monetizationChanged(key);
        }
        throw;
    }
    const MonetizationSummary &summary = computed.summary;
    if (!self)
        co_return summary;
    finish();
    // An empty market or one read only in part is no figure to keep: the next load reads again.
    const bool keep = !summary.apps.isEmpty() && !computed.partial;
    if (keep) {
        m_byKey.insert(key, summary);
        MonetizationCache::storeSummary(m_store.derivedCache(), key, summary);
    }
    emit monetizationChanged(key);
    if (keep)
        m_store.noteMonetizationChanged();
    co_return summary;
}

QCoro::Task<MonetizationSummary> MonetizationStore::computeMonetization(QString term, QString countryCode,
                                                                       Support::FetchPriority priority)
{
    auto computing = compute(std::move(term), std::move(countryCode), priority);
    const Computed computed = co_await computing;
    co_return computed.summary;
}

QCoro::Task<MonetizationStore::Computed> MonetizationStore::compute(QString term, QString countryCode,
                                                                    Support::FetchPriority priority)
{
    // Everything below may outlive this object: it keeps the clients, and the workspace store only
    // while it exists. When this object goes, its requests end and nothing more is recorded.
    QPointer<Store::AppStore> store(&m_store);
    Services::AppStoreClient &appStore = m_appStore;
    Services::CacheClient &cacheClient = m_cache;
    // While the App Store cannot be reached an estimate in the background does not wait its turn to
    // ask it: its reads end at once, the estimate is short of its market, and its row shows the dash
    // and asks again later. A person's estimate still asks.
    const Support::FetchContext context{priority, m_cancel.token(), "MonetizationStore.compute",
                                        priority == Support::FetchPriority::background};
    const Support::CancelToken &cancel = context.cancel;
    auto acquiring = m_gate.acquire();
    Support::GateSlot slot = co_await acquiring;
    cancel.checkCancelled();
    // Its turn came: from here on the work is under way, and the spinners standing for it turn. A
    // computation that waited is announced; one that had its slot at once is announced by its load.
    const QString runningKey = MonetizationCache::monetizationKey(term, countryCode);
    m_running.insert(runningKey);
    if (m_tasks.contains(runningKey))
        emit monetizationChanged(runningKey);

    // Any read that fails leaves the summary short of the market: it is then returned, never kept.
    bool partial = false;
    Services::RankedPage page;
    if (store) {
        auto reading = store->searchPage(term, countryCode, context);
        const std::optional<Services::RankedPage> found = co_await reading;
        cancel.checkCancelled();
        partial = !found;
        page = found.value_or(Services::RankedPage{});
    }
    MonetizationInputs inputs;
    inputs.apps = page.apps.mid(0, maxApps);
    inputs.totalCompetitors = int(page.total);
    inputs.countryCode = countryCode;
    const auto cache = [&]() -> Services::DerivedCache * {
        return store ? &store->derivedCache() : nullptr;
    };

    // In-app purchases: fresh facts, else a recent miss, else a probe.
    MonetizationCache::PurchasesPass purchases = MonetizationCache::purchasesPass(cache(), countryCode, inputs.apps);
    inputs.iapById = std::move(purchases.known);
    {
        Support::TaskGroup<Probe> probes;
        for (const Model::AppStoreApp &app : std::as_const(purchases.toProbe))
            probes.add(probeWith(appStore, cacheClient, app, countryCode, context));
        while (true) {
            auto next = probes.next();
            auto probed = co_await next;
            cancel.checkCancelled();
            if (!probed)
                break;
            const auto &[id, info, failed] = *probed;
            // A page that could not be read is no miss: it is read again next time.
            if (failed) {
                partial = true;
                continue;
            }
            if (cache())
                MonetizationCache::recordProbe(*cache(), countryCode, id, info);
            if (info)
                inputs.iapById.insert(id, *info);
        }
    }

    // Reviews: a fresh velocity with fresh requests, else pooled and mined anew.
    MonetizationCache::ReviewsPass reviews = MonetizationCache::reviewsPass(cache(), countryCode, inputs.apps);
    inputs.reviewsPerDayById = std::move(reviews.reviewsPerDay);
    QList<FeatureRequest> requests = std::move(reviews.requests);
    {
        Support::TaskGroup<std::pair<qint64, std::optional<double>>> pools;
        for (const Model::AppStoreApp &app : std::as_const(reviews.toMine))
            pools.add(pooledVelocityWith(cacheClient, app, countryCode));
        QHash<qint64, double> pooled;
        while (true) {
            auto next = pools.next();
            auto result = co_await next;
            cancel.checkCancelled();
            if (!result)
                break;
            if (result->second)
                pooled.insert(result->first, *result->second);
        }
        for (auto it = pooled.cbegin(); it != pooled.cend(); ++it) {
            inputs.reviewsPerDayById.insert(it.key(), it.value());
            if (cache())
                MonetizationCache::storeVelocity(*cache(), MonetizationCache::reviewKey(countryCode, it.key()), it.value());
        }
    }
    {
        Support::TaskGroup<ReviewRead> mining;
        for (const Model::AppStoreApp &app : std::as_const(reviews.toMine))
            mining.add(readReviews(appStore, app, countryCode, context));
        while (true) {
            auto next = mining.next();
            auto result = co_await next;
            cancel.checkCancelled();
            if (!result)
                break;
            if (result->failed)
                partial = true;
            if (!result->mined)
                continue;
            const MinedReviews &mined = *result->mined;
            // Runs on its own; nobody waits for the service's answer.
            auto posting = postVelocityWith(cacheClient, mined.appId, countryCode, mined.velocity);
            if (cache())
                MonetizationCache::recordMined(*cache(), countryCode, mined);
            inputs.reviewsPerDayById.insert(mined.appId, mined.velocity);
            requests += mined.requests;
        }
    }

    inputs.requests = topRequests(requests, maxRequests);
    MonetizationSummary summary = AppMonetization::build(inputs);
    slot.release();
    co_return Computed{std::move(summary), partial};
}

QCoro::Task<std::pair<qint64, std::optional<AppIAPInfo>>> MonetizationStore::probeIAP(Model::AppStoreApp app,
                                                                                     QString countryCode)
{
    auto probing = probeWith(m_appStore, m_cache, std::move(app), std::move(countryCode),
                             {Support::FetchPriority::user, m_cancel.token()});
    const Probe probe = co_await probing;
    co_return std::pair{probe.id, probe.info};
}

QCoro::Task<std::pair<qint64, std::optional<double>>> MonetizationStore::pooledVelocity(Model::AppStoreApp app,
                                                                                       QString countryCode)
{
    return pooledVelocityWith(m_cache, std::move(app), std::move(countryCode));
}

QCoro::Task<std::optional<MinedReviews>> MonetizationStore::mineReviews(Model::AppStoreApp app, QString countryCode)
{
    return mineRecentReviews(m_appStore, std::move(app), std::move(countryCode),
                             {Support::FetchPriority::user, m_cancel.token()});
}

QCoro::Task<> MonetizationStore::postVelocity(qint64 appId, QString countryCode, double velocity)
{
    return postVelocityWith(m_cache, appId, std::move(countryCode), velocity);
}

} // namespace Velmora::Research
