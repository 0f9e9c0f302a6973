/*
 * Implements the JSON value used for tool arguments and results: building, reading, parsing,
 * writing, comparing and hashing. Arrays and objects sit behind shared pointers to const data, so
 * copies share their contents and with() builds a new object instead of changing one. The plain
 * readers give a neutral default for the wrong kind, while the argument readers convert leniently
 * between text and numbers and return an empty optional when they cannot. Parsing goes through
 * Qt's parser and is then converted, and writing is done here so that number formatting and
 * non-finite values are under this code's control.
 */
#include "Assistant/AgentJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <limits>

namespace Velmora::Assistant {

namespace {

// toArray() and toObject() return references, so they need lasting empty containers to refer to
// when the value is of another kind.
const AgentJSON::Array emptyArray;
const AgentJSON::Object emptyObject;

// 2^63: the first double past the 64-bit signed range (the range's lower end is exactly -2^63).
constexpr double int64Limit = 9223372036854775808.0;

bool fitsInt64(double value)
{
    // The upper end is exclusive because 2^63 itself does not fit, while -2^63 does. Converting a
    // double outside this range to qint64 is undefined, so the casts from unbounded doubles check
    // here first.
    return std::isfinite(value) && value >= -int64Limit && value < int64Limit;
}

// The shortest decimal text that reads back to the same double.
QByteArray shortestText(double value)
{
    // The shortest round-trip form of a double needs far fewer than 64 characters, so the
    // conversion cannot run out of room. to_chars ignores the locale, which keeps the decimal
    // point a dot.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

// A whole text read as a double: an optional sign, then a decimal or exponent form, nothing else.
std::optional<double> readDouble(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // from_chars takes a leading minus but no plus, so the plus is removed by hand. The second
    // sign check is needed because "+-5" would otherwise be read as -5.
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.startsWith('+') || bytes.startsWith('-'))
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value);
    // Stopping before the end means trailing text, so "5kg" is refused instead of being read as 5.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// An optional sign and one or more digits, fitting 64 bits.
std::optional<qint64> readInteger(const QString &text)
{
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        index = 1;
    }
    if (index >= text.size())
        return std::nullopt;
    // Digits gather in an unsigned magnitude because the negative range reaches one further than
    // the positive one: 2^63 is allowed after a minus sign and refused without it.
    quint64 magnitude = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; index < text.size(); ++index) {
        const QChar c = text.at(index);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tests for overflow before it happens. With 922337203685477580 gathered and a positive
        // limit, a final 7 passes, as (limit - 7) / 10 equals that number; a final 8 lowers the
        // quotient by one and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The magnitude 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                              : -qint64(magnitude);
    return qint64(magnitude);
}

std::optional<qint64> truncated(double value)
{
    if (!fitsInt64(value))
        return std::nullopt;
    return qint64(std::trunc(value));
}

void writeString(const QString &text, QByteArray &out)
{
    out += '"';
    // Works on UTF-8 bytes. Those of multi-byte characters are 0x80 or higher and are copied as
    // they are, so non-ASCII text is not escaped.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// False when a number anywhere is not finite: such a value has no JSON text.
bool write(const AgentJSON &value, QByteArray &out)
{
    switch (value.kind()) {
    case AgentJSON::Kind::null:
        out += "null";
        return true;
    case AgentJSON::Kind::boolean:
        out += value.toBool() ? "true" : "false";
        return true;
    case AgentJSON::Kind::number: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return false;
        // Whole numbers are written as plain digits because the shortest form may use an exponent:
        // 100000 would become 1e+05. Below 1e15 a double holds each whole number exactly, so the
        // cast loses nothing.
        if (std::trunc(number) == number && std::fabs(number) < 1e15)
            out += QByteArray::number(qint64(number));
        else
            out += shortestText(number);
        return true;
    }
    case AgentJSON::Kind::string:
        writeString(value.toString(), out);
        return true;
    case AgentJSON::Kind::array: {
        out += '[';
        bool first = true;
        for (const AgentJSON &item : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            // A failure stops the writing at once and leaves `out` half filled; jsonBytes()
            // discards it.
            if (!write(item, out))
                return false;
        }
        out += ']';
        return true;
    }
    case AgentJSON::Kind::object: {
        out += '{';
        bool first = true;
        const AgentJSON::Object &members = value.toObject();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(it.key(), out);
            out += ':';
            if (!write(it.value(), out))
                return false;
        }
        out += '}';
        return true;
    }
    }
    return false;
}

// Converts recursively. Numbers arrive as doubles, so a whole number beyond 2^53 may already have
// lost its last digits here.
AgentJSON fromQJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return AgentJSON(value.toBool());
    case QJsonValue::Double:
        return AgentJSON(value.toDouble());
    case QJsonValue::String:
        return AgentJSON(value.toString());
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        AgentJSON::Array items;
        items.reserve(source.size());
        for (const QJsonValue &item : source)
            items.append(fromQJson(item));
        return AgentJSON(std::move(items));
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        AgentJSON::Object members;
        members.reserve(source.size());
        for (auto it = source.begin(); it != source.end(); ++it)
            members.insert(it.key(), fromQJson(it.value()));
        return AgentJSON(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return AgentJSON();
}

} // namespace

AgentJSON::AgentJSON(Array items) : m_value(std::make_shared<const Array>(std::move(items))) {}

AgentJSON::AgentJSON(Object members) : m_value(std::make_shared<const Object>(std::move(members))) {}

AgentJSON AgentJSON::array(std::initializer_list<AgentJSON> items)
{
    return AgentJSON(Array(items));
}

// The first of two members with the same name wins, whereas with() replaces the existing one.
AgentJSON AgentJSON::object(std::initializer_list<Member> members)
{
    Object map;
    for (const Member &member : members) {
        if (!map.contains(member.first))
            map.insert(member.first, member.second);
    }
    return AgentJSON(std::move(map));
}

bool AgentJSON::toBool() const
{
    const bool *value = std::get_if<bool>(&m_value);
    return value && *value;
}

double AgentJSON::toDouble() const
{
    const double *value = std::get_if<double>(&m_value);
    return value ? *value : 0;
}

QString AgentJSON::toString() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

// The reference points into shared data and stays valid while some AgentJSON still holds that
// array; do not keep it past a temporary value.
const AgentJSON::Array &AgentJSON::toArray() const
{
    const auto *value = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return value ? **value : emptyArray;
}

const AgentJSON::Object &AgentJSON::toObject() const
{
    const auto *value = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return value ? **value : emptyObject;
}

// A missing key, a member holding null and a value that is not an object all give null. Use
// contains() to tell the first two apart.
AgentJSON AgentJSON::operator[](const QString &key) const
{
    return toObject().value(key);
}

bool AgentJSON::contains(const QString &key) const
{
    return toObject().contains(key);
}

// Starts from an empty object when this value is of another kind, so the result is then an object
// with the one member.
AgentJSON AgentJSON::with(const QString &key, AgentJSON value) const
{
    Object members = toObject();
    members.insert(key, std::move(value));
    return AgentJSON(std::move(members));
}

// One non-finite number at whatever depth turns the complete text into null, so callers must keep
// such numbers out if the rest is to survive.
QByteArray AgentJSON::jsonBytes() const
{
    QByteArray out;
    if (!write(*this, out))
        return QByteArrayLiteral("null");
    return out;
}

QString AgentJSON::jsonText() const
{
    return QString::fromUtf8(jsonBytes());
}

std::optional<AgentJSON> AgentJSON::parse(const QByteArray &utf8)
{
    // Qt's parser takes only arrays and objects at the top: read the text as the one element of an array.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    // The size check refuses what the added brackets would let through: empty input becomes []
    // with no elements, and "1,2" becomes two.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return fromQJson(document.array().at(0));
}

std::optional<AgentJSON> AgentJSON::parse(const QString &text)
{
    return parse(text.toUtf8());
}

// Scalars alone have a text: 5.0 gives "5", 2.5 gives "2.5" and true gives "true". Null, arrays
// and objects give nothing.
std::optional<QString> AgentJSON::stringValue() const
{
    switch (kind()) {
    case Kind::boolean:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::number: {
        const double number = toDouble();
        if (std::trunc(number) == number && fitsInt64(number))
            return QString::number(qint64(number));
        return QString::fromLatin1(shortestText(number));
    }
    case Kind::string:
        return toString();
    case Kind::null:
    case Kind::array:
    case Kind::object:
        break;
    }
    return std::nullopt;
}

std::optional<qint64> AgentJSON::intValue() const
{
    if (isNumber())
        return truncated(toDouble());
    if (!isString())
        return std::nullopt;
    const QString text = toString();
    // The integer reading comes first because it is exact: "9007199254740993" would lose its last
    // digit as a double. The fallback takes "12.9" as 12 and "1e3" as 1000, and a text with
    // surrounding spaces fails both.
    if (const auto integer = readInteger(text))
        return integer;
    if (const auto number = readDouble(text))
        return truncated(*number);
    return std::nullopt;
}

QStringList AgentJSON::stringList() const
{
    QStringList items;
    // Array items are taken whole, without splitting or trimming, so ["a, b"] stays one entry;
    // items without a text form are skipped. A single text is split instead: "a, b" gives two
    // entries, and blank pieces are dropped.
    if (isArray()) {
        for (const AgentJSON &item : toArray()) {
            if (const auto text = item.stringValue())
                items.append(*text);
        }
        return items;
    }
    const auto text = stringValue();
    if (!text)
        return items;
    QString normalised = *text;
    normalised.replace(u'\n', u',');
    for (const QString &piece : normalised.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

// Callers need not tell the ways of leaving an argument out apart: an absent key, null, a list, an
// object and blank text all give an empty optional. A number is accepted as its text, so 42 gives
// "42".
std::optional<QString> AgentJSON::argumentString(const QString &key, const Object &arguments)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.cend())
        return std::nullopt;
    const auto text = it->stringValue();
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Unlike intValue(), this keeps the fraction: both 2.5 and "2.5" give 2.5. Booleans are not read
// as 0 or 1.
std::optional<double> AgentJSON::argumentNumber(const QString &key, const Object &arguments)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.cend())
        return std::nullopt;
    if (it->isNumber())
        return it->toDouble();
    if (it->isString())
        return readDouble(it->toString());
    return std::nullopt;
}

// Kinds must match first, so the number 5 and the text "5" differ. Arrays compare in order,
// objects by their members.
bool operator==(const AgentJSON &a, const AgentJSON &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case AgentJSON::Kind::null:
        return true;
    case AgentJSON::Kind::boolean:
        return a.toBool() == b.toBool();
    case AgentJSON::Kind::number:
        return a.toDouble() == b.toDouble();
    case AgentJSON::Kind::string:
        return a.toString() == b.toString();
    case AgentJSON::Kind::array:
        return a.toArray() == b.toArray();
    case AgentJSON::Kind::object:
        return a.toObject() == b.toObject();
    }
    return false;
}

size_t qHash(const AgentJSON &value, size_t seed)
{
    const size_t kind = size_t(value.kind());
    switch (value.kind()) {
    case AgentJSON::Kind::null:
        return qHashMulti(seed, kind);
    case AgentJSON::Kind::boolean:
        return qHashMulti(seed, kind, value.toBool());
    case AgentJSON::Kind::number: {
        const double number = value.toDouble();
        // 0.0 and -0.0 compare equal but have different bits, so both are hashed as 0.0 to keep
        // equal values on equal hashes.
        return qHashMulti(seed, kind, number == 0 ? 0.0 : number);
    }
    case AgentJSON::Kind::string:
        return qHashMulti(seed, kind, value.toString());
    case AgentJSON::Kind::array: {
        size_t hash = qHashMulti(seed, kind);
        // Each item's hash seeds the next, so order counts, in step with array equality.
        for (const AgentJSON &item : value.toArray())
            hash = qHash(item, hash);
        return hash;
    }
    case AgentJSON::Kind::object: {
        // Member order must not matter: combine the members' hashes with a commutative sum.
        size_t sum = 0;
        const AgentJSON::Object &members = value.toObject();
        // A member's key and value are hashed together before summing, so swapping the values of
        // two keys changes the result. The inner seed is fixed at 0, and the caller's seed enters
        // once at the end.
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            sum += qHashMulti(0, it.key(), qHash(it.value(), 0));
        return qHashMulti(seed, kind, sum);
    }
    }
    return seed;
}

} // namespace Velmora::Assistant
