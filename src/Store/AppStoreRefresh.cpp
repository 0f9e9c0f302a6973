#include "Store/AppStore.h"

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/KeywordMeasurement.h"
#include "Store/AppleAdsSignals.h"
#include "Support/Clock.h"
#include "Support/TaskGroup.h"

#include <QLoggingCategory>
#include <algorithm>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

// Ranked page of a search: the total, the leading apps and the ids of every result (so positions
// beyond the leading apps can still be read from it).
// Every search decodes the long texts of as many results as a stored page keeps (searchLimit's
// requests ask for that many), so a measured keyword's page holds them all; the measurement itself
// reads fewer.
static_assert(Services::describedResultLimit <= AppStore::rankedPageApps);

Services::RankedPage AppStore::pageOf(const QList<Model::AppStoreApp> &results)
{
    Services::RankedPage page;
    page.total = results.size();
    page.apps = results.mid(0, rankedPageApps);
    page.rankedIDs.reserve(results.size());
    for (const Model::AppStoreApp &app : results)
        page.rankedIDs.append(app.trackId);
    return page;
}

QList<std::pair<qint64, int>> AppStore::ranksOf(const QList<Model::AppStoreApp> &results)
{
    QList<std::pair<qint64, int>> ranks;
    ranks.reserve(results.size());
    for (qsizetype i = 0; i < results.size(); ++i)
        ranks.append({results[i].trackId, int(i + 1)});
    return ranks;
}

void AppStore::beginRefresh(const QList<Model::PersistentId> &ids)
{
    const qsizetype before = m_refreshingKeywordIDs.size();
    const int batchBefore = m_refreshBatchSize;
    for (Model::PersistentId id : ids)
        m_refreshingKeywordIDs.insert(id);
    m_refreshBatchSize = std::max(m_refreshBatchSize, int(m_refreshingKeywordIDs.size()));
    if (m_refreshingKeywordIDs.size() != before || m_refreshBatchSize != batchBefore)
        emit refreshingChanged();
}

void AppStore::endRefresh(const QList<Model::PersistentId> &ids)
{
    const qsizetype before = m_refreshingKeywordIDs.size();
    const int batchBefore = m_refreshBatchSize;
    for (Model::PersistentId id : ids)
        m_refreshingKeywordIDs.remove(id);
    if (m_refreshingKeywordIDs.isEmpty() && m_refreshBatchSize != 0)
        m_refreshBatchSize = 0;
    if (m_refreshingKeywordIDs.size() != before || m_refreshBatchSize != batchBefore)
        emit refreshingChanged();
}

std::optional<double> AppStore::refreshProgress() const
{
    if (m_refreshBatchSize < 1)
        return std::nullopt;
    const double done = double(m_refreshBatchSize - m_refreshingKeywordIDs.size()) / double(m_refreshBatchSize);
    return std::clamp(done, 0.0, 1.0);
}

void AppStore::setRefreshingApp(bool value)
{
    if (m_isRefreshingApp == value)
        return;
    m_isRefreshingApp = value;
    emit refreshingChanged();
}

QCoro::Task<> AppStore::loadAppleAdsSignals(QList<Model::Keyword *> keywords, Support::FetchContext context)
{
    QPointer<AppStore> self(this);
    // Each keyword is measured for its own app and in its own storefront, whichever app is selected.
    QList<RefreshItem> items;
    QStringList codes;
    for (Model::Keyword *keyword : std::as_const(keywords)) {
        if (!keyword || keyword->isDeleted() || !keyword->app() || keyword->app()->isDeleted())
            continue;
        items.append(RefreshItem{keyword->persistentId(), keyword->text(), keyword->app()->trackId(),
                                 keyword->countryCode()});
        if (!codes.contains(keyword->countryCode()))
            codes.append(keyword->countryCode());
    }
    if (items.isEmpty())
        co_return;
    QList<Model::PersistentId> ids;
    for (const RefreshItem &item : std::as_const(items))
        ids.append(item.id);
    beginRefresh(ids);
    // Research that depends on these phrases (their related-search demand) starts over with them.
    for (const QString &code : std::as_const(codes)) {
        QStringList terms;
        for (const RefreshItem &item : std::as_const(items)) {
            if (item.countryCode == code && !terms.contains(item.text))
                terms.append(item.text);
        }
        emit refreshStarted(terms, code);
    }
    if (!self)
        co_return;

    std::shared_ptr<AppleAdsSignals> asa = m_asa;
    QHash<QString, AppleAdsTables> tables;
    for (const QString &code : std::as_const(codes)) {
        AppleAdsTables storefront;
        try {
            storefront.keywordSignals = co_await asa->keywordSignals(code, false);
            storefront.searchPopularity = co_await asa->searchPopularity(code);
        } catch (const std::exception &error) {
            // Without Apple Ads figures the keywords are still measured.
            qCWarning(lcStore) << "Apple Ads figures unavailable:" << error.what();
            storefront = {};
        }
        tables.insert(code, storefront);
    }
    if (!self)
        co_return;
    co_await measureKeywordBatch(items, tables, context);
    if (!self)
        co_return;
    finishRefreshItems(items);
}

QCoro::Task<AppStore::BatchResult> AppStore::measureItem(KeywordMeasurers measurement, RefreshItem item,
                                                         AppleAdsTables tables, Support::FetchContext context)
{
    BatchResult result{item, std::nullopt, std::nullopt};
    const QString term = item.text.toLower();
    const auto signal = tables.keywordSignals.constFind(term);
    const auto popularity = tables.searchPopularity.constFind(term);
    const bool hasAppleAdsData = signal != tables.keywordSignals.constEnd()
                                 || popularity != tables.searchPopularity.constEnd();
    try {
        if (!hasAppleAdsData && measurement.pooled) {
            result.ranking = co_await measurement.pooled(item.text, item.appId, item.countryCode);
            if (result.ranking)
                co_return result;
        }
        if (measurement.live) {
            std::optional<Services::AppleAdsKeywordSignal> adsSignal;
            std::optional<int> applePopularity;
            if (signal != tables.keywordSignals.constEnd())
                adsSignal = *signal;
            if (popularity != tables.searchPopularity.constEnd())
                applePopularity = *popularity;
            result.ranking = co_await measurement.live(item.text, item.appId, item.countryCode, adsSignal,
                                                       applePopularity, context);
        }
    } catch (const std::exception &error) {
        // A failed search or hint request leaves the keyword as it was; the batch goes on.
        qCInfo(lcStore) << "A keyword could not be measured:" << error.what();
        result.ranking.reset();
        result.failure = measurementFailureOf(error);
    } catch (...) {
        result.ranking.reset();
        result.failure = MeasurementFailure::other;
    }
    co_return result;
}

QCoro::Task<> AppStore::measureKeywordBatch(QList<RefreshItem> items, QHash<QString, AppleAdsTables> tablesByCountry,
                                            Support::FetchContext context)
{
    QPointer<AppStore> self(this);
    const int batch = ++m_lastRefreshBatch;
    const bool byUser = context.priority == Support::FetchPriority::user;
    // Each keyword is measured and saved by one batch: a person's refresh takes over the keywords an
    // automatic one has not saved yet (those it is measuring are measured again at user priority,
    // sharing the requests already asked), and a keyword another batch already has at user priority,
    // or any a background batch finds taken, is left to that batch.
    QList<RefreshItem> mine;
    for (const RefreshItem &item : std::as_const(items)) {
        const auto claimed = m_refreshClaims.constFind(item.id);
        if (claimed != m_refreshClaims.cend() && (claimed->byUser || !byUser))
            continue;
        claimRefresh(item, batch, byUser);
        mine.append(item);
    }
    const auto isMine = [this, batch](const RefreshItem &item) {
        const auto claimed = m_refreshClaims.constFind(item.id);
        return claimed != m_refreshClaims.cend() && claimed->batch == batch;
    };
    // A person's refresh asks its searches and hints one after another: background requests wait
    // until it ends rather than take the slots between them.
    Services::AppStoreClient::UserHolds holds;
    if (byUser && m_environment.appStoreClient)
        holds = m_environment.appStoreClient->holdForUser();

    // Every measured page goes into the derived cache; the file is written once, after the batch.
    const Services::DerivedCache::SaveHold cacheSaves = m_derivedCache->holdSaves();
    // Each keyword's save commits as it comes, so a kill keeps every keyword saved before it; the
    // disk takes them together after the batch (and every 30 s of a long one).
    const Model::ModelContext::SyncHold commitSyncs = m_modelContext.holdSyncs();
    Support::TaskGroup<BatchResult> group;
    qsizetype next = 0;
    // Starts the next keyword still there and still this batch's; one deleted before its turn is
    // done without a request, one taken over is the other batch's to finish.
    const auto startNext = [&] {
        while (next < mine.size()) {
            const RefreshItem &item = mine[next++];
            if (!isMine(item))
                continue;
            auto *keyword = m_modelContext.object<Model::Keyword>(item.id);
            if (keyword && !keyword->isDeleted() && keyword->app() && !keyword->app()->isDeleted()) {
                const AppleAdsTables tables = tablesByCountry.value(item.countryCode);
                group.add(measureItem(m_environment.measurement, item, tables, context));
                return;
            }
            releaseRefresh(item.id);
            endRefresh({item.id});
        }
    };
    // Two at first, so the first keyword's hints are not queued behind those of the ones after it;
    // one more with every keyword done until the window is full.
    int window = std::min(2, refreshWindow);
    while (group.size() < window && next < mine.size())
        startNext();

    while (auto result = co_await group.next()) {
        if (!self)
            co_return;
        const RefreshItem &item = result->item;
        if (isMine(item)) {
            if (result->ranking) {
                const Services::TrackedRanking &ranking = *result->ranking;
                if (!ranking.results.isEmpty())
                    cacheAndContribute(item, ranking);
                // The keyword (or its app) may have been deleted while it was measured: then nothing is
                // written and no history point is left without its keyword.
                auto *keyword = m_modelContext.object<Model::Keyword>(item.id);
                if (keyword && !keyword->isDeleted() && keyword->app() && !keyword->app()->isDeleted()) {
                    // Ten fields and a history point: the keyword's row redraws once, after the save.
                    Model::ModelContext::ChangeBatch batch(m_modelContext);
                    recordMeasurement(ranking.metrics, *keyword);
                    save();
                }
            } else if (result->failure) {
                markMeasurementFailed(item.id, *result->failure);
            }
            releaseRefresh(item.id);
            endRefresh({item.id});
        }
        window = std::min(window + 1, refreshWindow);
        while (group.size() < window && next < mine.size())
            startNext();
    }
}

void AppStore::claimRefresh(const RefreshItem &item, int batch, bool byUser)
{
    const QString key = item.text + QLatin1Char('|') + item.countryCode;
    const auto claimed = m_refreshClaims.constFind(item.id);
    if (claimed == m_refreshClaims.cend())
        ++m_claimedSearchKeys[key];
    m_refreshClaims.insert(item.id, RefreshClaim{batch, byUser, key});
}

void AppStore::releaseRefresh(Model::PersistentId id)
{
    const auto claimed = m_refreshClaims.constFind(id);
    if (claimed == m_refreshClaims.cend())
        return;
    const QString key = claimed->searchKey;
    m_refreshClaims.erase(claimed);
    if (--m_claimedSearchKeys[key] <= 0) {
        m_claimedSearchKeys.remove(key);
        m_measuredPages.remove(key);
    }
}

void AppStore::cacheAndContribute(const RefreshItem &item, const Services::TrackedRanking &ranking)
{
    const QString key = item.text + QLatin1Char('|') + item.countryCode;
    // Kept as text: the page is written once, for the file, and read back only if a search asks for it.
    m_derivedCache->setEntryText(Services::DerivedCache::Section::ranked, key,
                                 Services::encodeRankedPageText(pageOf(ranking.results)));
    m_derivedCache->scheduleSave();

    const Services::CacheClient::Ranks positions = ranksOf(ranking.results);
    const Services::KeywordMetrics &metrics = ranking.metrics;
    // Figures that come from the user's own Apple Ads impressions stay private.
    const bool ownAdsData = metrics.demandSource == Model::DemandSource::appleAdsObserved;
    std::optional<int> demand;
    std::optional<int> confidence;
    if (!ownAdsData) {
        if (metrics.demand >= 0)
            demand = metrics.demand;
        confidence = metrics.confidence;
    }
    // Runs on its own; its outcome does not matter to the workspace.
    auto contribution = m_environment.cacheClient->contributeRanking(item.text, item.countryCode, int(ranking.results.size()), positions,
                                                 demand, metrics.difficulty, metrics.popularity, confidence,
                                                 metrics.topIcons, ranking.results);
}

void AppStore::recordMeasurement(const Services::KeywordMetrics &metrics, Model::Keyword &keyword)
{
    const QDateTime now = m_environment.clock->now();
    const QString source = Model::demandSourceRawValue(metrics.demandSource);
    keyword.setCurrentPosition(metrics.position);
    keyword.setCurrentPopularity(metrics.popularity);
    keyword.setCurrentDemand(metrics.demand);
    keyword.setCurrentConfidence(metrics.confidence);
    keyword.setCurrentDemandSource(source);
    keyword.setCurrentAdsImpressions(metrics.adsImpressions);
    keyword.setCurrentDifficulty(metrics.difficulty);
    keyword.setRankedAppsTotal(metrics.rankedAppsTotal);
    keyword.setRankedAppIcons(metrics.topIcons);
    keyword.setLastUpdated(now);
    clearMeasurementFailed(keyword.persistentId());

    Model::RankSnapshot::Data point;
    point.date = now;
    point.position = metrics.position;
    point.popularity = metrics.popularity;
    point.demand = metrics.demand;
    point.relevance = -1;
    point.confidence = metrics.confidence;
    point.demandSource = source;
    point.difficulty = metrics.difficulty;
    point.rankedAppsTotal = metrics.rankedAppsTotal;
    keyword.addSnapshot(point);
}

QCoro::Task<> AppStore::refreshApp()
{
    if (!m_selectedApp)
        co_return;
    QPointer<AppStore> self(this);
    Model::TrackedApp *app = m_selectedApp.data();
    setRefreshingApp(true);
    const QString code = country(*app).code;
    QList<Model::Keyword *> keywords;
    const QList<Model::Keyword *> all = app->keywords();
    for (Model::Keyword *keyword : all) {
        if (keyword->countryCode() == code)
            keywords.append(keyword);
    }
    // Measured in the table's order, so the rows the user looks at fill first.
    keywords = sortedKeywords(keywords, m_keywordSort, m_environment.estimatedDownloads, m_environment.estimatedRevenue);
    co_await loadAppleAdsSignals(keywords, Support::FetchContext::forUser("AppStore.refreshApp"));
    if (!self)
        co_return;
    setRefreshingApp(false);
}

QCoro::Task<> AppStore::refreshStaleKeywords(Model::TrackedApp *app)
{
    if (!app || app->isDeleted() || !m_settings.autoRefreshEnabled())
        co_return;
    const double threshold = double(m_settings.autoRefreshHours()) * 3600.0;
    const QDateTime now = m_environment.clock->now();
    // The app's own storefront: the pass runs for apps that are not selected too.
    const QString code = country(*app).code;
    QList<Model::Keyword *> due;
    const QList<Model::Keyword *> all = app->keywords();
    for (Model::Keyword *keyword : all) {
        if (keyword->countryCode() != code)
            continue;
        // A keyword whose last measurement failed is due whatever its figures' age.
        const auto updated = keyword->lastUpdated();
        if (!updated || double(updated->msecsTo(now)) / 1000.0 >= threshold || isMeasurementFailed(*keyword))
            due.append(keyword);
    }
    if (!due.isEmpty())
        co_await loadAppleAdsSignals(due, Support::FetchContext::forBackground("AppStore.autoRefresh"));
}

void AppStore::finishRefreshItems(const QList<RefreshItem> &items)
{
    // A keyword still claimed is another batch's, which ends its refresh.
    QList<Model::PersistentId> ids;
    ids.reserve(items.size());
    for (const RefreshItem &item : items) {
        if (!m_refreshClaims.contains(item.id))
            ids.append(item.id);
    }
    endRefresh(ids);
}

} // namespace Velmora::Store
