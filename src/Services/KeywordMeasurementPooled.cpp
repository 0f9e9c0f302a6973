#include "Services/KeywordMeasurement.h"

#include "Services/CacheClient.h"
#include "Services/PooledDataChecks.h"

#include <QDebug>

namespace Velmora::Services {

namespace {

// A pooled demand below this was guessed from the number of competing apps.
constexpr int autocompleteDemandFloor = 15;

// The pool keeps at most this many apps of a term, so a larger total is complete at that many.
bool isComplete(const PooledRanking &reading)
{
    const qsizetype apps = reading.apps.size();
    if (reading.total <= PooledDataChecks::maxApps)
        return apps >= reading.total;
    return apps >= PooledDataChecks::maxApps;
}

} // namespace

std::optional<KeywordMetrics> pooledMetrics(const PooledRanking &reading, qint64 appId)
{
    if (!isComplete(reading) || !reading.demand || !reading.difficulty || !reading.popularity)
        return std::nullopt;

    KeywordMetrics metrics;
    for (const PooledRanking::RankedApp &app : reading.apps) {
        if (app.id == appId) {
            metrics.position = app.rank;
            break;
        }
    }
    metrics.difficulty = *reading.difficulty;
    metrics.popularity = *reading.popularity;
    metrics.demand = *reading.demand;
    metrics.confidence = reading.confidence.value_or(0);
    metrics.demandSource = *reading.demand < autocompleteDemandFloor ? Model::DemandSource::competitionProxy
                                                                      : Model::DemandSource::autocomplete;
    metrics.adsImpressions = 0;
    metrics.rankedAppsTotal = reading.total;
    metrics.topIcons = reading.icons.value_or(QStringList{});
    return metrics;
}

QCoro::Task<std::optional<KeywordMetrics>> loadPooledRanking(QString term, Model::Country country, qint64 appId,
                                                             CacheClient &cache)
{
    std::optional<PooledRanking> reading;
    try {
        reading = co_await cache.fetchRanking(term, country.code);
    } catch (const std::exception &error) {
        // The caller falls back to a live measurement, so a pool failure only costs a search.
        qInfo() << "Pooled ranking unavailable:" << error.what();
        co_return std::nullopt;
    }
    if (!reading)
        co_return std::nullopt;
    co_return pooledMetrics(*reading, appId);
}

} // namespace Velmora::Services
