#include "Services/BackgroundPriority.h"
#include "Services/RateLimiter.h"

#include "Support/CancelToken.h"
#include "Support/ManualClock.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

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

    // Starts a request at the pacer; it records when it is let through.
    void request(RateLimiter &pacer, const QString &name, FetchPriority priority = FetchPriority::user,
                 Velmora::Support::CancelToken cancel = {})
    {
        [](RateLimiter &pacer, QString name, FetchContext context, Pacing *self) -> QCoro::Task<> {
            try {
                co_await pacer.acquire(context);
                self->grants.append({name, self->start.msecsTo(self->clock->now())});
            } catch (const CancelledError &) {
                self->cancelled.append(name);
            }
        }(pacer, name, FetchContext{priority, cancel}, this);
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
