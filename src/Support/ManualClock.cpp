/*
 * Simulates time for coroutines: sleep() puts a record in a list and suspends, and moving the
 * clock resumes the records that are due. Timeouts, cancellation and destruction all go through
 * wake(), which notes the cause, removes the record and resumes the coroutine inline. Code run by
 * a resumed coroutine may therefore change the list or the time before wake() returns.
 */
#include "Support/ManualClock.h"

#include <QTimeZone>

#include <algorithm>

namespace Velmora::Support {

struct ManualClock::SleepAwaiter
{
    std::list<Sleeper>::iterator sleeper;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { sleeper->waiter = waiter; }
    void await_resume() const noexcept {}
};

ManualClock::ManualClock() : ManualClock(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)) {}

ManualClock::ManualClock(const QDateTime &start) : m_now(start) {}

ManualClock::~ManualClock()
{
    // Set before the loop, so a woken coroutine that sleeps again throws instead of refilling the
    // list.
    m_closing = true;
    while (!m_sleepers.empty())
        wake(m_sleepers.begin(), true);
}

QDateTime ManualClock::now() const
{
    return m_now;
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    cancel.checkCancelled();
    if (m_closing)
        throw CancelledError();
    if (duration.count() <= 0)
        co_return;
    bool cancelled = false;
    // The record points at a local of this coroutine, whose frame lives while it is suspended.
    // List iterators stay valid as other sleepers come and go.
    auto sleeper = m_sleepers.insert(m_sleepers.end(),
                                     Sleeper{m_now.addMSecs(duration.count()), m_nextOrder++, {}, &cancelled});
    auto registration = cancel.onCancel([this, sleeper] { wake(sleeper, true); });
    co_await SleepAwaiter{sleeper};
    // The sleeper is gone from the list now; the registration must not touch it again.
    registration.reset();
    if (cancelled)
        throw CancelledError();
}

void ManualClock::setNow(const QDateTime &time)
{
    m_now = time;
    wakeDue(time);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const QDateTime target = m_now.addMSecs(step.count());
    wakeDue(target);
    // A resumed sleeper may have moved the clock beyond the target; it is not pulled back.
    if (target > m_now)
        m_now = target;
}

int ManualClock::pendingSleepers() const
{
    return int(m_sleepers.size());
}

void ManualClock::wakeDue(const QDateTime &until)
{
    // The minimum is searched afresh each round because wake() runs code that can add or remove
    // sleepers.
    for (;;) {
        auto due = std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper &a, const Sleeper &b) {
            return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
        });
        if (due == m_sleepers.end() || due->deadline > until)
            return;
        if (due->deadline > m_now)
            m_now = due->deadline;
        wake(due, false);
    }
}

void ManualClock::wake(std::list<Sleeper>::iterator sleeper, bool cancelled)
{
    // The handle is copied and the record erased before resuming, since the coroutine may finish
    // and take its cancelled flag with it.
    auto waiter = sleeper->waiter;
    *sleeper->cancelled = cancelled;
    m_sleepers.erase(sleeper);
    if (waiter)
        waiter.resume();
}

} // namespace Velmora::Support
