#pragma once

#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <memory>

namespace Velmora::Support {

// The time source of everything that waits or dates things, injected so tests control time.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Resumes after `duration` of this clock's time; throws CancelledError when `cancel` fires first
    // (or already has). A zero or negative duration returns at once.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) = 0;
    // The same for waits of hours or days, on time that keeps counting while the computer is
    // suspended (a day-long wait then ends a day after it began, asleep or not). Default: sleep().
    virtual QCoro::Task<> sleepContinuous(std::chrono::milliseconds duration, CancelToken cancel = {});

    // Resumes only when `cancel` fires, then throws CancelledError: the long waits of test clocks
    // that jump over every sleep, where a background loop would otherwise never stop.
    static QCoro::Task<> waitForCancel(CancelToken cancel);

    // The process-wide wall clock (a SystemClock).
    static std::shared_ptr<Clock> system();
};

} // namespace Velmora::Support
