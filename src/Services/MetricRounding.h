#pragma once

namespace Velmora::Services {

// Nearest integer, halves away from zero. Values that miss a true half only by
// floating-point error (0.7 × 45 is stored as 31.4999…) count as halves, so a
// figure never depends on how a product happened to be represented.
// Not-a-number gives 0; results beyond the int range are held at its ends.
int roundHalfAwayFromZero(double value);

} // namespace Velmora::Services
