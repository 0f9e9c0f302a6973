#include "Services/PooledRanking.h"

#include "Services/PooledDataChecks.h"
#include "Support/Json.h"

#include <QJsonArray>

#include <limits>

namespace Velmora::Services {

namespace {

constexpr qint64 maxTotal = 100000000;

} // namespace

std::optional<PooledRanking> PooledRanking::fromJson(const QJsonObject &object)
{
    using namespace Velmora::Support;
    using Checks = PooledDataChecks;
    try {
        PooledRanking ranking;
        const auto total = Checks::wholeNumber(object.value(QStringLiteral("total")), 0, maxTotal);
        if (!total)
            return std::nullopt;
        ranking.total = int(*total);

        const QJsonArray apps = requireArray(object, QStringLiteral("apps"));
        if (apps.size() > Checks::maxApps)
            return std::nullopt;
        for (qsizetype i = 0; i < apps.size(); ++i) {
            const QJsonObject app = requireObjectAt(apps, i);
            const auto id = Checks::wholeNumber(app.value(QStringLiteral("id")), 1, std::numeric_limits<qint64>::max() / 2);
            const auto rank = Checks::wholeNumber(app.value(QStringLiteral("rank")), 1, 100000);
            if (!id || !rank)
                return std::nullopt;
            ranking.apps.append(RankedApp{*id, int(*rank)});
        }

        const auto figure = [&](const QString &key, int high) -> std::optional<std::optional<int>> {
            const QJsonValue value = object.value(key);
            if (value.isUndefined() || value.isNull())
                return std::optional<int>();
            const auto number = Checks::wholeNumber(value, 0, high);
            if (!number)
                return std::nullopt; // present but out of range: refuse the whole ranking
            return std::optional<int>(int(*number));
        };
        const auto demand = figure(QStringLiteral("demand"), 100);
        const auto difficulty = figure(QStringLiteral("difficulty"), 100);
        const auto popularity = figure(QStringLiteral("popularity"), 100);
        const auto confidence = figure(QStringLiteral("confidence"), 2);
        if (!demand || !difficulty || !popularity || !confidence)
            return std::nullopt;
        ranking.demand = *demand;
        ranking.difficulty = *difficulty;
        ranking.popularity = *popularity;
        ranking.confidence = *confidence;

        if (const auto icons = optionalArray(object, QStringLiteral("icons"))) {
            if (icons->size() > Checks::maxIcons)
                return std::nullopt;
            QStringList list;
            for (const QJsonValue &icon : *icons) {
                if (!icon.isString() || !Checks::isHttpsUrl(icon.toString()))
                    return std::nullopt;
                list.append(icon.toString());
            }
            ranking.icons = list;
        }
        return ranking;
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

} // namespace Velmora::Services
