/*
 * Reads numbers strictly: the whole text must be consumed, or the result is empty. Decimals go
 * through the C library under a fixed locale, integers through a hand-written loop with its own
 * overflow check.
 */
#include "SearchAds/ASANumbers.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Velmora::SearchAds {

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

} // namespace

std::optional<double> readTextNumber(const QString &text)
{
    // strtod_l skips leading whitespace by itself, so the end check below would not notice it.
    if (text.isEmpty() || isSpace(text.front()) || isSpace(text.back()))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // "12abc" stops short of the end, and "1e999" overflows to infinity; both give none.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> readDecimalInteger(const QString &text)
{
    qsizetype start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the smallest 64-bit value fits.
    qint64 value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
        // digit 8 passes and gives exactly the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a
    // minus sign.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace Velmora::SearchAds
