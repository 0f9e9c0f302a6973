/*
 * Converts a keyword standing to JSON and back. Reading is all or nothing: fromJson() returns a
 * record only when each field it inspects has the right type, using wholeNumber() for the
 * integers.
 */
#include "Model/AppKeywordRank.h"

#include <QJsonArray>

namespace Velmora::Model {

namespace {

// JSON numbers are doubles, so 12.0 reads as 12 while 12.5 is refused instead of being rounded.
// 2147483648 is refused too, being one above the int range. Text such as "12" is not converted.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

} // namespace

QJsonObject AppKeywordRank::toJson() const
{
    QJsonObject object{
        {QStringLiteral("term"), term},
        {QStringLiteral("position"), position},
        {QStringLiteral("popularity"), popularity},
        {QStringLiteral("difficulty"), difficulty},
        {QStringLiteral("topIcons"), QJsonArray::fromStringList(topIcons)},
    };
    if (total)
        object.insert(QStringLiteral("total"), *total);
    return object;
}

std::optional<AppKeywordRank> AppKeywordRank::fromJson(const QJsonObject &object)
{
    const QJsonValue term = object.value(QStringLiteral("term"));
    const auto position = wholeNumber(object.value(QStringLiteral("position")));
    const auto popularity = wholeNumber(object.value(QStringLiteral("popularity")));
    const auto difficulty = wholeNumber(object.value(QStringLiteral("difficulty")));
    if (!term.isString() || !position || !popularity || !difficulty)
        return std::nullopt;

    AppKeywordRank rank;
    rank.term = term.toString();
    rank.position = *position;
    rank.popularity = *popularity;
    rank.difficulty = *difficulty;

    const QJsonValue icons = object.value(QStringLiteral("topIcons"));
    // A null list is treated like an absent one and leaves topIcons empty, but a single entry that
    // is not text rejects the whole record.
    if (!icons.isUndefined() && !icons.isNull()) {
        if (!icons.isArray())
            return std::nullopt;
        for (const QJsonValue &icon : icons.toArray()) {
            if (!icon.isString())
                return std::nullopt;
            rank.topIcons.append(icon.toString());
        }
    }
    const QJsonValue total = object.value(QStringLiteral("total"));
    if (!total.isUndefined() && !total.isNull()) {
        // Null or absent means the total is unknown; a value that is present but not a whole
        // number fails the record rather than reading as unknown.
        rank.total = wholeNumber(total);
        if (!rank.total)
            return std::nullopt;
    }
    return rank;
}

} // namespace Velmora::Model
