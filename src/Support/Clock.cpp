/*
 * Supplies one process-wide system clock, created on first use, and default waits built on sleep
 * and Wakeup.
 */
#include "Support/Clock.h"

#include "Support/SystemClock.h"
#include "Support/Wakeup.h"

namespace Velmora::Support {

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

QCoro::Task<> Clock::sleepContinuous(std::chrono::milliseconds duration, CancelToken cancel)
{
    auto sleeping = sleep(duration, cancel);
    co_await sleeping;
}

QCoro::Task<> Clock::waitForCancel(CancelToken cancel)
{
    cancel.checkCancelled();
    Wakeup wakeup;
    // The callback points at the local wakeup, which is declared first so that it outlives the
    // registration.
    auto registration = cancel.onCancel([&wakeup] { wakeup.fire(); });
    co_await wakeup.wait();
    registration.reset();
    cancel.checkCancelled();
}

} // namespace Velmora::Support
