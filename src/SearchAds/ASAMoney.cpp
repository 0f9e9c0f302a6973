#include "SearchAds/ASAMoney.h"

#include <QLocale>

#include <unicode/ucurr.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Velmora::SearchAds {

namespace {

struct FormatCloser
{
    void operator()(UNumberFormat *format) const { unum_close(format); }
};

// ICU takes exactly three ASCII letters for a currency.
bool isCurrencyCode(const QString &currency)
{
    return currency.size() == 3
           && std::all_of(currency.begin(), currency.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
}

// The digits after the point of the currency's smallest unit, at most two; two for what ICU does not know.
int fractionDigits(const QString &currency)
{
    if (!isCurrencyCode(currency))
        return 2;
    const std::u16string code = currency.toUpper().toStdU16String();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(code.c_str(), &status);
    if (U_FAILURE(status) || digits < 0)
        return 2;
    return std::min(int(digits), 2);
}

QString plainAmount(const QString &currency, double amount)
{
    return QLocale::c().toString(amount, 'g', QLocale::FloatingPointShortest) + u' ' + currency;
}

} // namespace

QString currencyText(const QString &currency, double amount, std::optional<int> fractionDigits)
{
    // Anything but a code would be formatted as "XXX".
    if (!isCurrencyCode(currency))
        return plainAmount(currency, amount);
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    std::unique_ptr<UNumberFormat, FormatCloser> format(
        unum_open(UNUM_CURRENCY, nullptr, 0, locale.constData(), nullptr, &status));
    if (U_FAILURE(status) || !format)
        return plainAmount(currency, amount);
    const std::u16string code = currency.toUpper().toStdU16String();
    // The currency first: it sets its own fraction digits, which the cap then limits.
    unum_setTextAttribute(format.get(), UNUM_CURRENCY_CODE, code.data(), int32_t(code.size()), &status);
    if (fractionDigits) {
        unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, *fractionDigits);
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, *fractionDigits);
    } else {
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, 2);
        if (unum_getAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS) > 2)
            unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, 2);
    }
    if (U_FAILURE(status))
        return plainAmount(currency, amount);
    UChar buffer[128];
    const int32_t length = unum_formatDouble(format.get(), amount, buffer, 128, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length >= 128)
        return plainAmount(currency, amount);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

QString currencyAmountText(const QString &currency, double amount)
{
    return currencyText(currency, amount, std::nullopt);
}

bool isSpendableAmount(const QString &currency, double amount)
{
    if (!std::isfinite(amount) || !(amount > 0))
        return false;
    // In floating point throughout: a huge amount must not overflow an integer count of cents.
    return std::round(amount * std::pow(10.0, fractionDigits(currency))) >= 1;
}

QJsonObject moneyJSON(const QString &currency, double amount)
{
    // QString::number never follows the locale: always a point and no grouping.
    return QJsonObject{{QStringLiteral("amount"), QString::number(amount, 'f', 2)},
                       {QStringLiteral("currency"), currency}};
}

} // namespace Velmora::SearchAds
