#pragma once

#include "Model/DemandSource.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace Velmora::Research {

// A niche search term found around an app's seed phrases, with its demand and how strongly the
// seeds lead to it.
struct TrendingKeyword
{
    QString text;       // lower-case
    int demand = 0;     // 0…100
    int relevance = 0;  // 0…100
    int confidence = 0; // 0 proxy only, 1 autocomplete, 2 Apple Ads
    Model::DemandSource source = Model::DemandSource::competitionProxy;
    int adsImpressions = 0;

    bool operator==(const TrendingKeyword &) const = default;

    // {"text", "demand", "relevance", "confidence", "source" (the source's raw value), "adsImpressions"}.
    QJsonObject toJson() const;
    // Every key is required. Throws Support::JsonDecodeError naming the key.
    static TrendingKeyword fromJson(const QJsonObject &object);
};

inline size_t qHash(const TrendingKeyword &keyword, size_t seed = 0) noexcept
{
    return qHashMulti(seed, keyword.text, keyword.demand, keyword.relevance, keyword.confidence,
                      static_cast<int>(keyword.source), keyword.adsImpressions);
}

} // namespace Velmora::Research
