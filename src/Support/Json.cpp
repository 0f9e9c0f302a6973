/*
 * Reads typed values out of QJson objects, arrays and documents, and turns each mismatch into a
 * JsonDecodeError. A keyed read has two stages: required() or optional() settles whether the key
 * holds a value, then an as...() helper or wholeNumber() checks the type and converts. The key
 * travels through both stages so the error can name it. Whole documents go through parse() first,
 * and their errors carry an empty path.
 */
#include "Support/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace Velmora::Support {

// With path "results[2].id" and reason "missing (expected an integer)" this gives "results[2].id:
// missing (expected an integer)".
QString JsonDecodeError::message() const
{
    return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
}

const char *JsonDecodeError::what() const noexcept
{
    // The text is rebuilt on each call because inJsonPath() can change the path while the
    // exception travels up. The returned pointer refers to m_what, so it is good only until the
    // next what() call or the end of the exception.
    m_what = message().toStdString();
    return m_what.c_str();
}

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    // Undefined leaves the switch and shares the final return. With no default label, the compiler
    // can warn when an enumerator is not handled.
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("missing");
}

[[noreturn]] void wrongType(const QString &key, const QJsonValue &value, const char *expected)
{
    throw JsonDecodeError(key, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(value)));
}

// The value of a required key: missing or null fails.
QJsonValue required(const QJsonObject &object, const QString &key, const char *expected)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonDecodeError(key, QStringLiteral("missing (expected %1)").arg(QLatin1String(expected)));
    // A null is reported as "expected a string, found null", so the message tells it apart from a
    // key that is absent.
    if (it->isNull())
        wrongType(key, *it, expected);
    return *it;
}

// The value of an optional key, or none when absent or null.
std::optional<QJsonValue> optional(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

// Accepts a JSON number only if it has no fraction and lies in the range of Integer: 3.0 gives 3,
// while 3.5 fails, as does 2147483648 for int.
template<class Integer>
Integer wholeNumber(const QString &key, const QJsonValue &value, const char *expected)
{
    if (!value.isDouble())
        wrongType(key, value, expected);
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit an int64.
    const double upper = std::is_same_v<Integer, int> ? double(std::numeric_limits<int>::max())
                                                      : 9223372036854775807.0;
    // Both minimums are powers of two with a minus sign, so a double holds them exactly and the
    // lower bound can be inclusive.
    const double lower = double(std::numeric_limits<Integer>::min());
    // The int maximum, 2147483647, is exact as a double and may be equalled. The int64 literal
    // rounds up to 2^63, which is already one too large, hence the strict comparison.
    const bool fits = std::is_same_v<Integer, int> ? number <= upper : number < upper;
    // This must come before the cast to qint64 below, since converting a double that is infinite,
    // NaN or out of range is undefined behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number || number < lower || !fits)
        throw JsonDecodeError(key, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected),
                                                                              QString::number(number, 'g', 17)));
    // toInteger() keeps the exact digits of a large integer that a double would round.
    return Integer(value.toInteger(qint64(number)));
}

// The type is tested first in this and the following helpers because QJsonValue's own conversions
// return a default, such as an empty string or 0, on a mismatch and would hide it.
QString asString(const QString &key, const QJsonValue &value)
{
    if (!value.isString())
        wrongType(key, value, "a string");
    return value.toString();
}
// Whole numbers pass too, since QJsonValue reports both kinds as Double. Integers beyond 2^53 may
// be rounded here.
double asDouble(const QString &key, const QJsonValue &value)
{
    if (!value.isDouble())
        wrongType(key, value, "a number");
    return value.toDouble();
}
// Nothing is coerced: 0, 1 and "true" all throw.
bool asBool(const QString &key, const QJsonValue &value)
{
    if (!value.isBool())
        wrongType(key, value, "a boolean");
    return value.toBool();
}
// Reads on the returned object know only their own keys; wrap them in inJsonPath() to get the
// outer key into the error path.
QJsonObject asObject(const QString &key, const QJsonValue &value)
{
    if (!value.isObject())
        wrongType(key, value, "an object");
    return value.toObject();
}
QJsonArray asArray(const QString &key, const QJsonValue &value)
{
    if (!value.isArray())
        wrongType(key, value, "an array");
    return value.toArray();
}

// Checks syntax only. The callers test whether the top level is an object or an array.
QJsonDocument parse(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(QString(), QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return document;
}

} // namespace

// required() runs first, as an argument, so the type check sees only a value that is present and
// not null. The other require functions follow the same order.
QString requireString(const QJsonObject &object, const QString &key)
{
    return asString(key, required(object, key, "a string"));
}
int requireInt(const QJsonObject &object, const QString &key)
{
    return wholeNumber<int>(key, required(object, key, "an integer"), "an integer");
}
// Digits survive beyond what a double holds: 9007199254740993 is returned as it stands, not as
// 9007199254740992.
qint64 requireInt64(const QJsonObject &object, const QString &key)
{
    return wholeNumber<qint64>(key, required(object, key, "an integer"), "an integer");
}
double requireDouble(const QJsonObject &object, const QString &key)
{
    return asDouble(key, required(object, key, "a number"));
}
bool requireBool(const QJsonObject &object, const QString &key)
{
    return asBool(key, required(object, key, "a boolean"));
}
QJsonObject requireObject(const QJsonObject &object, const QString &key)
{
    return asObject(key, required(object, key, "an object"));
}
QJsonArray requireArray(const QJsonObject &object, const QString &key)
{
    return asArray(key, required(object, key, "an array"));
}

// None means absent or null, and nothing else. For {"a": null} the result is none, but {"a": 5}
// throws, so a caller's fallback value cannot mask a wrong type.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return asString(key, *value);
    return std::nullopt;
}
std::optional<int> optionalInt(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return wholeNumber<int>(key, *value, "an integer");
    return std::nullopt;
}
std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return wholeNumber<qint64>(key, *value, "an integer");
    return std::nullopt;
}
std::optional<double> optionalDouble(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return asDouble(key, *value);
    return std::nullopt;
}
// A present false is an engaged optional, so testing the result as a condition asks whether the
// key was given, not whether it is true.
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return asBool(key, *value);
    return std::nullopt;
}
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return asObject(key, *value);
    return std::nullopt;
}
// An empty array is a value, distinct from none.
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key)
{
    if (auto value = optional(object, key))
        return asArray(key, *value);
    return std::nullopt;
}

// The bracketed path lets inJsonPath() join it without a dot: prefix "results" and index 2 become
// "results[2]".
QJsonObject requireObjectAt(const QJsonArray &array, qsizetype index)
{
    const QString path = QStringLiteral("[%1]").arg(index);
    // A null element inside the bounds passes this test and then fails in asObject() with "found
    // null".
    if (index < 0 || index >= array.size())
        throw JsonDecodeError(path, QStringLiteral("missing (expected an object)"));
    return asObject(path, array.at(index));
}

// Valid JSON of another shape, such as [1, 2], gets past parse() and fails on the top-level test.
QJsonObject parseObject(const QByteArray &data)
{
    const QJsonDocument document = parse(data);
    if (!document.isObject())
        throw JsonDecodeError(QString(), QStringLiteral("expected a JSON object"));
    return document.object();
}

QJsonArray parseArray(const QByteArray &data)
{
    const QJsonDocument document = parse(data);
    if (!document.isArray())
        throw JsonDecodeError(QString(), QStringLiteral("expected a JSON array"));
    return document.array();
}

} // namespace Velmora::Support
