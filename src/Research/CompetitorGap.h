#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

// A search term a competitor ranks for and the tracked app does not. Kept in memory only.
struct CompetitorGap
{
    QString term;          // as the competitor's suggestions gave it
    int theirPosition = 0; // the competitor's 1-based place among the term's results
    int popularity = 0;    // 0…100
    int difficulty = 0;    // 0…100
    qint64 total = 0;      // the term's number of results

    bool operator==(const CompetitorGap &) const = default;

    // round(√(popularity × max(0, 100 − difficulty))), halves away from zero; none when either
    // figure is negative (not measured).
    std::optional<int> opportunity() const;
};

// Best opportunities first; unknown ones last; equal ones keep their order.
void sortGaps(QList<CompetitorGap> &gaps);

} // namespace Velmora::Research
