#pragma once

#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

namespace Velmora::Research {

// A list of records as a JSON array of their objects (each record has toJson() and fromJson()).
template<class Record>
QJsonValue encodeList(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

// One record from a JSON object (the record has fromJson()). Throws Support::JsonDecodeError when the
// value is not an object or the record does not read.
template<class Record>
Record decodeRecord(const QJsonValue &value)
{
    if (!value.isObject())
        throw Support::JsonDecodeError(QString(), QStringLiteral("expected an object"));
    return Record::fromJson(value.toObject());
}

// Throws Support::JsonDecodeError (naming the element) when the value is not an array of records.
template<class Record>
QList<Record> decodeList(const QJsonValue &value)
{
    if (!value.isArray())
        throw Support::JsonDecodeError(QString(), QStringLiteral("expected a list"));
    const QJsonArray array = value.toArray();
    QList<Record> records;
    records.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonObject object = Support::requireObjectAt(array, index);
        records.append(Support::inJsonPath(QStringLiteral("[%1]").arg(index), [&] { return Record::fromJson(object); }));
    }
    return records;
}

// The same for records whose fromJson(object, &error) answers none with the reason.
template<class Record>
QList<Record> decodeCheckedList(const QJsonArray &array)
{
    QList<Record> records;
    records.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        QString error;
        const auto record = Record::fromJson(Support::requireObjectAt(array, index), &error);
        if (!record)
            throw Support::JsonDecodeError(QStringLiteral("[%1]").arg(index), error);
        records.append(*record);
    }
    return records;
}

} // namespace Velmora::Research
