#include "Store/AppStore.h"

#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/CompetitionFormulas.h"
#include "Services/DerivedCache.h"
#include "Services/HintFormulas.h"
#include "Services/MetricRounding.h"
#include "Services/TermText.h"

#include <QLoggingCategory>
#include <algorithm>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

int popularityBlend(double competition, double fraction)
{
    return Services::roundHalfAwayFromZero(100.0 * (0.4 * competition + 0.6 * fraction));
}

} // namespace

QCoro::Task<Services::RankedPage> AppStore::rankedApps(QString term, std::optional<QString> countryCode)
{
    const QString code = countryCode.value_or(m_selectedCountry.code);
    if (!Model::Country::isWellFormedCode(code)) {
        qCWarning(lcStore) << "Refused a search in a storefront code that is not two letters";
        co_return Services::RankedPage{};
    }
    const QString key = term + QLatin1Char('|') + code;
    if (auto cached = m_derivedCache->freshDecoded<Services::RankedPage>(
            Services::DerivedCache::Section::ranked, key, rankedPageMaxAge,
            [](const QJsonValue &value) { return Services::decodeRankedPage(value.toObject()); }))
        co_return *cached;

    QPointer<AppStore> self(this);
    Services::AppStoreClient *client = m_environment.appStoreClient;
    Services::CacheClient *cacheClient = m_environment.cacheClient;
    QList<Model::AppStoreApp> results;
    try {
        results = co_await client->searchApps(term, code, searchLimit);
    } catch (const std::exception &error) {
        // A failed search is no evidence of an empty market: answer empty, remember nothing.
        qCInfo(lcStore) << "Search failed:" << error.what();
        co_return Services::RankedPage{};
    }
    const Services::RankedPage page = pageOf(results);
    if (self && !results.isEmpty()) {
        m_derivedCache->setEntry(Services::DerivedCache::Section::ranked, key, Services::encodeRankedPage(page));
        m_derivedCache->scheduleSave();
    }
    Services::CacheClient::Ranks ranks;
    ranks.reserve(results.size());
    for (qsizetype i = 0; i < results.size(); ++i)
        ranks.append({results[i].trackId, int(i + 1)});
    // Published on its own; nothing waits for it.
    auto publication = cacheClient->contributeSearchRanking(term, code, results, ranks, leadingIcons(results));
    co_return page;
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureKeyword(qint64 appId, QString term, qint64 total,
                                                               QList<Model::AppStoreApp> results,
                                                               std::optional<QString> countryCode)
{
    const QString code = countryCode.value_or(m_selectedCountry.code);
    const qint64 storefrontId = Model::Country::lookup(code).storefrontId;
    const Services::HintLookup hints = hintLookup();

    Services::KeywordMetrics metrics;
    metrics.rankedAppsTotal = int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
    metrics.adsImpressions = 0;

    const std::optional<QStringList> probeHints = co_await hints(Services::hintProbePrefix(term), storefrontId);
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].trackId == appId) {
            metrics.position = int(i + 1);
            break;
        }
    }
    metrics.difficulty = Services::keywordDifficulty(term, results, total);
    const double competition = Services::competitionScore(term, results, total);
    const std::optional<double> fraction = Services::positionFraction(term, probeHints);
    int firstPopularity = 0;
    if (!fraction)
        firstPopularity = std::min(Services::roundHalfAwayFromZero(100.0 * competition), 69);
    else if (*fraction > Services::unplacedHintFraction)
        firstPopularity = popularityBlend(competition, *fraction);
    else
        firstPopularity = Services::roundHalfAwayFromZero(14.0 * competition);
    metrics.topIcons = leadingIcons(results);
    metrics.popularity = firstPopularity;

    // A term that already stands out in autocomplete needs no demand probing.
    if (firstPopularity >= 15) {
        metrics.demand = -1;
        metrics.confidence = 0;
        metrics.demandSource = Model::DemandSource::competitionProxy;
        co_return metrics;
    }

    const bool manyResults = total >= 40;
    const QString phrase = term.trimmed().toLower();
    // Characters as a reader counts them, like the live measurement: an emoji or a flag is one and a
    // typed prefix never splits one.
    const int length = Services::termCharacterCount(phrase);
    if (length < 2) {
        metrics.demand = 0;
        metrics.confidence = manyResults ? 1 : 0;
        metrics.demandSource = Model::DemandSource::competitionProxy;
        co_return metrics;
    }

    std::optional<int> demand;
    for (int typedLength : {2, 3, 5}) {
        if (typedLength > length)
            break;
        // Throws when the request fails: only a real answer without hints is "none".
        const QString prefix = Services::termPrefix(phrase, typedLength);
        const QStringList typed = (co_await hints(prefix, storefrontId)).value_or(QStringList{});
        demand = Services::autocompleteDemand(phrase, typed, typedLength);
        if (demand)
            break;
    }
    if (!demand && length > 8) {
        const QStringList whole = (co_await hints(phrase, storefrontId)).value_or(QStringList{});
        const bool found = std::any_of(whole.begin(), whole.end(),
                                       [&phrase](const QString &hint) { return hint.toLower() == phrase; });
        if (found)
            demand = 16;
    }
    if (!demand)
        demand = co_await Services::estimateDemand(phrase, storefrontId, Services::secondWordOnly, hints);
    if (demand) {
        metrics.demand = *demand;
        metrics.demandSource = Model::DemandSource::autocomplete;
    } else {
        metrics.demand = Services::competitionProxyDemand(total);
        metrics.demandSource = Model::DemandSource::competitionProxy;
    }
    metrics.confidence = (manyResults ? 1 : 0) + (metrics.demandSource == Model::DemandSource::autocomplete ? 1 : 0);
    if (metrics.demand > 14)
        metrics.popularity = popularityBlend(competition, double(metrics.demand) / 100.0);
    co_return metrics;
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureFromPage(qint64 trackId, QString term, Services::RankedPage page,
                                                                std::optional<QString> countryCode)
{
    co_return co_await measureKeyword(trackId, std::move(term), page.total, std::move(page.apps), std::move(countryCode));
}

QCoro::Task<Services::KeywordMetrics> AppStore::measureTerm(QString phrase, QList<Model::AppStoreApp> results,
                                                            qint64 trackId, std::optional<QString> countryCode)
{
    const qint64 total = results.size();
    co_return co_await measureKeyword(trackId, std::move(phrase), total, std::move(results), std::move(countryCode));
}

} // namespace Velmora::Store
