/*
 * Scores a term's opportunity as the geometric mean of its demand and the room its difficulty
 * leaves: demand 64, difficulty 75 gives 40.
 */
#include "Services/KeywordMetrics.h"

#include "Services/MetricRounding.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Services {

int KeywordMetrics::opportunity(int demand, int difficulty)
{
    if (demand < 0 || difficulty < 0)
        return -1;
    const double room = 100.0 - static_cast<double>(std::min(difficulty, 100));
    return roundHalfAwayFromZero(std::sqrt(static_cast<double>(demand) * room));
}

} // namespace Velmora::Services
