#include "Services/BackgroundPriority.h"
#include "Services/RateLimiter.h"

#include "Support/CancelToken.h"
#include "Support/ManualClock.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Velmora::Services;
using namespace std::chrono_literals;
using Velmora::Support::CancelledError;
using Velmora::Support::CancelSource;
using Velmora::Support::FetchContext;
using Velmora::Support::FetchPriority;
using Velmora::Support::ManualClock;

namespace {

struct Grant {
    QString name;
    qint64 atMs;
    bool operator==(const Grant &) const = default;
};

void PrintTo(const Grant &grant, std::ostream *os) { *os << grant.name.toStdString() << "@" << grant.atMs; }

class Pacing : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const QDateTime start = clock->now();
    QList<Grant> grants;
    QStringList cancelled;
    // Requests asked at background priority and let through at user priority.
    QStringList liftedGrants;

    // Starts a request at the pacer; it records when it is let through.
    void request(RateLimiter &pacer, const QString &name, FetchPriority priority = FetchPriority::user,
                 Velmora::Support::CancelToken cancel = {}, Velmora::Support::CancelToken givesWayOn = {})
    {
        [](RateLimiter &pacer, QString name, FetchContext context, Velmora::Support::CancelToken givesWayOn,
           Pacing *self) -> QCoro::Task<> {
            try {
                const FetchPriority granted = co_await pacer.acquire(context, givesWayOn);
                self->grants.append({name, self->start.msecsTo(self->clock->now())});
                if (granted != context.priority)
                    self->liftedGrants.append(name);
            } catch (const CancelledError &) {
                self->cancelled.append(name);
            }
        }(pacer, name, FetchContext{priority, cancel}, givesWayOn, this);
    }
};

constexpr auto background = FetchPriority::background;

} // namespace

TEST_F(Pacing, KeepsEachServicesSpacing)
{
    RateLimiter search(3334ms, clock);
    RateLimiter hints(1200ms, clock);
    for (const char *name : {"s1", "s2", "s3"})
        request(search, QLatin1String(name));
    for (const char *name : {"h1", "h2", "h3"})
        request(hints, QLatin1String(name));

    clock->advance(20s);
    EXPECT_EQ(grants, (QList<Grant>{{"s1", 0}, {"h1", 0}, {"h2", 1200}, {"h3", 2400}, {"s2", 3334}, {"s3", 6668}}));

    // Once the spacing has passed, a request goes out at once without sleeping.
    request(search, QStringLiteral("s4"));
    EXPECT_EQ(grants.last(), (Grant{"s4", 20000}));
    EXPECT_EQ(clock->pendingSleepers(), 0);

    // A clock set back an hour costs one spacing, not the hour.
    clock->setNow(clock->now().addSecs(-3600));
    request(search, QStringLiteral("s5"));
    clock->advance(3334ms);
    EXPECT_EQ(grants.last(), (Grant{"s5", 20000 - 3600 * 1000 + 3334}));
}

TEST_F(Pacing, WaitingUserRequestsGoBeforeQueuedBackgroundOnesFifoWithinEach)
{
    RateLimiter pacer(1000ms, clock);
    request(pacer, QStringLiteral("b0"), background); // let through at once
    request(pacer, QStringLiteral("b1"), background); // next in line, sleeping
    request(pacer, QStringLiteral("b2"), background);
    clock->advance(300ms);
    request(pacer, QStringLiteral("u1"));
    request(pacer, QStringLiteral("u2"));
    EXPECT_EQ(pacer.waiting(FetchPriority::user), 2);
    EXPECT_EQ(pacer.waiting(background), 2);

    clock->advance(1700ms);
    request(pacer, QStringLiteral("u3")); // arrives while b1 and b2 still wait
    clock->advance(10s);

    EXPECT_EQ(grants, (QList<Grant>{{"b0", 0}, {"u1", 1000}, {"u2", 2000}, {"u3", 3000}, {"b1", 4000}, {"b2", 5000}}));
    EXPECT_EQ(pacer.waiting(FetchPriority::user) + pacer.waiting(background), 0);
}

TEST_F(Pacing, CancelledRequestsLeaveTheQueueWithoutHoldingOthersUp)
{
    RateLimiter pacer(1000ms, clock);
    CancelSource sleepingHead;
    CancelSource queuedBehind;
    request(pacer, QStringLiteral("a"));
    request(pacer, QStringLiteral("b"), FetchPriority::user, sleepingHead.token());
    request(pacer, QStringLiteral("c"), FetchPriority::user, queuedBehind.token());
    request(pacer, QStringLiteral("d"));

    clock->advance(400ms);
    sleepingHead.cancel();
    queuedBehind.cancel();
    EXPECT_EQ(cancelled, (QStringList{"b", "c"}));

    clock->advance(5s);
    EXPECT_EQ(grants, (QList<Grant>{{"a", 0}, {"d", 1000}}));

    CancelSource already;
    already.cancel();
    request(pacer, QStringLiteral("e"), FetchPriority::user, already.token());
    EXPECT_EQ(cancelled.last(), QStringLiteral("e"));
    EXPECT_EQ(pacer.waiting(FetchPriority::user), 0);
}

TEST_F(Pacing, BackgroundRequestsThatGiveWayLeaveTheQueueWhenToldWhileOthersWait)
{
    RateLimiter pacer(1000ms, clock);
    CancelSource unreachable;
    CancelSource lifted;
    request(pacer, QStringLiteral("b0"), background, {}, unreachable.token()); // let through at once
    request(pacer, QStringLiteral("b1"), background, {}, unreachable.token());
    request(pacer, QStringLiteral("b2"), background, {}, unreachable.token());
    request(pacer, QStringLiteral("shared"), background, lifted.token(), unreachable.token());
    request(pacer, QStringLiteral("plain"), background);
    request(pacer, QStringLiteral("u1"), FetchPriority::user, {}, unreachable.token());
    const RateLimiter::Lift lift = pacer.lift(lifted.token());
    clock->advance(300ms);

    // Only those still waiting at background priority give way; a person's and lifted work wait on.
    unreachable.cancel();
    EXPECT_EQ(cancelled, (QStringList{"b1", "b2"}));
    clock->advance(5s);
    EXPECT_EQ(grants, (QList<Grant>{{"b0", 0}, {"u1", 1000}, {"shared", 2000}, {"plain", 3000}}));

    // Told already: a request that gives way on it does not wait at all.
    request(pacer, QStringLiteral("late"), background, {}, unreachable.token());
    EXPECT_EQ(cancelled, (QStringList{"b1", "b2", "late"}));
    EXPECT_EQ(pacer.waiting(background), 0);
}

TEST_F(Pacing, LiftedWorkWaitsAsUserWorkWhileTheLiftLives)
{
    RateLimiter pacer(1000ms, clock);
    CancelSource shared;
    CancelSource other;
    request(pacer, QStringLiteral("b0"), background); // let through at once
    request(pacer, QStringLiteral("b1"), background, other.token());
    request(pacer, QStringLiteral("shared1"), background, shared.token());
    request(pacer, QStringLiteral("u1"));
    clock->advance(300ms);

    // A person comes to wait for the shared work: its waiting request joins the user queue behind
    // u1, ahead of b1, and one it asks while lifted waits there too.
    std::optional<RateLimiter::Lift> lift(pacer.lift(shared.token()));
    EXPECT_EQ(pacer.priorityOf(FetchContext{background, shared.token()}), FetchPriority::user);
    EXPECT_EQ(pacer.priorityOf(FetchContext{background, other.token()}), background);
    request(pacer, QStringLiteral("shared2"), background, shared.token());
    EXPECT_EQ(pacer.waiting(FetchPriority::user), 3);
    clock->advance(5s);
    EXPECT_EQ(grants, (QList<Grant>{{"b0", 0}, {"u1", 1000}, {"shared1", 2000}, {"shared2", 3000}, {"b1", 4000}}));
    EXPECT_EQ(liftedGrants, (QStringList{"shared1", "shared2"}));

    // Once the lift is gone, the work waits at its own priority again.
    lift.reset();
    EXPECT_EQ(pacer.priorityOf(FetchContext{background, shared.token()}), background);
    // Work without a cancellation of its own cannot be told apart from other such work: nothing is lifted.
    const RateLimiter::Lift none = pacer.lift({});
    EXPECT_EQ(pacer.priorityOf(FetchContext{}.background()), background);
}

TEST_F(Pacing, AUserHoldKeepsBackgroundRequestsBackUntilItsLastHoldEnds)
{
    RateLimiter pacer(1000ms, clock);
    std::optional<RateLimiter::UserHold> refresh(pacer.holdForUser());
    std::optional<RateLimiter::UserHold> second(pacer.holdForUser());
    request(pacer, QStringLiteral("u1"));
    request(pacer, QStringLiteral("b1"), background);
    clock->advance(1500ms);
    // The slot after u1 stays free for the person's next request, which comes a moment later.
    request(pacer, QStringLiteral("u2"));
    clock->advance(3s);
    EXPECT_EQ(grants, (QList<Grant>{{"u1", 0}, {"u2", 1500}}));

    refresh.reset();
    clock->advance(3s);
    EXPECT_EQ(grants.size(), 2);
    second.reset(); // the last hold: the waiting background request goes at once
    EXPECT_EQ(grants.last(), (Grant{"b1", 7500}));
}

// Work winding down after its client (and so the pacer) went, as a store's tasks do on quitting,
// lets its lift and hold go without reaching a pacer that is no longer there (the address sanitizer
// of the test build reports any use of the freed pacer).
TEST_F(Pacing, LiftsAndHoldsThatOutliveTheirPacerAreLetGoHarmlessly)
{
    CancelSource work;
    std::optional<RateLimiter::Lift> lift;
    std::optional<RateLimiter::UserHold> hold;
    {
        RateLimiter pacer(1000ms, clock);
        lift.emplace(pacer.lift(work.token()));
        hold.emplace(pacer.holdForUser());
    }
    lift.reset();
    hold.reset();
}

TEST(BackgroundPriority, RunsTheOperationWithABackgroundContext)
{
    CancelSource source;
    const FetchContext user{FetchPriority::user, source.token()};
    FetchContext seen;
    const int result = QCoro::waitFor(withBackgroundPriority(user, [&seen](FetchContext context) -> QCoro::Task<int> {
        seen = context;
        co_return 7;
    }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seen.priority, FetchPriority::background);
    source.cancel();
    EXPECT_TRUE(seen.cancel.isCancelled()); // same cancellation as the caller's

    bool ran = false;
    QCoro::waitFor(withBackgroundPriority(FetchContext{}, [&ran](FetchContext context) -> QCoro::Task<> {
        ran = context.priority == FetchPriority::background;
        co_return;
    }));
    EXPECT_TRUE(ran);
}
