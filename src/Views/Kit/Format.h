#pragma once

#include "Model/Currency.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Velmora::Views {

// Number and date texts shared by every screen. None depends on the user's locale: a
// sentence that reads "12,500" beside "$1.5K" and "4.5" reads so under any locale.

// Money in the currency it was counted in: "$%.1fM" from a million, "$%.1fK" from a thousand, else
// "$%.0f", with that currency's sign ("€1.5K", "¥1200"); no sign for an unknown currency.
using Model::formatMoney;
// The number itself below 1000, "%.1fK" below a million, else "%.1fM".
using Model::formatCompactCount;
// The whole number with its digits grouped by commas (12,500).
QString formatGroupedCount(qint64 count);
// "%.1f".
QString formatOneDecimal(double value);
// "1 app", "3 apps": the count and the noun that agrees with it.
QString inflect(qint64 count, const QString &singular, const QString &plural);
// A date relative to now in words with whole units: "now", "yesterday",
// "3 hours ago", "last week", "2 weeks ago", "tomorrow", "in 2 days".
QString formatRelativeDate(const QDateTime &date, const QDateTime &now);

} // namespace Velmora::Views
