/*
 * Adapts the monetization store to the two callbacks the sweep's follower uses: one a plain look
 * at what is held, the other a background load.
 */
#include "Research/RankingScanMoneySource.h"

#include "Research/MonetizationStore.h"

namespace Velmora::Research {

namespace {

QCoro::Task<> loadSummary(MonetizationStore *monetization, QString term, QString countryCode)
{
    // Estimates for the sweep's rows, worked out while the person reads the rest.
    auto loading = monetization->loadMonetization(std::move(term), std::move(countryCode), false,
                                                  Support::FetchPriority::background);
    co_await loading;
}

} // namespace

RankingScanMoney rankingScanMoney(MonetizationStore &monetization)
{
    RankingScanMoney money;
    money.isHeld = [&monetization](const QString &term, const QString &countryCode) {
        return monetization.monetization(term, countryCode).has_value();
    };
    // Hands over to a free coroutine whose arguments live in its own frame, so a pending load does
    // not depend on this lambda.
    money.load = [&monetization](QString term, QString countryCode) {
        return loadSummary(&monetization, std::move(term), std::move(countryCode));
    };
    return money;
}

} // namespace Velmora::Research
