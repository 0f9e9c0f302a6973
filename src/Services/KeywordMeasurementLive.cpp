#include "Services/KeywordMeasurement.h"

#include "Services/AppStoreClient.h"
#include "Services/CompetitionFormulas.h"
#include "Services/HintFormulas.h"

#include "Support/CancelToken.h"

#include <exception>

namespace Velmora::Services {

namespace {

static_assert(difficultySampleSize <= describedResultLimit, "the difficulty reads descriptions");

// Runs to the end of a probe that was withdrawn; what it brought no longer matters.
QCoro::Task<> settle(QCoro::Task<std::optional<QStringList>> &probing)
{
    try {
        co_await probing;
    } catch (...) {
    }
}

} // namespace

QCoro::Task<TrackedRanking> measureTerm(QString term, Model::Country country, qint64 appId,
                                        std::optional<AppleAdsKeywordSignal> adsSignal,
                                        std::optional<int> applePopularity, Support::FetchContext context,
                                        AppStoreClient &appStore, TermSearch search)
{
    auto searching = search ? search(term, country.code, context)
                            : appStore.searchApps(term, country.code, measuredResultLimit, context, describedResultLimit);

    // The probe hints serve popularity only and do not depend on the results. While the search waits
    // its turn at the search pacer (a batch), the probe waits at the hints pacer meanwhile, so both
    // services stay busy; a search that goes out at once is answered before the probe is asked.
    Support::CancelSource withdrawal;
    const Support::CancelRegistration followsCaller = context.cancel.onCancel([&withdrawal] { withdrawal.cancel(); });
    Support::FetchContext probeContext = context;
    probeContext.cancel = withdrawal.token();
    const QString probe = hintProbePrefix(term);
    std::optional<QCoro::Task<std::optional<QStringList>>> early;
    if (appStore.searchPacer().waiting(context.priority) > 0)
        early.emplace(appStore.requestHints(probe, country.storefrontId, probeContext));

    QList<Model::AppStoreApp> results;
    std::exception_ptr searchFailure;
    try {
        results = co_await searching;
    } catch (...) {
        searchFailure = std::current_exception();
    }
    if (searchFailure) {
        // A failed search ends the measurement: a probe still waiting for its turn is not sent.
        if (early) {
            withdrawal.cancel();
            auto settling = settle(*early);
            co_await settling;
        }
        std::rethrow_exception(searchFailure);
    }
    if (results.size() > measuredResultLimit)
        results.resize(measuredResultLimit);

    std::optional<QStringList> probeHints;
    if (early) {
        probeHints = co_await *early;
    } else {
        auto probing = appStore.requestHints(probe, country.storefrontId, context);
        probeHints = co_await probing;
    }

    // The demand ladder comes after the probe, prefix by prefix, shortest first.
    HintLookup hints = [&appStore, context](QString text, qint64 storefront) {
        return appStore.requestHints(std::move(text), storefront, context);
    };
    auto estimating = estimateTermDemand(term, results.size(), country.storefrontId, std::move(hints), liveLadder);
    const DemandEstimate estimate = co_await estimating;
    TrackedRanking ranking;
    ranking.metrics = liveMetrics(term, appId, results, probeHints, estimate, adsSignal, applePopularity);
    ranking.results = std::move(results);
    co_return ranking;
}

} // namespace Velmora::Services
