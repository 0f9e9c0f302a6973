#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmora::SearchAds {

// Money as shown to the user: a currency-style number in the user's locale with the ISO `currency`
// and at most two fraction digits; when the formatter gives nothing, the plain amount, a space and
// the code ("2.5 EUR").
QString currencyAmountText(const QString &currency, double amount);
// The same with exactly `fractionDigits` digits after the separator (none: the currency's own,
// at most two).
QString currencyText(const QString &currency, double amount, std::optional<int> fractionDigits);

// Whether an amount can be spent in `currency`: finite, and still above zero once rounded (half
// away from zero) to the currency's smallest unit, at most cents since a request carries two
// decimals. 0.004 dollars and 0.4 yen round to nothing.
bool isSpendableAmount(const QString &currency, double amount);

// Money inside request bodies: {"amount": the amount with two decimals and a point, "currency": code}.
QJsonObject moneyJSON(const QString &currency, double amount);

} // namespace Velmora::SearchAds
