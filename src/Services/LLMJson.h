#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Strict readers for the language-model replies, the Apple Ads answers and stored values: a
// present value of the wrong type fails the read.
namespace Velmora::Services::LLMJson {

// Each returns none when the value is missing, null or of another type.
std::optional<QString> string(const QJsonValue &value);
std::optional<qint64> integer(const QJsonValue &value);
std::optional<QStringList> stringList(const QJsonValue &value);
std::optional<QList<qint64>> integerList(const QJsonValue &value);
std::optional<QList<bool>> boolList(const QJsonValue &value);
// An array whose every element is an object.
std::optional<QList<QJsonObject>> objectList(const QJsonValue &value);

// Parses bytes that must hold one JSON object.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);

// Absent or null: true (the key is simply not there).
inline bool isAbsent(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    return it == object.constEnd() || it->isNull();
}

} // namespace Velmora::Services::LLMJson
