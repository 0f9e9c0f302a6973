/*
 * Builds the string keys for cached sweep results, per-app values and subtitles, and converts
 * lists of standings to JSON arrays and back.
 */
#include "Research/RankingScanCache.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Velmora::Research {

QString missedKey(const QString &sweepKey)
{
    return sweepKey + QStringLiteral("|missed");
}

QString appKeyIn(qint64 trackId, const QString &countryCode)
{
    return QString::number(trackId) + QLatin1Char('-') + countryCode;
}

QString subtitleKey(qint64 trackId, const QString &countryCode)
{
    return QStringLiteral("sub|") + countryCode + QLatin1Char('|') + QString::number(trackId);
}

QJsonValue encodeRanks(const QList<Model::AppKeywordRank> &ranks)
{
    QJsonArray array;
    for (const Model::AppKeywordRank &rank : ranks)
        array.append(rank.toJson());
    return array;
}

std::optional<QList<Model::AppKeywordRank>> decodeRanks(const std::optional<QJsonValue> &value)
{
    // An empty array passes and decodes to an empty list, which stays distinct from having no
    // value.
    if (!value || !value->isArray())
        return std::nullopt;
    QList<Model::AppKeywordRank> ranks;
    for (const QJsonValue &element : value->toArray()) {
        auto rank = element.isObject() ? Model::AppKeywordRank::fromJson(element.toObject()) : std::nullopt;
        // One unreadable element discards the whole list, so a caller gets the complete standings
        // in their stored order or none.
        if (!rank)
            return std::nullopt;
        ranks.append(*rank);
    }
    return ranks;
}

} // namespace Velmora::Research
