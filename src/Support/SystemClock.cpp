/*
 * Suspends coroutines on real timers driven by the Qt event loop. Both sleeps follow one pattern:
 * a timer or a cancellation fires a local Wakeup, the coroutine resumes, detaches the callbacks
 * and then asks the token which of the two happened.
 */
#include "Support/SystemClock.h"

#include "Support/DeleteLater.h"
#include "Support/Wakeup.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Velmora::Support {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    cancel.checkCancelled();
    if (duration.count() <= 0)
        co_return;
    Wakeup wakeup;
    LaterPtr<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [&wakeup] { wakeup.fire(); });
    auto registration = cancel.onCancel([&wakeup, t = timer.get()] {
        t->stop();
        wakeup.fire();
    });
    timer->start(duration);
    co_await wakeup.wait();
    // The callbacks hold references to locals of this frame, so they are detached before the
    // coroutine can end.
    registration.reset();
    timer->disconnect();
    cancel.checkCancelled();
}

QCoro::Task<> SystemClock::sleepContinuous(std::chrono::milliseconds duration, CancelToken cancel)
{
    cancel.checkCancelled();
    if (duration.count() <= 0)
        co_return;
    // The event loop's timers run on the monotonic clock, which stops while the computer is
    // suspended; a timer descriptor on the boot-time clock does not.
    const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // Without a descriptor the wait falls back to the ordinary sleep, which does not count
    // suspended time.
    if (descriptor < 0) {
        auto sleeping = sleep(duration, cancel);
        co_await sleeping;
        co_return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(seconds.count());
    // The remainder below one second: 1500 ms becomes 1 s and 500000000 ns. An all-zero value
    // would disarm the timer, which the early return for durations up to zero rules out.
    spec.it_value.tv_nsec = long(std::chrono::nanoseconds(duration - seconds).count());
    if (::timerfd_settime(descriptor, 0, &spec, nullptr) != 0) {
        ::close(descriptor);
        auto sleeping = sleep(duration, cancel);
        co_await sleeping;
        co_return;
    }
    Wakeup wakeup;
    LaterPtr<QSocketNotifier> notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read));
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&wakeup, descriptor, n = notifier.get()] {
        std::uint64_t expirations = 0;
        // An expired timer delivers an 8-byte count. Any other read result leaves the coroutine
        // waiting for the next activation.
        if (::read(descriptor, &expirations, sizeof expirations) == ssize_t(sizeof expirations)) {
            n->setEnabled(false);
            wakeup.fire();
        }
    });
    auto registration = cancel.onCancel([&wakeup, n = notifier.get()] {
        n->setEnabled(false);
        wakeup.fire();
    });
    co_await wakeup.wait();
    registration.reset();
    notifier->disconnect();
    // The notifier must stop watching before its descriptor is closed, as the number may be
    // reused.
    notifier->setEnabled(false);
    ::close(descriptor);
    cancel.checkCancelled();
}

} // namespace Velmora::Support
