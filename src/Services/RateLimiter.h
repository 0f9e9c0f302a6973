#pragma once

#include "Support/Clock.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Velmora::Services {

// Keeps a minimum spacing between the requests to one App Store service.
// Waiting requests form two FIFO queues; each grant comes at
// max(now, last grant + spacing, end of a pause the service asked for) and goes
// to the first user request when one is waiting, else to the first background request. While a
// person's work holds the pacer (holdForUser), background requests wait even when no user request
// does: that work asks its next request a moment after the last one is answered, and a background
// request granted in between would take its slot. Work of a cancellation token lifted to user
// priority (a person came to wait for it) counts as user work. All time goes through the injected
// clock. Main thread only.
class RateLimiter final
{
public:
    // Keeps the requests of one piece of work at user priority while it lives. Move-only.
    class Lift final
    {
    public:
        Lift() = default;
        Lift(Lift &&other) noexcept;
        Lift &operator=(Lift &&other) noexcept;
        Lift(const Lift &) = delete;
        Lift &operator=(const Lift &) = delete;
        ~Lift();

    private:
        friend class RateLimiter;
        Lift(std::weak_ptr<RateLimiter *> limiter, Support::CancelToken work)
            : m_limiter(std::move(limiter)), m_work(std::move(work))
        {
        }
        // The pacer may go first (its client with it) while work that holds this still winds down.
        std::weak_ptr<RateLimiter *> m_limiter;
        Support::CancelToken m_work;
    };
    // Holds background requests back while it lives. Move-only.
    class UserHold final
    {
    public:
        UserHold() = default;
        UserHold(UserHold &&other) noexcept : m_limiter(std::move(other.m_limiter)) {}
        UserHold &operator=(UserHold &&other) noexcept;
        UserHold(const UserHold &) = delete;
        UserHold &operator=(const UserHold &) = delete;
        ~UserHold();

    private:
        friend class RateLimiter;
        explicit UserHold(std::weak_ptr<RateLimiter *> limiter) : m_limiter(std::move(limiter)) {}
        std::weak_ptr<RateLimiter *> m_limiter;
    };

    RateLimiter(std::chrono::milliseconds spacing, std::shared_ptr<Support::Clock> clock);
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;
    ~RateLimiter();

    // Returns when this request may go out, with the priority it was let through at (user for
    // background work lifted meanwhile). A cancelled context leaves the queue and throws
    // Support::CancelledError; so does `givesWayOn` firing while the request waits at background
    // priority.
    QCoro::Task<Support::FetchPriority> acquire(Support::FetchContext context, Support::CancelToken givesWayOn = {});

    // The requests under `work` (the cancellation of one piece of background work, which nothing
    // else shares) count as user requests while the returned lift lives: those waiting move to the
    // back of the user queue, later ones join it. A default token, shared by all work without a
    // cancellation, lifts nothing.
    [[nodiscard]] Lift lift(Support::CancelToken work);
    // A person (`asker` at user priority) who comes to share `work` that waits at background priority
    // lifts it: the lift to keep while they share it, or none when there is nothing to lift.
    [[nodiscard]] std::shared_ptr<Lift> liftFor(const Support::FetchContext &asker, const Support::FetchContext &work);
    // The priority a request under `context` waits at.
    Support::FetchPriority priorityOf(const Support::FetchContext &context) const;
    // While a hold lives no background request is let through; the last one released lets them
    // go again. Only work that is bound to end holds the pacer (a person's refresh), and work it
    // awaits must wait at user priority (lift it), or the two would wait for each other.
    [[nodiscard]] UserHold holdForUser();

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
    void unlift(const Support::CancelToken &work);
    void release();

    std::chrono::milliseconds m_spacing;
    std::shared_ptr<Support::Clock> m_clock;
    std::deque<Waiter *> m_user;
    std::deque<Waiter *> m_background;
    std::optional<QDateTime> m_lastGrant;
    std::optional<QDateTime> m_pausedUntil;
    // Lifted work, once per live lift.
    std::vector<Support::CancelToken> m_lifted;
    int m_userHolds = 0;
    // What lifts and holds reach the pacer through; gone with it.
    std::shared_ptr<RateLimiter *> m_anchor = std::make_shared<RateLimiter *>(this);
};

} // namespace Velmora::Services
