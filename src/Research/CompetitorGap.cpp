/*
 * Scores a gap from its popularity and the room its difficulty leaves, and sorts gaps by that
 * score.
 */
#include "Research/CompetitorGap.h"

#include "Services/MetricRounding.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Research {

std::optional<int> CompetitorGap::opportunity() const
{
    if (popularity < 0 || difficulty < 0)
        return std::nullopt;
    const double room = std::max(0, 100 - difficulty);
    // Popularity 50 at difficulty 80 gives √(50 × 20) ≈ 31.6, so 32.
    return Services::roundHalfAwayFromZero(std::sqrt(double(popularity) * room));
}

void sortGaps(QList<CompetitorGap> &gaps)
{
    std::stable_sort(gaps.begin(), gaps.end(), [](const CompetitorGap &a, const CompetitorGap &b) {
        const std::optional<int> left = a.opportunity();
        const std::optional<int> right = b.opportunity();
        // Two unscored gaps compare false both ways, which keeps the ordering valid.
        if (!right)
            return bool(left);
        return left && *left > *right;
    });
}

} // namespace Velmora::Research
