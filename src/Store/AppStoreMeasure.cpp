#include "Store/AppStore.h"

#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/KeywordMeasurement.h"
#include "Services/RequestLog.h"
#include "Services/iTunesError.h"

#include <QLoggingCategory>

#include <algorithm>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// A search that never reached the client, as the request log writes it.
void logSearch(const Support::Clock &clock, const Support::FetchContext &context, Services::RequestLog::Outcome outcome,
               const QString &term, const QString &code)
{
    if (Services::RequestLog::isEnabled())
        Services::RequestLog::record(clock.now(), QStringLiteral("search"), context, outcome,
                                     QStringLiteral("term=") + QString::fromLatin1(QUrl::toPercentEncoding(term))
                                         + QStringLiteral("&country=") + code);
}

} // namespace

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
    if (auto kept = keptPage(key, term, code, 0, context))
        co_return kept;
    try {
        auto searching = searchAndKeep(key, term, code, context);
        co_return pageOf(co_await searching);
    } catch (const std::exception &error) {
        // A failed search is no evidence of an empty market: answer none, remember nothing.
        qCInfo(lcStore) << "Search failed:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStore::searchResults(QString term, QString countryCode, int limit,
                                                               Support::FetchContext context, bool anew)
{
    if (!Model::Country::isWellFormedCode(countryCode))
        throw Services::iTunesError::badURL();
    const QString key = term + QLatin1Char('|') + countryCode;
    if (!anew) {
        if (auto kept = keptPage(key, term, countryCode, limit, context))
            co_return kept->apps.mid(0, limit);
    }
    auto searching = searchAndKeep(key, term, countryCode, context);
    QList<Model::AppStoreApp> results = co_await searching;
    if (results.size() > limit)
        results.resize(std::max(limit, 0));
    co_return results;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStore::measuredSearch(QString term, QString countryCode,
                                                                Support::FetchContext context)
{
    if (!Model::Country::isWellFormedCode(countryCode))
        throw Services::iTunesError::badURL();
    QString key = term + QLatin1Char('|') + countryCode;
    co_return co_await sharedSearch(std::move(key), std::move(term), std::move(countryCode), std::move(context));
}

std::optional<Services::RankedPage> AppStore::keptPage(const QString &key, const QString &term, const QString &code,
                                                       int limit, const Support::FetchContext &context) const
{
    std::optional<Services::RankedPage> cached = m_derivedCache->freshDecoded<Services::RankedPage>(
        Services::DerivedCache::Section::ranked, key, rankedPageMaxAge,
        [](const QJsonValue &value) { return Services::decodeRankedPage(value.toObject()); });
    // A page holds the leading results only: an asker wanting more than it has searches anew,
    // unless the page has every result there is.
    if (!cached || (cached->apps.size() < limit && cached->apps.size() < cached->total))
        return std::nullopt;
    logSearch(*m_environment.clock, context, Services::RequestLog::Outcome::cache, term, code);
    return cached;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStore::searchAndKeep(QString key, QString term, QString code,
                                                               Support::FetchContext context)
{
    QPointer<AppStore> self(this);
    Services::CacheClient *cacheClient = m_environment.cacheClient;
    const bool joining = searchToJoin(key, context) != nullptr;
    auto searching = sharedSearch(key, term, code, context);
    QList<Model::AppStoreApp> results = co_await searching;
    // The asker that started the search keeps and publishes it.
    if (joining)
        co_return results;
    if (self && !results.isEmpty()) {
        m_derivedCache->setEntryText(Services::DerivedCache::Section::ranked, key,
                                     Services::encodeRankedPageText(pageOf(results)));
        m_derivedCache->scheduleSave();
    }
    // Published on its own; nothing waits for it.
    auto publication =
        cacheClient->contributeSearchRanking(term, code, results, ranksOf(results), Services::leadingIcons(results));
    co_return results;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStore::sharedSearch(QString key, QString term, QString code,
                                                               Support::FetchContext context)
{
    if (const SearchInFlight *found = searchToJoin(key, context)) {
        const SearchInFlight shared = *found;
        logSearch(*m_environment.clock, context, Services::RequestLog::Outcome::joined, term, code);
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
            m_environment.appStoreClient->searchApps(term, code, searchLimit, context, rankedPageApps)),
        context.cancel, context.priority};
    // A person's search replaces a background one on its way as the one later askers share.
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

const AppStore::SearchInFlight *AppStore::searchToJoin(const QString &key, const Support::FetchContext &context) const
{
    const auto found = m_searchesInFlight.constFind(key);
    if (found == m_searchesInFlight.cend() || found->results.isFinished())
        return nullptr;
    if (context.priority == Support::FetchPriority::user && found->priority == Support::FetchPriority::background)
        return nullptr;
    return &*found;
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
