#pragma once

#include "Views/Kit/MonetizationFigures.h"

#include <QString>

#include <optional>

namespace Velmora::Research {
class MonetizationStore;
}

namespace Velmora::Views {

// What the money cells show of a term in a storefront: the figures of the monetization summary the
// store holds (or keeps cached), none before one is read.
std::optional<MonetizationFigures> marketFigures(const Research::MonetizationStore &monetization, const QString &term,
                                                 const QString &countryCode);

// Starts reading the term's summary unless the store holds one; a read already running is shared.
// The result arrives through the store's change signal.
void loadMarket(Research::MonetizationStore &monetization, const QString &term, const QString &countryCode);

} // namespace Velmora::Views
