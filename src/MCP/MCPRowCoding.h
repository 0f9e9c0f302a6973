/*
 * Converts rows to JSON, back from JSON and into a JSON Schema without any code per row type. A
 * row's `fields` calls a visitor with each key and member; `Encoder`, `Decoder` and `Describer`
 * are the three visitors. They pass the member's type to `encodeValue`, `decodeValue` or
 * `valueSchema`, which choose a branch at compile time and recurse into nested rows and lists. A
 * new kind of field type needs a matching branch in all three functions, or the encoded form, the
 * accepted form and the schema drift apart.
 */
#pragma once

#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <type_traits>

namespace Velmora::MCP {

// Encoding, decoding and JSON Schema of the rows in MCPRows.h, all driven by each row's `fields`.
namespace MCPRowCoding {

template<class T> struct IsOptional : std::false_type {};
template<class T> struct IsOptional<std::optional<T>> : std::true_type {};
template<class T> struct IsList : std::false_type {};
template<class T> struct IsList<QList<T>> : std::true_type {};

// Declared early because the `Row` concept needs the name. A type counts as a row when its
// `fields` accepts an `Encoder`.
struct Encoder;
template<class T>
concept Row = requires(T &row, Encoder &encoder) { row.fields(encoder); };

// Declared ahead of its body because `encodeValue` and `encode` call each other for nested rows.
template<Row T> QJsonObject encode(const T &row);

// An absent optional, or a number that is not finite, is left out.
template<class T>
std::optional<QJsonValue> encodeValue(const T &value)
{
    if constexpr (IsOptional<T>::value) {
        if (!value)
            return std::nullopt;
        // The inner value goes through the same rules, so an optional holding a NaN is left out
        // just like an empty one.
        return encodeValue(*value);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(value))
            return std::nullopt;
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        // `QStringList` is itself a `QList`, so this test must stay ahead of the list branch,
        // which expects its items to be rows.
        return QJsonValue(QJsonArray::fromStringList(value));
    } else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &item : value)
            array.append(encode(item));
        return QJsonValue(array);
    } else if constexpr (Row<T>) {
        return QJsonValue(encode(value));
    } else {
        return QJsonValue(value);
    }
}

struct Encoder
{
    QJsonObject object;
    template<class T> Encoder &operator()(const char *key, const T &value)
    {
        if (const std::optional<QJsonValue> json = encodeValue(value))
            object.insert(QLatin1String(key), *json);
        return *this;
    }
};

template<Row T>
QJsonObject encode(const T &row)
{
    Encoder encoder;
    // `fields` is not const because the decoder assigns through it. The encoder takes its values
    // by const reference, so the row is not changed.
    const_cast<T &>(row).fields(encoder);
    return encoder.object;
}

template<class T>
QJsonArray encodeList(const QList<T> &rows)
{
    QJsonArray array;
    for (const T &row : rows)
        array.append(encode(row));
    return array;
}

template<Row T> T decode(const QJsonObject &object);

// Reads a present, non-null value of `key`; throws Support::JsonDecodeError naming the key.
template<class T>
T decodeValue(const QJsonObject &object, const QString &key)
{
    if constexpr (std::is_same_v<T, qint64>) {
        return Support::requireInt64(object, key);
    } else if constexpr (std::is_same_v<T, double>) {
        return Support::requireDouble(object, key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return Support::requireBool(object, key);
    } else if constexpr (std::is_same_v<T, QString>) {
        return Support::requireString(object, key);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        const QJsonArray array = Support::requireArray(object, key);
        QStringList texts;
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The error names the element by its index, as in tags[2] for the third tag.
            if (!array.at(i).isString())
                throw Support::JsonDecodeError(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("expected a string"));
            texts.append(array.at(i).toString());
        }
        return texts;
    } else if constexpr (IsList<T>::value) {
        const QJsonArray array = Support::requireArray(object, key);
        T rows;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString path = QStringLiteral("%1[%2]").arg(key).arg(i);
            // Element 1 of rivals is decoded under the path rivals[1], so the index is at hand
            // when a nested field fails.
            rows.append(Support::inJsonPath(path, [&] {
                return decode<typename T::value_type>(Support::requireObjectAt(array, i));
            }));
        }
        return rows;
    } else {
        const QJsonObject nested = Support::requireObject(object, key);
        return Support::inJsonPath(key, [&] { return decode<T>(nested); });
    }
}

// Looks up just the keys that the row lists, so additional keys in the object go unnoticed. It
// holds a reference, and the object must outlive it.
struct Decoder
{
    const QJsonObject &object;
    template<class T> Decoder &operator()(const char *key, T &value)
    {
        const QString name = QLatin1String(key);
        if constexpr (IsOptional<T>::value) {
            const QJsonValue json = object.value(name);
            // A missing key and an explicit null both clear the optional, although the encoder
            // never writes null.
            if (json.isUndefined() || json.isNull())
                value.reset();
            else
                value = decodeValue<typename T::value_type>(object, name);
        } else {
            value = decodeValue<T>(object, name);
        }
        return *this;
    }
};

template<Row T>
T decode(const QJsonObject &object)
{
    // Fields start from the row's default initialisers and are then overwritten one by one. An
    // exception on the way discards the whole row.
    T row;
    Decoder decoder{object};
    row.fields(decoder);
    return row;
}

template<Row T> QJsonObject schema();

// Expects the type inside an optional, not the optional itself; `Describer` unwraps it first.
// Nested schemas are written out in place, so a row that contained itself, even through a list,
// would recurse without end.
template<class T>
QJsonObject valueSchema()
{
    if constexpr (std::is_same_v<T, qint64>)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")}};
    else if constexpr (std::is_same_v<T, double>)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}};
    else if constexpr (std::is_same_v<T, bool>)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}};
    else if constexpr (std::is_same_v<T, QString>)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}};
    else if constexpr (std::is_same_v<T, QStringList>)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                           {QStringLiteral("items"), valueSchema<QString>()}};
    else if constexpr (IsList<T>::value)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                           {QStringLiteral("items"), schema<typename T::value_type>()}};
    else
        return schema<T>();
}

// Uses the type of each field and ignores its value.
struct Describer
{
    QJsonObject properties;
    QJsonArray required;
    template<class T> Describer &operator()(const char *key, const T &)
    {
        if constexpr (IsOptional<T>::value) {
            // An optional key is described but not required. Its schema does not admit null, which
            // fits an encoder that leaves absent values out.
            properties.insert(QLatin1String(key), valueSchema<typename T::value_type>());
        } else {
            properties.insert(QLatin1String(key), valueSchema<T>());
            required.append(QLatin1String(key));
        }
        return *this;
    }
};

// The row's JSON Schema: exact types, every always-written key required, no other keys.
template<Row T>
QJsonObject schema()
{
    // This default row exists so that `fields` can be called; its contents do not reach the
    // schema.
    T row;
    Describer describer;
    row.fields(describer);
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), describer.properties},
        {QStringLiteral("required"), describer.required},
        {QStringLiteral("additionalProperties"), false},
    };
}

} // namespace MCPRowCoding

} // namespace Velmora::MCP
