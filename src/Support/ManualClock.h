#pragma once

#include "Support/Clock.h"

#include <coroutine>
#include <list>

namespace Velmora::Support {

// A clock that only moves when told to. Sleepers wait without real time passing; advance()
// wakes them. Single-threaded (tests and the main thread).
class ManualClock final : public Clock
{
public:
    // Starts at 2026-01-01T00:00:00Z unless given another start.
    ManualClock();
    explicit ManualClock(const QDateTime &start);
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;
    // Sleepers still waiting are woken with CancelledError (as is any sleep begun meanwhile).
    ~ManualClock() override;

    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override;

    // Moves the time to `time` (forward or back) and wakes sleepers that are then due.
    void setNow(const QDateTime &time);
    // Moves the time forward step by step: each due sleeper, earliest deadline first (ties in the
    // order they began), is resumed with now() at its deadline, so sleeps started by a woken
    // sleeper that fall inside the interval are woken too. Ends with now() = old now + step.
    void advance(std::chrono::milliseconds step);
    // Sleepers not yet woken or cancelled.
    int pendingSleepers() const;

private:
    struct Sleeper
    {
        QDateTime deadline;
        unsigned long long order = 0;
        std::coroutine_handle<> waiter;
        bool *cancelled = nullptr;
    };
    struct SleepAwaiter;

    void wakeDue(const QDateTime &until);
    void wake(std::list<Sleeper>::iterator sleeper, bool cancelled);

    QDateTime m_now;
    std::list<Sleeper> m_sleepers;
    unsigned long long m_nextOrder = 0;
    bool m_closing = false;
};

} // namespace Velmora::Support
