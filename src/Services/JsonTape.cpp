#include "Services/JsonTape.h"

#include "Services/iTunesError.h"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Services {

namespace {

using Kind = JsonTape::Kind;
using Value = JsonTape::Value;

[[noreturn]] void refuse()
{
    throw iTunesError::decoding();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool inRange(const char *p, unsigned low, unsigned high)
{
    const auto byte = static_cast<unsigned char>(*p);
    return byte >= low && byte <= high;
}

// Whether none of the eight bytes at `p` ends or escapes a string or starts a multi-byte character.
bool isPlainAscii(const char *p)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    quint64 bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    // A byte equal to c gives a zero byte in bytes ^ (c * ones); a zero byte sets its high bit below.
    const auto hasByte = [&](unsigned char c) {
        const quint64 x = bytes ^ (c * ones);
        return ((x - ones) & ~x & highs) != 0;
    };
    return (bytes & highs) == 0 && !hasByte('"') && !hasByte('\\');
}

class Scanner
{
public:
    Scanner(const char *begin, const char *end, std::vector<Value> &values)
        : m_p(begin)
        , m_end(end)
        , m_values(values)
    {
    }

    void document()
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3; // a byte-order mark, as QJsonDocument allows
        whitespace();
        value(0);
        whitespace();
        if (m_p != m_end)
            refuse();
    }

private:
    void whitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    char next() const
    {
        if (m_p >= m_end)
            refuse();
        return *m_p;
    }

    qsizetype push(Kind kind)
    {
        Value value;
        value.kind = kind;
        m_values.push_back(value);
        return qsizetype(m_values.size()) - 1;
    }

    // `depth` containers enclose the value.
    void value(int depth)
    {
        switch (next()) {
        case '{':
            container(depth + 1, Kind::object);
            break;
        case '[':
            container(depth + 1, Kind::array);
            break;
        case '"':
            string();
            break;
        case 't':
            literal("true", Kind::boolean, 1);
            break;
        case 'f':
            literal("false", Kind::boolean, 0);
            break;
        case 'n':
            literal("null", Kind::null, 0);
            break;
        default:
            number();
            break;
        }
    }

    void container(int depth, Kind kind)
    {
        if (depth > JsonTape::maxDepth)
            refuse();
        const qsizetype index = push(kind);
        const char close = kind == Kind::object ? '}' : ']';
        ++m_p;
        whitespace();
        qint32 count = 0;
        if (next() == close) {
            ++m_p;
        } else {
            for (;;) {
                if (kind == Kind::object) {
                    if (next() != '"')
                        refuse();
                    string();
                    whitespace();
                    if (next() != ':')
                        refuse();
                    ++m_p;
                    whitespace();
                }
                value(depth);
                ++count;
                whitespace();
                const char c = next();
                ++m_p;
                if (c == close)
                    break;
                if (c != ',')
                    refuse();
                whitespace();
            }
        }
        Value &done = m_values[size_t(index)];
        done.size = count;
        done.after = qint32(m_values.size());
    }

    void literal(const char *word, Kind kind, double number)
    {
        const size_t length = std::strlen(word);
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            refuse();
        m_p += length;
        Value &value = m_values[size_t(push(kind))];
        value.number = number;
        value.after = qint32(m_values.size());
    }

    // The digits, point and exponent a number may be written with, each part optional, as QJsonDocument
    // gathers them; whether they make a number is then the conversion's call.
    void number()
    {
        const char *start = m_p;
        const auto digits = [this] {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p; // no digit may follow a leading zero
        else
            digits();
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            digits();
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            digits();
        }
        double parsed = 0;
        const auto [stop, error] = std::from_chars(start, m_p, parsed);
        if (m_p == start || error != std::errc() || stop != m_p)
            refuse(); // no number, or beyond a double's range either way, as QJsonDocument refuses it
        Value &value = m_values[size_t(push(Kind::number))];
        value.number = parsed;
        value.after = qint32(m_values.size());
    }

    void string()
    {
        ++m_p;
        const char *start = m_p;
        bool escaped = false;
        for (;;) {
            // Plain ASCII is the bulk of any reply: it is passed over many bytes at a time.
            skipPlainAscii();
            while (m_p < m_end && static_cast<unsigned char>(*m_p) < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            const char c = next();
            if (c == '"')
                break;
            if (c == '\\') {
                escaped = true;
                ++m_p;
                const char escape = next();
                if (escape == 'u') {
                    if (m_end - m_p < 5 || !isHex(m_p[1]) || !isHex(m_p[2]) || !isHex(m_p[3]) || !isHex(m_p[4]))
                        refuse();
                    m_p += 5;
                } else {
                    ++m_p; // any other escaped byte stands for itself, read as Latin-1 like QJsonDocument does
                }
                continue;
            }
            utf8Sequence();
        }
        Value &value = m_values[size_t(push(Kind::string))];
        value.begin = start;
        value.end = m_p;
        value.escaped = escaped;
        value.after = qint32(m_values.size());
        ++m_p;
    }

    // Moves past the run of bytes that neither end nor escape a string nor start a multi-byte character.
    void skipPlainAscii()
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (m_end - m_p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_p));
            const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
            // A byte of 0x80 or above has its high bit set, which the mask picks up as well.
            const int mask = _mm_movemask_epi8(_mm_or_si128(special, bytes));
            if (mask != 0) {
                m_p += std::countr_zero(static_cast<unsigned>(mask));
                return;
            }
            m_p += 16;
        }
#endif
        while (m_end - m_p >= 8 && isPlainAscii(m_p))
            m_p += 8;
    }

    // One multi-byte UTF-8 character: no overlong form, no surrogate, nothing past U+10FFFF.
    void utf8Sequence()
    {
        const auto lead = static_cast<unsigned char>(*m_p);
        int continuation = 0;
        unsigned secondLow = 0x80;
        unsigned secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0)
                secondLow = 0xA0;
            else if (lead == 0xED)
                secondHigh = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0)
                secondLow = 0x90;
            else if (lead == 0xF4)
                secondHigh = 0x8F;
        } else {
            refuse();
        }
        if (m_end - m_p <= continuation || !inRange(m_p + 1, secondLow, secondHigh))
            refuse();
        for (int i = 2; i <= continuation; ++i) {
            if (!inRange(m_p + i, 0x80, 0xBF))
                refuse();
        }
        m_p += continuation + 1;
    }

    const char *m_p;
    const char *const m_end;
    std::vector<Value> &m_values;
};

} // namespace

JsonTape::JsonTape(const QByteArray &text)
{
    // About one value per 48 bytes in the replies read this way.
    m_values.reserve(size_t(text.size() / 48 + 16));
    Scanner(text.constData(), text.constData() + text.size(), m_values).document();
}

QString JsonTape::string(const Value &value) const
{
    if (!value.escaped)
        return QString::fromUtf8(value.begin, value.end - value.begin);
    QString text;
    text.reserve(value.end - value.begin);
    const char *p = value.begin;
    const char *run = p;
    while (p < value.end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        text += QString::fromUtf8(run, p - run);
        ++p;
        const char escape = *p;
        switch (escape) {
        case 'b': text += QLatin1Char('\b'); ++p; break;
        case 'f': text += QLatin1Char('\f'); ++p; break;
        case 'n': text += QLatin1Char('\n'); ++p; break;
        case 'r': text += QLatin1Char('\r'); ++p; break;
        case 't': text += QLatin1Char('\t'); ++p; break;
        case 'u': {
            unsigned unit = 0;
            std::from_chars(p + 1, p + 5, unit, 16);
            text += QChar(char16_t(unit)); // a lone surrogate is kept, as QJsonDocument keeps it
            p += 5;
            break;
        }
        default: // any other escaped byte: itself as a Latin-1 character
            text += QLatin1Char(escape);
            ++p;
            break;
        }
        run = p;
    }
    text += QString::fromUtf8(run, p - run);
    return text;
}

qsizetype JsonTape::member(qsizetype object, QLatin1StringView key) const
{
    qsizetype found = -1;
    const Value &container = at(object);
    qsizetype index = object + 1;
    for (qint32 i = 0; i < container.size; ++i) {
        if (equals(at(index), key))
            found = index + 1;
        index = at(index + 1).after;
    }
    return found;
}

} // namespace Velmora::Services
