#pragma once

#include "Views/Kit/MonetizationFigures.h"

#include "Support/Clock.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace Velmora::Research {
class MonetizationStore;
}

namespace Velmora::Views {

// What the money cells show of a term in a storefront: the figures of the monetization summary the
// store holds (or keeps cached), none before one is read.
std::optional<MonetizationFigures> marketFigures(const Research::MonetizationStore &monetization, const QString &term,
                                                 const QString &countryCode);

// How long a term whose summary could not be read is not read again for the rows that show it.
inline constexpr std::chrono::seconds marketReadRetry{30};

// Starts reading the term's summary unless the store holds one, a read is already running (it is
// shared) or one ended without a summary less than marketReadRetry ago: rows come and go as the
// table scrolls or changes height, and a read that fails at once would otherwise start again with
// every layout. The result arrives through the store's change signal.
void loadMarket(Research::MonetizationStore &monetization, const QString &term, const QString &countryCode,
                std::shared_ptr<Support::Clock> clock);

} // namespace Velmora::Views
