#pragma once

#include "Research/MarketPulse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Services {
class DerivedCache;
}

namespace Velmora::Research {

// One measured head term of a category.
struct MarketTerm
{
    QString term; // lower-cased and trimmed
    int demand = 0;
    int popularity = 0;
    int difficulty = 0;

    bool operator==(const MarketTerm &) const = default;

    // round(√(demand × (100 − difficulty))), a difficulty above 100 counting as 100; −1 when either
    // figure is negative.
    int opportunity() const;

    QJsonObject toJson() const;
    static MarketTerm fromJson(const QJsonObject &object);
};

// The search market of one category in one storefront.
struct MarketSummary
{
    QString genre;      // as the caller named it
    int demand = 0;     // rounded mean of the terms' demand
    int competition = 0; // rounded mean of their difficulty
    int opportunity = 0; // rounded mean of their opportunity
    QList<MarketTerm> terms; // highest opportunity first
    int sampleSize = 0;
    std::optional<MarketPulse> pulse;

    bool operator==(const MarketSummary &) const = default;

    // One sentence from the demand band (below 20, 20-49, 50 and up) and the competition band
    // (below 45, 45-69, 70 and up).
    QString verdict() const;

    // Keys in field order, "pulse" left out when absent; every other key is required. Throws
    // Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static MarketSummary fromJson(const QJsonObject &object);

    // The summary of measured terms (in the order they were measured) and their pulse.
    static MarketSummary of(const QString &genre, const QList<MarketTerm> &terms, std::optional<MarketPulse> pulse);
};

// The market read kept in the derived cache under the key while stored less than 12 hours ago; one
// that no longer reads is dropped.
std::optional<MarketSummary> cachedMarket(Services::DerivedCache &cache, const QString &key);
// Keeps the read under the key, dated now, and schedules a save.
void storeMarket(Services::DerivedCache &cache, const QString &key, const MarketSummary &summary);

} // namespace Velmora::Research
