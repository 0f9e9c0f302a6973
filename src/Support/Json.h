#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace Velmora::Support {

// A reply that does not have the expected shape. `path` names where ("results[2].trackId").
struct JsonDecodeError : std::exception
{
    JsonDecodeError() = default;
    JsonDecodeError(QString path, QString reason) : path(std::move(path)), reason(std::move(reason)) {}

    QString path;
    QString reason;

    // "<path>: <reason>" (or just the reason for the whole document).
    QString message() const;
    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// Required keys: missing, null or of another type throws JsonDecodeError naming the key.
// Integers must be whole numbers in range; strings are never read as numbers or vice versa.
QString requireString(const QJsonObject &object, const QString &key);
int requireInt(const QJsonObject &object, const QString &key);
qint64 requireInt64(const QJsonObject &object, const QString &key);
double requireDouble(const QJsonObject &object, const QString &key);
bool requireBool(const QJsonObject &object, const QString &key);
QJsonObject requireObject(const QJsonObject &object, const QString &key);
QJsonArray requireArray(const QJsonObject &object, const QString &key);

// Optional keys: absent or null is none; present with another type throws like the above.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
std::optional<int> optionalInt(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key);
std::optional<double> optionalDouble(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key);

// An array element that must be an object; the error path is "[index]".
QJsonObject requireObjectAt(const QJsonArray &array, qsizetype index);

// Whole documents: invalid JSON or another top-level type throws JsonDecodeError (empty path).
QJsonObject parseObject(const QByteArray &data);
QJsonArray parseArray(const QByteArray &data);

// Runs `decode`, prefixing the path of a JsonDecodeError it throws with `prefix`, so nested
// reads report the full path: inJsonPath("results", [&] { return requireObjectAt(a, 2); }).
template<class Decode>
auto inJsonPath(const QString &prefix, Decode &&decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (JsonDecodeError &error) {
        if (error.path.isEmpty())
            error.path = prefix;
        else if (error.path.startsWith(QLatin1Char('[')))
            error.path = prefix + error.path;
        else
            error.path = prefix + QLatin1Char('.') + error.path;
        throw;
    }
}

} // namespace Velmora::Support
