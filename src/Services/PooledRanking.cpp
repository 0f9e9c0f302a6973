/*
 * Reads a pooled ranking from JSON, all or nothing. The total and the app list are required, then
 * come the optional figures and icons; a failed check returns none, and a decode error thrown by
 * the JSON readers is turned into none as well. Whole numbers are checked as qint64 and narrowed
 * to int only after their range is known.
 */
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
        // Fits, because maxTotal is far below the largest int.
        ranking.total = int(*total);

        const QJsonArray apps = requireArray(object, QStringLiteral("apps"));
        if (apps.size() > Checks::maxApps)
            return std::nullopt;
        for (qsizetype i = 0; i < apps.size(); ++i) {
            const QJsonObject app = requireObjectAt(apps, i);
            // Half the maximum keeps the bound clear of rounding: as a double the full maximum
            // becomes 2^63, which no longer fits a qint64.
            const auto id = Checks::wholeNumber(app.value(QStringLiteral("id")), 1, std::numeric_limits<qint64>::max() / 2);
            const auto rank = Checks::wholeNumber(app.value(QStringLiteral("rank")), 1, 100000);
            if (!id || !rank)
                return std::nullopt;
            // Entries keep the order of the reply; they are not sorted by rank.
            ranking.apps.append(RankedApp{*id, int(*rank)});
        }

        // The lambda returns an empty optional both for an absent figure and for a bad one, so
        // this flag is what tells them apart. A demand of null stays unset, while 101 or 40.5 sets
        // the flag and the ranking is refused.
        bool outOfRange = false;
        const auto figure = [&](const QString &key, int high) -> std::optional<int> {
            const QJsonValue value = object.value(key);
            if (value.isUndefined() || value.isNull())
                return std::nullopt;
            const auto number = Checks::wholeNumber(value, 0, high);
            if (!number)
                outOfRange = true; // present but out of range: refuse the whole ranking
            return number ? std::optional<int>(int(*number)) : std::nullopt;
        };
        ranking.demand = figure(QStringLiteral("demand"), 100);
        ranking.difficulty = figure(QStringLiteral("difficulty"), 100);
        ranking.popularity = figure(QStringLiteral("popularity"), 100);
        ranking.confidence = figure(QStringLiteral("confidence"), 2);
        // Must follow all four reads, since any of them can set the flag.
        if (outOfRange)
            return std::nullopt;

        if (const auto icons = optionalArray(object, QStringLiteral("icons"))) {
            if (icons->size() > Checks::maxIcons)
                return std::nullopt;
            QStringList list;
            for (const QJsonValue &icon : *icons) {
                // The type is tested first because toString gives an empty string for a value that
                // is not a string.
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
