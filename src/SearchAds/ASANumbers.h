#pragma once

#include <QString>

#include <optional>

namespace Velmora::SearchAds {

// Number readings of Apple Ads answers and settings; none of them depends on the user's locale.

// A text whose whole content reads as a finite number the way the C library reads one in the C
// locale (sign, digits, point, exponent); none for empty text, surrounding spaces, anything left
// over, or "nan"/"inf" (which no amount or bid can be).
std::optional<double> readTextNumber(const QString &text);

// An optional "+" or "-" followed by one or more decimal digits that fit a signed 64-bit integer.
std::optional<qint64> readDecimalInteger(const QString &text);

} // namespace Velmora::SearchAds
