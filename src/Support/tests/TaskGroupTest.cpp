/*
 * Pins down how TaskGroup hands out its children's results, with a ManualClock in place of real
 * time. The tests build children from the small coroutines below, move the clock by hand, then
 * look at values, error counts or group size. The drain coroutine plays the consumer and calls
 * next() until an empty optional says nothing is left.
 */
#include "Support/ManualClock.h"
#include "Support/TaskGroup.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace {

// The task runs up to its sleep as soon as it is called, so the delay counts from the clock's time
// at that moment.
QCoro::Task<int> valueAfter(ManualClock *clock, std::chrono::milliseconds delay, int value)
{
    co_await clock->sleep(delay);
    co_return value;
}

QCoro::Task<int> failAfter(ManualClock *clock, std::chrono::milliseconds delay)
{
    co_await clock->sleep(delay);
    throw std::runtime_error("child failed");
}

QCoro::Task<> doneAfter(ManualClock *clock, std::chrono::milliseconds delay, int *count)
{
    co_await clock->sleep(delay);
    ++*count;
}

// Drains the group, logging each value (or "error") as it is handed back.
QCoro::Task<> drain(TaskGroup<int> *group, QList<int> *values, int *errors)
{
    for (;;) {
        // The try sits inside the loop, so a failed child adds one error and the next result is
        // still fetched.
        try {
            const auto value = co_await group->next();
            if (!value)
                co_return;
            values->append(*value);
        } catch (const std::runtime_error &) {
            ++*errors;
        }
    }
}

} // namespace

TEST(TaskGroup, HandsBackResultsInCompletionOrder)
{
    ManualClock clock;
    TaskGroup<int> group;
    group.add(valueAfter(&clock, 30ms, 1));
    group.add(valueAfter(&clock, 20ms, 2));
    group.add(valueAfter(&clock, 10ms, 3));
    EXPECT_EQ(group.size(), 3);

    QList<int> values;
    int errors = 0;
    auto collector = drain(&group, &values, &errors);
    clock.advance(10ms);
    EXPECT_EQ(values, QList<int>{3});
    EXPECT_EQ(group.size(), 2);
    // The clock now reaches 30 ms, so the 20 ms child and then the 30 ms child finish within this
    // one step.
    clock.advance(20ms);
    EXPECT_EQ(values, (QList<int>{3, 2, 1}));
    EXPECT_TRUE(collector.isReady());
    EXPECT_EQ(group.size(), 0);
}

TEST(TaskGroup, TwoConsumersShareTheResultsAndBothEndWhenAllAreHandedBack)
{
    ManualClock clock;
    TaskGroup<int> group;
    group.add(valueAfter(&clock, 10ms, 1));
    group.add(valueAfter(&clock, 20ms, 2));

    QList<int> first;
    QList<int> second;
    int errors = 0;
    auto one = drain(&group, &first, &errors);
    auto two = drain(&group, &second, &errors);
    clock.advance(20ms);
    // The joined list is {1, 2} if one consumer takes both, or if the first takes 1 and the second
    // 2; the opposite split would fail.
    EXPECT_EQ(first + second, (QList<int>{1, 2}));
    EXPECT_TRUE(one.isReady());
    EXPECT_TRUE(two.isReady());
    EXPECT_EQ(group.size(), 0);
}

TEST(TaskGroup, ResultsFinishedBeforeNextAreKeptAndAFailedChildRethrowsInItsTurn)
{
    ManualClock clock;
    TaskGroup<int> group;
    group.add(valueAfter(&clock, 30ms, 1));
    group.add(failAfter(&clock, 20ms));
    group.add(valueAfter(&clock, 0ms, 3)); // finishes inside add()
    clock.advance(40ms);                  // everything finishes before anyone asks

    QList<int> values;
    int errors = 0;
    // Completion order is 3 at 0 ms, the failure at 20 ms, 1 at 30 ms, so the error falls between
    // two values and must not end the drain.
    QCoro::waitFor(drain(&group, &values, &errors));
    EXPECT_EQ(values, (QList<int>{3, 1}));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(group.isEmpty());
}

TEST(TaskGroup, EmptyGroupHasNoResultAndVoidChildrenCount)
{
    TaskGroup<int> empty;
    EXPECT_EQ(QCoro::waitFor(empty.next()), std::nullopt);

    ManualClock clock;
    int finished = 0;
    TaskGroup<void> group;
    group.add(doneAfter(&clock, 5ms, &finished));
    group.add(doneAfter(&clock, 1ms, &finished));
    clock.advance(5ms);
    EXPECT_EQ(finished, 2);
    // Void children have no value to compare: a filled optional stands for each finished child,
    // and the third call finds none.
    EXPECT_TRUE(QCoro::waitFor(group.next()).has_value());
    EXPECT_TRUE(QCoro::waitFor(group.next()).has_value());
    EXPECT_FALSE(QCoro::waitFor(group.next()).has_value());
}

TEST(TaskGroup, ChildrenOutliveADestroyedGroup)
{
    ManualClock clock;
    // Declared outside the block because the child still writes to it after the group is gone.
    int finished = 0;
    {
        TaskGroup<void> group;
        group.add(doneAfter(&clock, 5ms, &finished));
    }
    clock.advance(5ms);
    EXPECT_EQ(finished, 1);
}

// QCoro 0.8 tasks start at once and keep running when their Task handle is dropped unawaited;
// fire-and-forget work in the stores relies on this.
TEST(QCoroTask, DroppedTaskKeepsRunning)
{
    ManualClock clock;
    int finished = 0;
    doneAfter(&clock, 10ms, &finished);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(clock.pendingSleepers(), 1);
    clock.advance(10ms);
    EXPECT_EQ(finished, 1);
}
