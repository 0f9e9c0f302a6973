/*
 * Checks the manual clock, the system clock, cancel tokens and the fetch context that carries a
 * token. The manual clock tests start coroutines that sleep and log when they wake; a QCoro task
 * runs up to its first wait at the call, so its sleep is registered before the test moves the
 * clock. Waking and cancelling resume the sleepers inside advance(), setNow() or cancel(), which
 * is why the log is compared right after these calls. The system clock tests use real timers and
 * need syncWait() to run an event loop.
 */
#include "Support/CancelToken.h"
#include "Support/FetchContext.h"
#include "Support/ManualClock.h"
#include "Support/SystemClock.h"
#include "Support/testing/SyncWait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Sleeps, then logs its name and the clock's time at waking (or "<name> cancelled").
QCoro::Task<> sleeper(ManualClock *clock, std::chrono::milliseconds duration, QString name, QStringList *log,
                      CancelToken cancel = {})
{
    try {
        co_await clock->sleep(duration, cancel);
        // Logged as milliseconds since `start`, so waking 10 ms in gives "a@10". Catching the
        // cancellation below lets the task end normally either way.
        log->append(name + QLatin1Char('@') + QString::number(start.msecsTo(clock->now())));
    } catch (const CancelledError &) {
        log->append(name + QStringLiteral(" cancelled"));
    }
}

// Sleeps twice in a row, as a retry loop does.
QCoro::Task<> twoSleeps(ManualClock *clock, QStringList *log)
{
    co_await clock->sleep(10ms);
    log->append(QStringLiteral("first@") + QString::number(start.msecsTo(clock->now())));
    co_await clock->sleep(5ms);
    log->append(QStringLiteral("second@") + QString::number(start.msecsTo(clock->now())));
}

// Sleeps until cancelled, then moves the clock on, as a loop that retries after a cancelled wait.
QCoro::Task<> advanceOnCancel(ManualClock *clock, std::chrono::milliseconds step, QStringList *log,
                              CancelToken cancel)
{
    try {
        co_await clock->sleep(1h, cancel);
    } catch (const CancelledError &) {
        log->append(QStringLiteral("a cancelled"));
        // Runs while source.cancel() is still on the stack, so the clock wakes other sleepers in
        // the middle of a cancellation.
        clock->advance(step);
    }
}

} // namespace

TEST(ManualClock, WakesDueSleepersInDeadlineOrderAtTheirDeadlines)
{
    ManualClock clock(start);
    QStringList log;
    auto c = sleeper(&clock, 30ms, QStringLiteral("c"), &log);
    auto a = sleeper(&clock, 10ms, QStringLiteral("a"), &log);
    auto b = sleeper(&clock, 20ms, QStringLiteral("b"), &log);
    auto a2 = sleeper(&clock, 10ms, QStringLiteral("a2"), &log);
    EXPECT_EQ(clock.pendingSleepers(), 4);

    // Both sleepers due at 10 log 10, not 15: the clock stops at each deadline on the way. Equal
    // deadlines wake in the order the sleeps began.
    clock.advance(15ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a@10"), QStringLiteral("a2@10")}));
    EXPECT_EQ(clock.pendingSleepers(), 2);
    EXPECT_EQ(clock.now(), start.addMSecs(15));

    clock.advance(100ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a@10"), QStringLiteral("a2@10"), QStringLiteral("b@20"),
                                QStringLiteral("c@30")}));
    EXPECT_EQ(clock.pendingSleepers(), 0);
    // The steps add up, 15 + 100, although the last sleeper was due at 30.
    EXPECT_EQ(clock.now(), start.addMSecs(115));
}

TEST(ManualClock, SleepStartedByAWokenSleeperInsideTheStepAlsoWakes)
{
    ManualClock clock(start);
    QStringList log;
    auto task = twoSleeps(&clock, &log);
    // The second sleep starts at 10, so it is due at 15, inside the step. Had the clock jumped
    // straight to 20 before waking anyone, it would be due at 25 and stay pending.
    clock.advance(20ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("first@10"), QStringLiteral("second@15")}));
    EXPECT_TRUE(task.isReady());
}

TEST(ManualClock, SetNowWakesOnlyWhenTheTimeReachesTheDeadline)
{
    ManualClock clock(start);
    QStringList log;
    auto task = sleeper(&clock, 1000ms, QStringLiteral("s"), &log);
    // Moving the clock back leaves the deadline at start + 1000 ms, so reaching start + 1 s is
    // enough to wake the sleeper.
    clock.setNow(start.addSecs(-60));
    EXPECT_TRUE(log.isEmpty());
    clock.setNow(start.addSecs(1));
    EXPECT_EQ(log, QStringList{QStringLiteral("s@1000")});
}

TEST(ManualClock, CancelledSleepThrowsAndLeavesNoSleeper)
{
    ManualClock clock(start);
    QStringList log;
    CancelSource source;
    auto cancelled = sleeper(&clock, 10ms, QStringLiteral("x"), &log, source.token());
    auto other = sleeper(&clock, 10ms, QStringLiteral("y"), &log);
    // Only x holds this token; y has the same deadline but must go on sleeping.
    source.cancel();
    EXPECT_EQ(log, QStringList{QStringLiteral("x cancelled")});
    EXPECT_EQ(clock.pendingSleepers(), 1);
    clock.advance(10ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("x cancelled"), QStringLiteral("y@10")}));

    // A token cancelled before the sleep starts fails at once, without waiting.
    auto late = sleeper(&clock, 10ms, QStringLiteral("z"), &log, source.token());
    EXPECT_TRUE(late.isReady());
    EXPECT_EQ(log.last(), QStringLiteral("z cancelled"));
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST(ManualClock, SleeperWokenWhileTheSameTokenIsBeingCancelledIsNotWokenAgain)
{
    // The first cancelled sleeper moves the clock on, which wakes the second one normally (its
    // sleep ends and its frame goes); the second one's cancel callback must then not run.
    ManualClock clock(start);
    QStringList log;
    CancelSource source;
    auto first = advanceOnCancel(&clock, 10ms, &log, source.token());
    // Started after `first`, so cancel() reaches `first` before it. Its 10 ms deadline equals the
    // step `first` advances by, so it logs "b@10" instead of "b cancelled".
    auto second = sleeper(&clock, 10ms, QStringLiteral("b"), &log, source.token());
    source.cancel();
    EXPECT_EQ(log, (QStringList{QStringLiteral("a cancelled"), QStringLiteral("b@10")}));
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST(ManualClock, ZeroSleepReturnsAtOnceAndDestroyedClockCancelsSleepers)
{
    QStringList log;
    // Declared outside the block so that the sleeping coroutine outlives its clock; the clock's
    // destruction has to end the wait.
    QCoro::Task<> pending;
    {
        ManualClock clock(start);
        auto zero = sleeper(&clock, 0ms, QStringLiteral("zero"), &log);
        EXPECT_TRUE(zero.isReady());
        pending = sleeper(&clock, 10ms, QStringLiteral("p"), &log);
    }
    EXPECT_EQ(log, (QStringList{QStringLiteral("zero@0"), QStringLiteral("p cancelled")}));
    EXPECT_TRUE(pending.isReady());
}

TEST(SystemClock, SleepsOnTimersAndCancelEndsAWaitAtOnce)
{
    SystemClock clock;
    const QDateTime now = clock.now();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_LE(qAbs(now.msecsTo(QDateTime::currentDateTimeUtc())), 1000);
    EXPECT_NO_THROW(syncWait(clock.sleep(1ms)));

    CancelSource source;
    // The timer fires only once syncWait() runs its event loop, so the cancellation reaches a
    // sleep that has already begun.
    QTimer::singleShot(0, [&source] { source.cancel(); });
    EXPECT_THROW(syncWait(clock.sleep(std::chrono::hours(1), source.token())), CancelledError);
    // Every call hands out the same shared clock.
    EXPECT_EQ(Clock::system().get(), Clock::system().get());
}

TEST(SystemClock, ContinuousSleepsEndOnTheBootClockAndCancelEndsThemAtOnce)
{
    SystemClock clock;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_NO_THROW(syncWait(clock.sleepContinuous(30ms)));
    // Leaves 5 ms of slack under the 30 asked for, so a slightly early wake-up still passes.
    EXPECT_GE(elapsed.elapsed(), 25);

    CancelSource source;
    QTimer::singleShot(0, [&source] { source.cancel(); });
    EXPECT_THROW(syncWait(clock.sleepContinuous(std::chrono::hours(24), source.token())), CancelledError);
    // The source is already cancelled, so even a short sleep throws instead of completing.
    EXPECT_THROW(syncWait(clock.sleepContinuous(1ms, source.token())), CancelledError);
}

TEST(Clock, LongWaitsOfAManualClockFollowItsTimeAndParkedWaitsEndOnlyWhenCancelled)
{
    ManualClock clock(start);
    bool woke = false;
    // The lambda object is gone after this statement while its coroutine still sleeps. Pointers
    // passed as parameters are copied into the coroutine's frame; captures would be left dangling.
    auto waiting = [](ManualClock *c, bool *flag) -> QCoro::Task<> {
        co_await c->sleepContinuous(24h);
        *flag = true;
    }(&clock, &woke);
    // One millisecond short of the deadline must not wake it; the next step lands exactly on it.
    clock.advance(24h - 1ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    EXPECT_TRUE(woke);

    CancelSource source;
    bool cancelled = false;
    auto parked = [](CancelToken cancel, bool *flag) -> QCoro::Task<> {
        try {
            co_await Clock::waitForCancel(cancel);
        } catch (const CancelledError &) {
            *flag = true;
        }
    }(source.token(), &cancelled);
    EXPECT_FALSE(cancelled);
    source.cancel();
    EXPECT_TRUE(cancelled);
}

TEST(CancelToken, CallbacksRunOnceAndDroppedRegistrationsNever)
{
    // A token made without a source can never be cancelled.
    CancelToken never;
    EXPECT_FALSE(never.isCancelled());
    EXPECT_NO_THROW(never.checkCancelled());

    CancelSource source;
    const CancelToken token = source.token();
    int kept = 0;
    int dropped = 0;
    auto registration = token.onCancel([&kept] { ++kept; });
    // The registration is dropped at once here and by leaving the scope below; both must keep the
    // callback from running.
    token.onCancel([&dropped] { ++dropped; }).reset();
    {
        auto scoped = token.onCancel([&dropped] { ++dropped; });
    }
    source.cancel();
    // The second cancel() must not run `kept` again.
    source.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.checkCancelled(), CancelledError);

    int late = 0;
    auto after = token.onCancel([&late] { ++late; });
    EXPECT_EQ(late, 1); // already cancelled: runs at once

    // A registration dropped by an earlier callback of the same cancel() never runs.
    CancelSource second;
    int ranAfterDrop = 0;
    std::optional<CancelRegistration> later;
    auto earlier = second.token().onCancel([&later] { later.reset(); });
    // Registered after `earlier`, so that `earlier` runs first and can still drop it.
    later.emplace(second.token().onCancel([&ranAfterDrop] { ++ranAfterDrop; }));
    second.cancel();
    EXPECT_EQ(ranAfterDrop, 0);
}

TEST(CancelToken, ACallbackMayDestroyTheSourceBeingCancelled)
{
    // As when cancelled work finishes and its owner drops the source: the other callbacks still run.
    auto source = std::make_unique<CancelSource>();
    int ran = 0;
    auto first = source->token().onCancel([&source, &ran] {
        ++ran;
        source.reset();
    });
    auto second = source->token().onCancel([&ran] { ++ran; });
    // The first callback empties `source` while cancel() is still running, so the call goes
    // through a plain pointer taken beforehand.
    CancelSource *cancelling = source.get();
    cancelling->cancel();
    EXPECT_FALSE(source);
    EXPECT_EQ(ran, 2);
}

TEST(FetchContext, BackgroundKeepsTheCancellation)
{
    CancelSource source;
    const FetchContext user{FetchPriority::user, source.token()};
    // Changes the priority in a copy that shares the token: `user` keeps its own priority, and
    // cancelling the source reaches both.
    const FetchContext background = user.background();
    EXPECT_EQ(background.priority, FetchPriority::background);
    EXPECT_EQ(user.priority, FetchPriority::user);
    source.cancel();
    EXPECT_TRUE(background.cancel.isCancelled());
    EXPECT_EQ(FetchContext{}.priority, FetchPriority::user);
    EXPECT_EQ(background, (FetchContext{FetchPriority::background, source.token()}));
    // Tokens of one source compare equal, as the line above needs; a default token belongs to none
    // and differs.
    EXPECT_NE(background.cancel, CancelToken());
}
