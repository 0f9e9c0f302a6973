#pragma once

#include "Support/Clock.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace Velmora::Services {

// Keeps a minimum spacing between the requests to one App Store service.
// Waiting requests form two FIFO queues; each grant comes at
// max(now, last grant + spacing, end of a pause the service asked for) and goes
// to the first user request when one is waiting, else to the first background request. All time goes through the
// injected clock. Main thread only.
class RateLimiter final
{
public:
    RateLimiter(std::chrono::milliseconds spacing, std::shared_ptr<Support::Clock> clock);
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;
    ~RateLimiter();

    // Returns when this request may go out. A cancelled context leaves the
    // queue and throws Support::CancelledError.
    QCoro::Task<> acquire(Support::FetchContext context);

    // The service asked for a pause (a Retry-After): no grant before `duration` from now, at most
    // maxPause. A shorter pause than one already in force changes nothing.
    void pause(std::chrono::milliseconds duration);
    static constexpr std::chrono::milliseconds maxPause{60000};

    std::chrono::milliseconds spacing() const { return m_spacing; }
    int waiting(Support::FetchPriority priority) const;

private:
    struct Waiter;

    Waiter *next() const;
    // When the next grant may come (none: at once); mends a clock that was set back.
    std::optional<QDateTime> dueTime(const QDateTime &now);
    // Removes a waiter from its queue; when that changes who is next, wakes the new one.
    void remove(Waiter *waiter);
    void wakeNext();

    std::chrono::milliseconds m_spacing;
    std::shared_ptr<Support::Clock> m_clock;
    std::deque<Waiter *> m_user;
    std::deque<Waiter *> m_background;
    std::optional<QDateTime> m_lastGrant;
    std::optional<QDateTime> m_pausedUntil;
};

} // namespace Velmora::Services
