#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Services {

// One search people type for a concept. Identified by its term.
struct RelatedSearch
{
    QString term;            // the autocomplete suggestion, lower-cased and trimmed
    qint64 demand = 0;       // 0…100
    qint64 conceptMatches = 0;
    bool viaExpansion = false;

    bool operator==(const RelatedSearch &) const = default;

    QString id() const { return term; }

    // Keys "term", "demand", "conceptMatches", "viaExpansion"; the last may be absent (false).
    QJsonObject toJson() const;
    static std::optional<RelatedSearch> fromJson(const QJsonObject &object, QString *error = nullptr);
};

inline size_t qHash(const RelatedSearch &search, size_t seed = 0) noexcept
{
    return qHashMulti(seed, search.term, search.demand, search.conceptMatches, search.viaExpansion);
}

// The related searches of a concept, best first, at most 12.
struct ConceptDemand
{
    QList<RelatedSearch> related;

    bool operator==(const ConceptDemand &) const = default;

    // {"related": [...]}; "related" is required.
    QJsonObject toJson() const;
    static std::optional<ConceptDemand> fromJson(const QJsonObject &object, QString *error = nullptr);
};

} // namespace Velmora::Services
