#include "Services/KeywordMeasurement.h"

#include "Services/AppStoreClient.h"

namespace Velmora::Services {

QCoro::Task<TrackedRanking> measureTerm(QString term, Model::Country country, qint64 appId,
                                        std::optional<AppleAdsKeywordSignal> adsSignal,
                                        std::optional<int> applePopularity, Support::FetchContext context,
                                        AppStoreClient &appStore)
{
    QList<Model::AppStoreApp> results = co_await appStore.searchApps(term, country.code, measuredResultLimit, context);
    if (results.size() > measuredResultLimit)
        results.resize(measuredResultLimit);

    HintLookup hints = [&appStore, context](QString text, qint64 storefront) {
        return appStore.requestHints(std::move(text), storefront, context);
    };
    const qint64 total = results.size();
    auto measuring = measureResults(term, appId, results, total, country.storefrontId, std::move(hints), liveLadder,
                                    adsSignal, applePopularity);
    TrackedRanking ranking;
    ranking.metrics = co_await measuring;
    ranking.results = std::move(results);
    co_return ranking;
}

} // namespace Velmora::Services
