#include "Support/Clock.h"

#include "Support/SystemClock.h"

namespace Velmora::Support {

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace Velmora::Support
