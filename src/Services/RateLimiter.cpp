/*
 * Queues the coroutines that call acquire() and lets them through one at a time, spaced by the
 * clock. A waiter lives in its coroutine's frame and the queues hold pointers to it. The one
 * next() names sleeps until dueTime(), while others suspend on their signal. Nothing polls, so
 * whatever puts a suspended waiter in front has to call wakeNext(). Lifts and holds reach back
 * through a weak anchor and may outlive the limiter.
 */
#include "Services/RateLimiter.h"

#include "Support/CancelToken.h"

#include <algorithm>
#include <coroutine>
#include <utility>

namespace Velmora::Services {

using Support::FetchPriority;

// A flag one coroutine waits on; fire() resumes it inline, or makes the next
// wait return at once when nobody waits yet.
struct RateLimiter::Waiter {
    FetchPriority priority = FetchPriority::user;
    Support::CancelToken work;
    std::coroutine_handle<> suspended;
    bool fired = false;

    // Fired when this waiter becomes the next in line, or on cancellation.
    void fire()
    {
        fired = true;
        // The handle is cleared before the resume because the coroutine may suspend again and
        // store a new one, or finish and take this waiter with it; nothing here touches the waiter
        // afterwards.
        if (auto handle = std::exchange(suspended, {}))
            handle.resume();
    }

    struct Awaiter {
        Waiter *waiter;
        bool await_ready() const noexcept { return waiter->fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->suspended = handle; }
        // Uses up the flag so that the next wait suspends again; a leftover fire costs one extra
        // pass of the loop in acquire().
        void await_resume() const noexcept { waiter->fired = false; }
    };
    Awaiter signal() { return Awaiter{this}; }
};

RateLimiter::RateLimiter(std::chrono::milliseconds spacing, std::shared_ptr<Support::Clock> clock)
    : m_spacing(std::max(spacing, std::chrono::milliseconds(0))), m_clock(std::move(clock))
{
}

RateLimiter::~RateLimiter() = default;

int RateLimiter::waiting(FetchPriority priority) const
{
    return static_cast<int>(priority == FetchPriority::user ? m_user.size() : m_background.size());
}

RateLimiter::Waiter *RateLimiter::next() const
{
    if (!m_user.empty())
        return m_user.front();
    return m_background.empty() || m_userHolds > 0 ? nullptr : m_background.front();
}

RateLimiter::Lift::Lift(Lift &&other) noexcept
    : m_limiter(std::move(other.m_limiter)), m_work(std::move(other.m_work))
{
}

RateLimiter::Lift &RateLimiter::Lift::operator=(Lift &&other) noexcept
{
    if (this != &other) {
        if (const auto limiter = m_limiter.lock())
            (*limiter)->unlift(m_work);
        m_limiter = std::move(other.m_limiter);
        m_work = std::move(other.m_work);
    }
    return *this;
}

RateLimiter::Lift::~Lift()
{
    if (const auto limiter = m_limiter.lock())
        (*limiter)->unlift(m_work);
}

RateLimiter::UserHold &RateLimiter::UserHold::operator=(UserHold &&other) noexcept
{
    if (this != &other) {
        if (const auto limiter = m_limiter.lock())
            (*limiter)->release();
        m_limiter = std::move(other.m_limiter);
    }
    return *this;
}

RateLimiter::UserHold::~UserHold()
{
    if (const auto limiter = m_limiter.lock())
        (*limiter)->release();
}

RateLimiter::Lift RateLimiter::lift(Support::CancelToken work)
{
    if (work == Support::CancelToken())
        return {};
    // One entry per lift, duplicates included: with two lifts of the same work, the end of the
    // first erases one entry and the work stays at user priority until the second ends.
    m_lifted.push_back(work);
    // Its waiting requests join the user queue in their order.
    const Waiter *before = next();
    for (auto it = m_background.begin(); it != m_background.end();) {
        if ((*it)->work == work) {
            (*it)->priority = FetchPriority::user;
            m_user.push_back(*it);
            it = m_background.erase(it);
        } else {
            ++it;
        }
    }
    // With A and B in the background queue, no user request waiting and B lifted, next() changes
    // from A to B, which is suspended on its signal and would stay so without a wake.
    if (next() != before)
        wakeNext();
    return Lift(m_anchor, std::move(work));
}

std::shared_ptr<RateLimiter::Lift> RateLimiter::liftFor(const Support::FetchContext &asker,
                                                        const Support::FetchContext &work)
{
    if (priorityOf(asker) != FetchPriority::user || priorityOf(work) != FetchPriority::background)
        return nullptr;
    return std::make_shared<Lift>(lift(work.cancel));
}

// Affects later requests; those that lift() already moved stay in the user queue.
void RateLimiter::unlift(const Support::CancelToken &work)
{
    if (const auto found = std::find(m_lifted.begin(), m_lifted.end(), work); found != m_lifted.end())
        m_lifted.erase(found);
}

FetchPriority RateLimiter::priorityOf(const Support::FetchContext &context) const
{
    if (context.priority == FetchPriority::user
        || std::find(m_lifted.cbegin(), m_lifted.cend(), context.cancel) != m_lifted.cend())
        return FetchPriority::user;
    return FetchPriority::background;
}

RateLimiter::UserHold RateLimiter::holdForUser()
{
    ++m_userHolds;
    return UserHold(m_anchor);
}

void RateLimiter::release()
{
    if (--m_userHolds == 0)
        wakeNext();
}

void RateLimiter::wakeNext()
{
    // A waiter asleep on the clock just gets its flag set, so a surplus wake makes it loop once
    // more and nothing else.
    if (Waiter *waiter = next())
        waiter->fire();
}

void RateLimiter::remove(Waiter *waiter)
{
    // Read before the erase, after which next() no longer names this waiter.
    const bool wasNext = next() == waiter;
    auto &queue = waiter->priority == FetchPriority::user ? m_user : m_background;
    queue.erase(std::remove(queue.begin(), queue.end(), waiter), queue.end());
    if (wasNext)
        wakeNext();
}

void RateLimiter::pause(std::chrono::milliseconds duration)
{
    // A request for 120 s becomes 60 s and a negative one becomes 0. A sleeping waiter is not
    // woken; it meets the later time when it wakes and asks dueTime() again.
    const QDateTime until = m_clock->now().addMSecs(std::clamp(duration, std::chrono::milliseconds(0), maxPause).count());
    if (!m_pausedUntil || *m_pausedUntil < until)
        m_pausedUntil = until;
}

std::optional<QDateTime> RateLimiter::dueTime(const QDateTime &now)
{
    // A wall clock set back would otherwise hold requests until it catches up.
    if (m_lastGrant && now < *m_lastGrant)
        m_lastGrant = now;
    if (m_pausedUntil && now.msecsTo(*m_pausedUntil) > maxPause.count())
        m_pausedUntil = now.addMSecs(maxPause.count());
    std::optional<QDateTime> due;
    if (m_lastGrant)
        due = m_lastGrant->addMSecs(m_spacing.count());
    // The later of the two wins: a last grant at 12:00:00 with 3 s spacing gives 12:00:03, and a
    // pause until 12:00:10 moves that to 12:00:10.
    if (m_pausedUntil && (!due || *due < *m_pausedUntil))
        due = m_pausedUntil;
    return due;
}

QCoro::Task<FetchPriority> RateLimiter::acquire(Support::FetchContext context, Support::CancelToken givesWayOn)
{
    context.cancel.checkCancelled();

    Waiter self;
    self.priority = priorityOf(context);
    self.work = context.cancel;
    (self.priority == FetchPriority::user ? m_user : m_background).push_back(&self);

    // Leaves the queue on every exit that is not a grant (cancellation, a destroyed coroutine).
    struct Leave {
        RateLimiter *limiter;
        Waiter *waiter;
        bool granted = false;
        ~Leave()
        {
            if (!granted)
                limiter->remove(waiter);
        }
    } leave{this, &self};

    // The wait ends with the work, or when it is to give way while it still waits in the background.
    Support::CancelSource ended;
    const Support::CancelRegistration onCancel = context.cancel.onCancel([&ended] { ended.cancel(); });
    // The priority is read when the token fires, so work lifted in the meantime keeps waiting.
    const Support::CancelRegistration onGiveWay = givesWayOn.onCancel([&self, &ended] {
        if (self.priority == FetchPriority::background)
            ended.cancel();
    });
    const Support::CancelToken wait = ended.token();
    // Resumes a waiter suspended on its signal, so that checkCancelled() at the top of the loop
    // can throw.
    const Support::CancelRegistration onEnded = wait.onCancel([&self] { self.fire(); });

    for (;;) {
        wait.checkCancelled();
        if (next() != &self) {
            co_await self.signal();
            continue;
        }
        const QDateTime now = m_clock->now();
        if (const std::optional<QDateTime> due = dueTime(now); due && now < *due) {
            // A user request that arrives meanwhile becomes next and sleeps to the
            // same time; whoever wakes checks again who is next.
            co_await m_clock->sleep(std::chrono::milliseconds(now.msecsTo(*due)), wait);
            continue;
        }
        // Set before wakeNext(), which may run the next waiter inline: that one must find this
        // grant to work out its own due time.
        m_lastGrant = now;
        leave.granted = true;
        // Looked up again, as a lift may have moved this waiter since it was queued.
        auto &queue = self.priority == FetchPriority::user ? m_user : m_background;
        queue.erase(std::remove(queue.begin(), queue.end(), &self), queue.end());
        wakeNext();
        co_return self.priority;
    }
}

} // namespace Velmora::Services
