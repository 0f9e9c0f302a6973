#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Velmora::Model {

// A known standing of an app for one term; identified by term.
// JSON keys: "term", "position", "popularity", "difficulty", "topIcons", "total".
struct AppKeywordRank
{
    QString term;
    int position = 0; // 1-based place in the term's results; 0 when absent
    int popularity = 0;
    int difficulty = 0;
    QStringList topIcons;
    std::optional<int> total; // number of apps ranking for the term

    bool operator==(const AppKeywordRank &) const = default;

    // "total" is left out when none.
    QJsonObject toJson() const;
    // None when "term", "position", "popularity" or "difficulty" is missing or
    // of the wrong type, or "topIcons"/"total" are present with the wrong type.
    // An absent "topIcons" reads as empty.
    static std::optional<AppKeywordRank> fromJson(const QJsonObject &object);
};

inline size_t qHash(const AppKeywordRank &rank, size_t seed = 0)
{
    return qHashMulti(seed, rank.term, rank.position, rank.popularity, rank.difficulty, rank.topIcons,
                      rank.total.value_or(-1), rank.total.has_value());
}

} // namespace Velmora::Model
