/*
 * Rounds the absolute value and puts the sign back afterwards, so 2.5 gives 3 and -2.5 gives -3.
 */
#include "Services/MetricRounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::Services {

int roundHalfAwayFromZero(double value)
{
    if (std::isnan(value))
        return 0;
    const double magnitude = std::abs(value);
    const double whole = std::floor(magnitude);
    // Grows with the magnitude, as floating-point error does: 31.4999… reaches the half and gives
    // 32, while 31.49 stays 31.
    const double tolerance = 1e-12 * std::max(1.0, magnitude);
    const double rounded = (magnitude - whole) + tolerance >= 0.5 ? whole + 1.0 : whole;
    const double signedRounded = std::signbit(value) ? -rounded : rounded;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Clamped while still a double, since casting one beyond the int range is undefined.
    return static_cast<int>(std::clamp(signedRounded, lowest, highest));
}

} // namespace Velmora::Services
