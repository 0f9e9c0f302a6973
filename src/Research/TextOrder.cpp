#include "Research/TextOrder.h"

#include "Services/TermText.h"

#include <algorithm>


namespace Velmora::Research {

std::u32string textOrderKey(const QString &text)
{
    // Below U+0300 nothing composes or decomposes and every unit is a whole code point.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; })) {
        std::u32string key(static_cast<size_t>(text.size()), U'\0');
        std::transform(text.cbegin(), text.cend(), key.begin(), [](QChar c) { return char32_t(c.unicode()); });
        return key;
    }
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const QList<uint> codePoints = composed.toUcs4();
    return std::u32string(codePoints.cbegin(), codePoints.cend());
}

bool textOrderLess(const QString &a, const QString &b)
{
    return textOrderKey(a) < textOrderKey(b);
}

int characterCount(const QString &text)
{
    // Below U+0300 no character combines with its neighbour (no marks, joiners or surrogates),
    // so each UTF-16 unit is one character; anything else goes through the grapheme finder.
    for (const QChar character : text) {
        if (character.unicode() >= 0x300 || character == QLatin1Char('\r'))
            return Services::termCharacterCount(text);
    }
    return static_cast<int>(text.size());
}

} // namespace Velmora::Research
