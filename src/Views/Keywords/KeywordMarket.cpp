#include "Views/Keywords/KeywordMarket.h"

#include "Research/MonetizationStore.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace Velmora::Views {
namespace {

// Spawned by a row on appearance: it outlives the row, and the store drops it with itself.
QCoro::Task<> readSummary(QPointer<Research::MonetizationStore> monetization, QString term, QString countryCode)
{
    if (!monetization)
        co_return;
    auto reading = monetization->loadMonetization(std::move(term), std::move(countryCode), false,
                                                   Support::FetchPriority::background);
    try {
        co_await reading;
    } catch (const Support::CancelledError &) {
        // The store went away with the read.
    }
}

} // namespace

std::optional<MonetizationFigures> marketFigures(const Research::MonetizationStore &monetization, const QString &term,
                                                 const QString &countryCode)
{
    const std::optional<Research::MonetizationSummary> summary = monetization.monetization(term, countryCode);
    if (!summary)
        return std::nullopt;
    return MonetizationFigures{summary->estimatedMonthlyRevenue(), summary->estimatedDailyDownloads(),
                               !summary->apps.isEmpty(), Model::Currency::ofStorefront(countryCode)};
}

void loadMarket(Research::MonetizationStore &monetization, const QString &term, const QString &countryCode)
{
    if (monetization.monetization(term, countryCode) || monetization.isLoadingMonetization(term, countryCode))
        return;
    readSummary(&monetization, term, countryCode);
}

} // namespace Velmora::Views
