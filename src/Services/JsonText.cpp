#include "Services/JsonText.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Services {

namespace {

// Whether a UTF-16 unit is written as it is: printable ASCII other than the quote and the backslash.
bool isPlain(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

// Copies the leading run of plain units from `from` to `to`, eight at a time, and returns how many.
qsizetype copyPlainRun(const char16_t *from, const char16_t *end, char *to)
{
    qsizetype copied = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i bias = _mm_set1_epi16(short(0x8000));
    const __m128i printableSpan = _mm_set1_epi16(short(0x8000 + 0x60)); // 0x20 up to 0x7f
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    while (end - from - copied >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + copied));
        // Unsigned `unit - 0x20 < 0x60`, by way of a signed comparison of values shifted by 0x8000.
        const __m128i printable =
            _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(units, space), bias), printableSpan);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash));
        if (_mm_movemask_epi8(_mm_andnot_si128(special, printable)) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to + copied), _mm_packus_epi16(units, units));
        copied += 8;
    }
#endif
    while (from + copied < end && isPlain(from[copied])) {
        to[copied] = char(from[copied]);
        ++copied;
    }
    return copied;
}

} // namespace

void appendJsonString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // Room for the longest form: every unit a six-byte escape, and the two quotes. The unused part
    // is cut off at the end.
    out.resize(start + 6 * text.size() + 2);
    char *to = out.data() + start;
    *to++ = '"';
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    while (from < end) {
        const qsizetype plain = copyPlainRun(from, end, to);
        from += plain;
        to += plain;
        if (from == end)
            break;
        const char16_t c = *from;
        if (c == u'"' || c == u'\\') {
            *to++ = '\\';
            *to++ = char(c);
            ++from;
        } else if (c < 0x20) {
            std::memcpy(to, "\\u00", 4);
            to[4] = hex[c >> 4];
            to[5] = hex[c & 0xF];
            to += 6;
            ++from;
        } else {
            // A run beyond ASCII, as UTF-8 the way QString writes it (at most three bytes a unit).
            const char16_t *run = from;
            while (from < end && *from >= 0x80)
                ++from;
            const QByteArray utf8 = QStringView(run, from - run).toUtf8();
            std::memcpy(to, utf8.constData(), size_t(utf8.size()));
            to += utf8.size();
        }
    }
    *to++ = '"';
    out.resize(to - out.constData());
}

} // namespace Velmora::Services
