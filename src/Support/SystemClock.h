#pragma once

#include "Support/Clock.h"

namespace Velmora::Support {

// Wall-clock time (UTC) and timer-based sleeping on the calling thread's event loop. Continuous
// sleeps run on the boot-time clock, which counts the time the computer spends suspended.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override;
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds duration, CancelToken cancel = {}) override;
};

} // namespace Velmora::Support
