#include "Store/AppStore.h"

#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/KeywordMeasurement.h"
#include "Services/RequestLog.h"

#include <QLoggingCategory>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

QCoro::Task<Services::RankedPage> AppStore::rankedApps(QString term, std::optional<QString> countryCode,
                                                       Support::FetchContext context)
{
    auto searching = searchPage(std::move(term), std::move(countryCode), std::move(context));
    const std::optional<Services::RankedPage> page = co_await searching;
    co_return page.value_or(Services::RankedPage{});
}

QCoro::Task<std::optional<Services::RankedPage>> AppStore::searchPage(QString term, std::optional<QString> countryCode,
                                                                      Support::FetchContext context)
{
    const QString code = countryCode.value_or(m_selectedCountry.code);
    if (!Model::Country::isWellFormedCode(code)) {
        qCWarning(lcStore) << "Refused a search in a storefront code that is not two letters";
        co_return std::nullopt;
    }
    const QString key = term + QLatin1Char('|') + code;
    if (auto cached = m_derivedCache->freshDecoded<Services::RankedPage>(
            Services::DerivedCache::Section::ranked, key, rankedPageMaxAge,
            [](const QJsonValue &value) { return Services::decodeRankedPage(value.toObject()); })) {
        if (Services::RequestLog::isEnabled())
            Services::RequestLog::record(m_environment.clock->now(), QStringLiteral("search"), context,
                                         Services::RequestLog::Outcome::cache,
                                         QStringLiteral("term=") + QString::fromLatin1(QUrl::toPercentEncoding(term))
                                             + QStringLiteral("&country=") + code);
        co_return *cached;
    }

    QPointer<AppStore> self(this);
    Services::CacheClient *cacheClient = m_environment.cacheClient;
    const bool joining = m_searchesInFlight.contains(key) && !m_searchesInFlight.value(key).results.isFinished();
    QList<Model::AppStoreApp> results;
    try {
        auto searching = sharedSearch(key, term, code, context);
        results = co_await searching;
    } catch (const std::exception &error) {
        // A failed search is no evidence of an empty market: answer none, remember nothing.
        qCInfo(lcStore) << "Search failed:" << error.what();
        co_return std::nullopt;
    }
    const Services::RankedPage page = pageOf(results);
    // The asker that started the search keeps and publishes it.
    if (joining)
        co_return page;
    if (self && !results.isEmpty()) {
        m_derivedCache->setEntryText(Services::DerivedCache::Section::ranked, key, Services::encodeRankedPageText(page));
        m_derivedCache->scheduleSave();
    }
    // Published on its own; nothing waits for it.
    auto publication =
        cacheClient->contributeSearchRanking(term, code, results, ranksOf(results), Services::leadingIcons(results));
    co_return page;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStore::sharedSearch(QString key, QString term, QString code,
                                                               Support::FetchContext context)
{
    if (const auto found = m_searchesInFlight.constFind(key);
        found != m_searchesInFlight.cend() && !found->results.isFinished()) {
        const SearchInFlight shared = *found;
        if (Services::RequestLog::isEnabled())
            Services::RequestLog::record(m_environment.clock->now(), QStringLiteral("search"), context,
                                         Services::RequestLog::Outcome::joined,
                                         QStringLiteral("term=") + QString::fromLatin1(QUrl::toPercentEncoding(term))
                                             + QStringLiteral("&country=") + code);
        bool askAgain = false;
        try {
            co_return co_await shared.results.result();
        } catch (const Support::CancelledError &) {
            // The first asker's cancellation is not this caller's: it asks for itself.
            if (!shared.cancel.isCancelled() || context.cancel.isCancelled())
                throw;
            askAgain = true;
        }
        if (askAgain)
            co_return co_await sharedSearch(std::move(key), std::move(term), std::move(code), std::move(context));
    }
    QPointer<AppStore> self(this);
    const SearchInFlight started{
        Support::SharedTask<QList<Model::AppStoreApp>>(
            m_environment.appStoreClient->searchApps(term, code, searchLimit, context)),
        context.cancel};
    m_searchesInFlight.insert(key, started);
    const auto forget = [&] {
        if (!self)
            return;
        if (const auto found = m_searchesInFlight.constFind(key);
            found != m_searchesInFlight.cend() && found->results == started.results)
            m_searchesInFlight.erase(found);
    };
    try {
        QList<Model::AppStoreApp> results = co_await started.results.result();
        forget();
        co_return results;
    } catch (...) {
        forget();
        throw;
    }
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureKeyword(qint64 appId, QString term, qint64 total,
                                                               QList<Model::AppStoreApp> results,
                                                               std::optional<QString> countryCode,
                                                               Support::FetchContext context)
{
    const QString code = countryCode.value_or(m_selectedCountry.code);
    const qint64 storefrontId = Model::Country::lookup(code).storefrontId;
    auto measuring = Services::measureResults(term, appId, results, total, storefrontId, hintLookup(std::move(context)),
                                              Services::heldResultsLadder);
    co_return co_await measuring;
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureFromPage(qint64 trackId, QString term, Services::RankedPage page,
                                                                std::optional<QString> countryCode,
                                                                Support::FetchContext context)
{
    co_return co_await measureKeyword(trackId, std::move(term), page.total, std::move(page.apps), std::move(countryCode),
                                      std::move(context));
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureTerm(QString phrase, QList<Model::AppStoreApp> results,
                                                            qint64 trackId, std::optional<QString> countryCode,
                                                            Support::FetchContext context)
{
    const qint64 total = results.size();
    co_return co_await measureKeyword(trackId, std::move(phrase), total, std::move(results), std::move(countryCode),
                                      std::move(context));
}

} // namespace Velmora::Store
