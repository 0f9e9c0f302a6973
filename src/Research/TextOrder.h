#pragma once

#include <QString>

#include <string>

namespace Velmora::Research {

// Texts are ordered by their Unicode scalar values after canonical composition (NFC), so a
// precomposed and a decomposed "é" sort alike and characters outside the basic plane sort by
// code point, not by UTF-16 unit.

// The key that orders `text`: compare keys with <.
std::u32string textOrderKey(const QString &text);

// True when `a` comes before `b` in text order.
bool textOrderLess(const QString &a, const QString &b);

// Number of user-perceived characters (grapheme clusters), with a fast path for plain text.
int characterCount(const QString &text);

} // namespace Velmora::Research
