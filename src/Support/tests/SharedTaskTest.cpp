/*
 * Checks that a shared task does its work once and hands the same value or exception to each
 * caller. The work sleeps on a manual clock, so the tests can line up callers first and then let
 * it finish with advance(), without real waiting.
 */
#include "Support/ManualClock.h"
#include "Support/SharedTask.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> load(ManualClock *clock, int *runs, bool fail)
{
    // Counted before the first suspension, so the counter shows how often the work was started.
    ++*runs;
    co_await clock->sleep(10ms);
    if (fail)
        throw std::runtime_error("load failed");
    co_return QStringLiteral("loaded");
}

// Takes the handle by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<> await(SharedTask<QString> shared, QStringList *log)
{
    try {
        log->append(co_await shared.result());
    } catch (const std::runtime_error &error) {
        log->append(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> touch(ManualClock *clock, int *runs)
{
    co_await clock->sleep(1ms);
    ++*runs;
}

} // namespace

TEST(SharedTask, RunsOnceForEveryCaller)
{
    ManualClock clock;
    int runs = 0;
    SharedTask<QString> shared(load(&clock, &runs, false));
    const SharedTask<QString> copy = shared;
    QStringList log;
    auto first = await(shared, &log);
    auto second = await(copy, &log);
    EXPECT_FALSE(shared.isFinished());
    EXPECT_TRUE(log.isEmpty());

    clock.advance(10ms);
    // Both callers are resumed within advance(), so the log can be checked straight away.
    EXPECT_EQ(log, (QStringList{QStringLiteral("loaded"), QStringLiteral("loaded")}));
    EXPECT_TRUE(copy.isFinished());
    EXPECT_EQ(runs, 1);

    // A caller arriving after the end gets the value without a new run.
    EXPECT_EQ(syncWait(shared.result()), QStringLiteral("loaded"));
    EXPECT_EQ(runs, 1);
}

TEST(SharedTask, FailureReachesEveryCaller)
{
    ManualClock clock;
    int runs = 0;
    SharedTask<QString> shared(load(&clock, &runs, true));
    QStringList log;
    auto first = await(shared, &log);
    auto second = await(shared, &log);
    clock.advance(10ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("load failed"), QStringLiteral("load failed")}));
    // A caller that comes after the failure gets the stored exception; the work is not tried
    // again.
    EXPECT_THROW(syncWait(shared.result()), std::runtime_error);
    EXPECT_EQ(runs, 1);
}

TEST(SharedTask, VoidTasksAndEmptyHandles)
{
    ManualClock clock;
    int runs = 0;
    SharedTask<void> shared(touch(&clock, &runs));
    EXPECT_TRUE(shared.isValid());
    clock.advance(1ms);
    EXPECT_TRUE(shared.isFinished());
    EXPECT_NO_THROW(syncWait(shared.result()));
    EXPECT_EQ(runs, 1);

    SharedTask<int> empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.isFinished());
    // With no task behind the handle, asking for the result throws and does not wait for something
    // that cannot come.
    EXPECT_THROW(syncWait(empty.result()), std::logic_error);
}
