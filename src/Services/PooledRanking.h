#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace Velmora::Services {

// A term's ranking as other installations observed it, with the figures they measured.
struct PooledRanking {
    struct RankedApp {
        qint64 id = 0;
        int rank = 0; // 1-based place
        bool operator==(const RankedApp &) const = default;
    };

    int total = 0;
    QList<RankedApp> apps;
    std::optional<int> demand;
    std::optional<int> difficulty;
    std::optional<int> popularity;
    std::optional<int> confidence;
    std::optional<QStringList> icons;

    // Reads {"total", "apps": [{"id", "rank"}], "demand", "difficulty", "popularity", "confidence",
    // "icons"}. None when a key has the wrong type or a value is out of range: figures 0-100, confidence
    // 0-2, total not negative, at most 200 apps with ids and places from 1, icons only https addresses.
    static std::optional<PooledRanking> fromJson(const QJsonObject &object);

    bool operator==(const PooledRanking &) const = default;
};

} // namespace Velmora::Services
