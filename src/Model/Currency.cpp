/*
 * Looks up a storefront's currency and turns amounts and counts into short text. A constant array
 * is loaded once into a hash keyed by storefront code, which Currency::ofStorefront() reads. The
 * formatters choose a unit and a number of decimals, let decimalText() do the rounding and, for
 * money, let withSign() put the currency sign in front. Digits are assembled without a locale, so
 * the decimal separator is a point everywhere.
 */
#include "Model/Currency.h"

#include <QHash>

#include <cmath>

namespace Velmora::Model {

namespace {

struct StorefrontCurrency
{
    const char *storefront;
    const char *code;
    // UTF-16, since signs such as "€" and "₹" are outside the Latin-1 range used for the two
    // codes.
    const char16_t *symbol;
    int decimals;
};

// The currency of each storefront of the country table. Ukraine and Argentina sell in US dollars.
// Signs shared by several currencies carry their country's letters (CA$, HK$); where no sign is
// common to English readers the code stands in for it.
constexpr StorefrontCurrency storefrontCurrencies[] = {
    {"us", "USD", u"$", 2},   {"gb", "GBP", u"£", 2},    {"ca", "CAD", u"CA$", 2}, {"au", "AUD", u"A$", 2},
    {"de", "EUR", u"€", 2},   {"fr", "EUR", u"€", 2},    {"it", "EUR", u"€", 2},   {"es", "EUR", u"€", 2},
    {"nl", "EUR", u"€", 2},   {"se", "SEK", u"SEK", 2},  {"no", "NOK", u"NOK", 2}, {"dk", "DKK", u"DKK", 2},
    {"fi", "EUR", u"€", 2},   {"ch", "CHF", u"CHF", 2},  {"at", "EUR", u"€", 2},   {"be", "EUR", u"€", 2},
    {"ie", "EUR", u"€", 2},   {"pt", "EUR", u"€", 2},    {"pl", "PLN", u"PLN", 2}, {"cz", "CZK", u"CZK", 2},
    {"hu", "HUF", u"HUF", 2}, {"ro", "RON", u"RON", 2},  {"gr", "EUR", u"€", 2},   {"tr", "TRY", u"₺", 2},
    {"ru", "RUB", u"₽", 2},   {"ua", "USD", u"$", 2},    {"il", "ILS", u"₪", 2},   {"ae", "AED", u"AED", 2},
    {"sa", "SAR", u"SAR", 2}, {"eg", "EGP", u"EGP", 2},  {"za", "ZAR", u"R", 2},   {"ng", "NGN", u"₦", 2},
    {"in", "INR", u"₹", 2},   {"pk", "PKR", u"Rs", 2},   {"id", "IDR", u"Rp", 2},  {"my", "MYR", u"RM", 2},
    {"ph", "PHP", u"₱", 2},   {"th", "THB", u"฿", 2},    {"vn", "VND", u"₫", 0},   {"sg", "SGD", u"S$", 2},
    {"hk", "HKD", u"HK$", 2}, {"tw", "TWD", u"NT$", 2},  {"jp", "JPY", u"¥", 0},   {"kr", "KRW", u"₩", 0},
    {"cn", "CNY", u"CN¥", 2}, {"br", "BRL", u"R$", 2},   {"mx", "MXN", u"MX$", 2}, {"ar", "USD", u"$", 2},
    {"cl", "CLP", u"CLP", 0}, {"co", "COP", u"COP", 2},  {"nz", "NZD", u"NZ$", 2},
};

const QHash<QString, Currency> &currencyTable()
{
    // Filled on the first call, thread-safely, and constant from then on. Keys are the array's
    // lower-case codes; a repeated storefront would overwrite the earlier row.
    static const QHash<QString, Currency> table = [] {
        QHash<QString, Currency> byStorefront;
        for (const StorefrontCurrency &entry : storefrontCurrencies) {
            byStorefront.insert(QLatin1String(entry.storefront),
                                Currency{QLatin1String(entry.code), QString::fromUtf16(entry.symbol), entry.decimals});
        }
        return byStorefront;
    }();
    return table;
}

// `value` in `unit`s with `decimals` decimals, halves rounded away from zero on the decimal figure a
// reader sees: 1,150 is "1.2" thousand and 1,250 "1.3", whatever binary double lies nearest to 1.15.
QString decimalText(double value, double unit, int decimals)
{
    // The result counted in steps of the last digit shown: 1150 with unit 1000 and one decimal is
    // 1150 * 10 / 1000 = 11.5, which rounds to 12 and prints "1.2".
    const double quotient = value * std::pow(10.0, decimals) / unit;
    // Quotients within a few ulps of a half count as the half they stand for.
    const double nudged = quotient + std::copysign(std::fabs(quotient) * 4 * 2.220446049250313e-16, quotient);
    // std::round takes halves away from zero. A price of 1.005 times 100 comes out just under
    // 100.5; the nudge lifts it, so it rounds to 101 and prints "1.01".
    const double steps = std::round(nudged);
    // Converting NaN, infinity or a value beyond the qint64 range to an integer is undefined, so
    // such values leave here. The limit also sits just below 2^53, up to which doubles hold each
    // whole number exactly.
    if (!std::isfinite(steps) || std::fabs(steps) > 9.0e15)
        return QString::number(value / unit, 'f', decimals);
    const qint64 whole = qint64(steps);
    const qint64 magnitude = whole < 0 ? -whole : whole;
    // Taken from the rounded number, so -0.4 without decimals prints "0" and not "-0".
    const QString sign = whole < 0 ? QStringLiteral("-") : QString();
    if (decimals == 0)
        return sign + QString::number(magnitude);
    qint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    // The remainder is padded with zeros to the full width: 1205 steps with two decimals give 12
    // and 5, written "12.05".
    return sign + QString::number(magnitude / divisor) + QLatin1Char('.')
        + QStringLiteral("%1").arg(magnitude % divisor, decimals, 10, QLatin1Char('0'));
}

QString withSign(const QString &amount, const std::optional<Currency> &currency)
{
    if (!currency || currency->symbol.isEmpty())
        return amount;
    // Only the last character decides: "CHF" and "Rs" get a space, while "HK$" and "CN¥" end in a
    // sign and don't.
    if (currency->symbol.back().isLetter())
        return currency->symbol + QLatin1Char(' ') + amount;
    return currency->symbol + amount;
}

} // namespace

std::optional<Currency> Currency::ofStorefront(const QString &storefrontCode)
{
    // Lowering the argument matches the keys, so "JP" finds the "jp" entry.
    const auto &table = currencyTable();
    const auto found = table.constFind(storefrontCode.toLower());
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

QString formatMoney(double amount, const std::optional<Currency> &currency)
{
    if (amount >= 1'000'000)
        return withSign(decimalText(amount, 1'000'000, 1) + QLatin1Char('M'), currency);
    // 1250 in US dollars becomes 12.5 steps, rounds to 13 and reads "$1.3K".
    if (amount >= 1000)
        return withSign(decimalText(amount, 1000, 1) + QLatin1Char('K'), currency);
    return withSign(decimalText(amount, 1, 0), currency);
}

QString formatPrice(double amount, const std::optional<Currency> &currency)
{
    return withSign(decimalText(amount, 1, currency ? currency->decimals : 2), currency);
}

QString formatCompactCount(qint64 count)
{
    // Small counts skip the conversion to double and print exactly.
    if (count < 1000)
        return QString::number(count);
    if (count < 1'000'000)
        return decimalText(double(count), 1000, 1) + QLatin1Char('K');
    return decimalText(double(count), 1'000'000, 1) + QLatin1Char('M');
}

} // namespace Velmora::Model
