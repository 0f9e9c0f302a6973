/*
 * Reads a term's market figures from the monetization store and starts background reads for terms
 * that have none. loadMarket decides whether a read may start, and readSummary awaits it and notes
 * the time if it ended without a summary. Those times live in a child object of the store, so rows
 * using the same store share one retry delay.
 */
#include "Views/Keywords/KeywordMarket.h"

#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>

namespace Velmora::Views {
namespace {

// When each term's last read ended without a summary, kept with the store it was read from.
class FailedReads final : public QObject
{
public:
    // Finds the record by object name among the store's direct children and creates it on first
    // use. The cast relies on no other direct child carrying that name.
    static FailedReads &of(Research::MonetizationStore &monetization)
    {
        static const QString name = QStringLiteral("velmora-failed-market-reads");
        if (auto *found = monetization.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return *static_cast<FailedReads *>(found);
        auto *created = new FailedReads(&monetization);
        created->setObjectName(name);
        return *created;
    }

    QHash<QString, QDateTime> endedAt;

private:
    using QObject::QObject;
};

// Spawned by a row on appearance: it outlives the row, and the store drops it with itself.
QCoro::Task<> readSummary(QPointer<Research::MonetizationStore> monetization, QString term, QString countryCode,
                          std::shared_ptr<Support::Clock> clock)
{
    // The coroutine takes its arguments by value, so they stay valid in its frame after the caller
    // has returned. The store is held weakly because it can be destroyed while the read is
    // suspended, hence the second check after the await.
    if (!monetization)
        co_return;
    auto reading = monetization->loadMonetization(term, countryCode, false, Support::FetchPriority::background);
    try {
        co_await reading;
    } catch (const Support::CancelledError &) {
        // The store went away with the read.
        co_return;
    }
    if (monetization && !monetization->monetization(term, countryCode))
        FailedReads::of(*monetization).endedAt.insert(Research::MonetizationCache::monetizationKey(term, countryCode),
                                                      clock->now());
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

void loadMarket(Research::MonetizationStore &monetization, const QString &term, const QString &countryCode,
                std::shared_ptr<Support::Clock> clock)
{
    if (monetization.monetization(term, countryCode) || monetization.isLoadingMonetization(term, countryCode))
        return;
    QHash<QString, QDateTime> &failed = FailedReads::of(monetization).endedAt;
    const auto last = failed.constFind(Research::MonetizationCache::monetizationKey(term, countryCode));
    if (last != failed.cend()) {
        // A read that ended 20 seconds ago gives 20000, below 30000, so nothing starts; at exactly
        // 30000 the term may be read again.
        const qint64 since = last->msecsTo(clock->now());
        // A clock set back counts as time passed.
        if (since >= 0 && since < std::chrono::milliseconds(marketReadRetry).count())
            return;
        // The old entry goes before the new read starts; readSummary adds a fresh one if that read
        // also ends without a summary.
        failed.erase(last);
    }
    readSummary(&monetization, term, countryCode, std::move(clock));
}

} // namespace Velmora::Views
