#pragma once

#include <QString>

#include <optional>

namespace Velmora::Model {

// The currency a storefront sells in: its ISO 4217 code, the sign written before an amount and how
// many decimals its prices carry. Prices read from a storefront's pages are in this currency.
struct Currency
{
    QString code;   // "USD"
    QString symbol; // "$", "€", "HK$", "CHF"
    int decimals = 2;

    bool operator==(const Currency &) const = default;

    // The currency of the storefront with this code (compared lower-cased); none for a storefront
    // outside the table, whose amounts are then written without a sign.
    static std::optional<Currency> ofStorefront(const QString &storefrontCode);
};

// Money in short form: "$%.1fM" from a million, "$%.1fK" from a thousand, else "$%.0f", with the
// currency's sign in place of "$" (a sign made of letters is followed by a space) and no sign
// without a currency. Halves of the last digit shown round away from zero; never locale-dependent.
QString formatMoney(double amount, const std::optional<Currency> &currency);

// A price with the currency's decimals ("$4.99", "¥1200", "CHF 12.00"); two decimals and no sign
// without a currency.
QString formatPrice(double amount, const std::optional<Currency> &currency);

// The number itself below 1000, "%.1fK" below a million, else "%.1fM".
QString formatCompactCount(qint64 count);

} // namespace Velmora::Model
