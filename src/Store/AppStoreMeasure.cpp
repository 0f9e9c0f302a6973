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
    // A keyword a person's refresh took over from an automatic one may have been searched by it
    // already: that answer serves until the keyword is saved.
    if (const auto held = m_measuredPages.constFind(key); held != m_measuredPages.cend()) {
        logSearch(*m_environment.clock, context, Services::RequestLog::Outcome::joined, term, countryCode);
        co_return *held;
    }
    QPointer<AppStore> self(this);
    auto searching = sharedSearch(key, std::move(term), std::move(countryCode), std::move(context));
    SearchAnswer answer = co_await searching;
    if (self && m_claimedSearchKeys.contains(key))
        m_measuredPages.insert(key, answer.results);
    co_return std::move(answer.results);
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
    auto searching = sharedSearch(key, term, code, context);
    SearchAnswer answer = co_await searching;
    // The asker whose request answered keeps and publishes the page (also one that shared a search
    // whose first asker went away, and so asked for itself).
    if (!answer.askedHere)
        co_return answer.results;
    if (self && !answer.results.isEmpty()) {
        m_derivedCache->setEntryText(Services::DerivedCache::Section::ranked, key,
                                     Services::encodeRankedPageText(pageOf(answer.results)));
        m_derivedCache->scheduleSave();
    }
    // Published on its own; nothing waits for it.
    auto publication = cacheClient->contributeSearchRanking(term, code, answer.results, ranksOf(answer.results),
                                                            Services::leadingIcons(answer.results));
    co_return answer.results;
}

QCoro::Task<AppStore::SearchAnswer> AppStore::sharedSearch(QString key, QString term, QString code,
                                                          Support::FetchContext context)
{
    if (const auto found = m_searchesInFlight.find(key);
        found != m_searchesInFlight.end() && !found->results.isFinished()) {
        // A person sharing a search that waits at background priority lifts it to theirs, so the
        // one request serves both and nobody asks it twice.
        SearchInFlight shared = *found;
        Services::RateLimiter &pacer = m_environment.appStoreClient->searchPacer();
        if (!shared.lift && (shared.lift = pacer.liftFor(context, {shared.priority, shared.cancel}))) {
            // Lifting may let the search go at once, and what runs then may change the table.
            if (const auto again = m_searchesInFlight.find(key);
                again != m_searchesInFlight.end() && again->results == shared.results)
                again->lift = shared.lift;
        }
        logSearch(*m_environment.clock, context, Services::RequestLog::Outcome::joined, term, code);
        bool askAgain = false;
        try {
            QList<Model::AppStoreApp> results = co_await shared.results.result();
            co_return SearchAnswer{std::move(results), false};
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
    // The search has a cancellation of its own that follows its first asker, so that lifting it
    // lifts nothing else that asker waits for.
    const Support::SharedWorkContext own(context);
    const SearchInFlight started{
        Support::SharedTask<QList<Model::AppStoreApp>>(
            m_environment.appStoreClient->searchApps(term, code, searchLimit, own.context, rankedPageApps)),
        own.context.cancel, context.priority, {}};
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
        co_return SearchAnswer{std::move(results), true};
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
