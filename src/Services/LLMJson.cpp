#include "Services/LLMJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace Velmora::Services::LLMJson {

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Accepts 3 and 3.0 as 3, but refuses 3.5 and the string "3". The range test has to come before
// the cast, since casting a double outside qint64's range is undefined.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers only; 2^63 itself does not fit.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    // toInteger() keeps the exact digits of a large integer that the double would round.
    return value.toInteger(static_cast<qint64>(number));
}

std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<QList<qint64>> integerList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> result;
    // Elements go through integer(), so [1, 2.5] gives none, not [1].
    for (const QJsonValue &element : value.toArray()) {
        const auto number = integer(element);
        if (!number)
            return std::nullopt;
        result.append(*number);
    }
    return result;
}

std::optional<QList<bool>> boolList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<bool> result;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isBool())
            return std::nullopt;
        result.append(element.toBool());
    }
    return result;
}

std::optional<QList<QJsonObject>> objectList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Qt reports text after the closing brace as a parse error, so a reply with prose around the
    // object gives none. A top-level array parses but fails isObject().
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace Velmora::Services::LLMJson
