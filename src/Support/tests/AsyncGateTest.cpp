/*
 * Checks the gate with coroutines that take a slot, sleep on a manual clock and log their entry
 * and exit. A QCoro task runs from the call until its first real wait, so the log and the gate's
 * counters can be compared between clock steps while no real time passes.
 */
#include "Support/AsyncGate.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace {

// Holds a slot of the gate for `hold` of clock time, logging entry and exit; may fail inside.
QCoro::Task<> holder(AsyncGate *gate, ManualClock *clock, std::chrono::milliseconds hold, QString name,
                     QStringList *log, bool fail = false)
{
    // The slot lives in the coroutine's frame, so it is given back when the body ends, by the
    // throw as well as by the last line. That is after " out" is logged, hence "a out" comes
    // before "c in".
    GateSlot slot = co_await gate->acquire();
    log->append(name + QStringLiteral(" in"));
    co_await clock->sleep(hold);
    if (fail)
        throw std::runtime_error("holder failed");
    log->append(name + QStringLiteral(" out"));
}

} // namespace

TEST(AsyncGate, AdmitsUpToTheLimitAndHandsSlotsOverInArrivalOrder)
{
    ManualClock clock;
    AsyncGate gate(2);
    QStringList log;
    auto a = holder(&gate, &clock, 10ms, QStringLiteral("a"), &log);
    auto b = holder(&gate, &clock, 30ms, QStringLiteral("b"), &log);
    auto c = holder(&gate, &clock, 10ms, QStringLiteral("c"), &log);
    auto d = holder(&gate, &clock, 10ms, QStringLiteral("d"), &log);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a in"), QStringLiteral("b in")}));
    EXPECT_EQ(gate.available(), 0);
    EXPECT_EQ(gate.waiting(), 2);

    clock.advance(10ms); // a leaves: its slot passes to c, the first waiter
    EXPECT_EQ(log.mid(2), (QStringList{QStringLiteral("a out"), QStringLiteral("c in")}));
    EXPECT_EQ(gate.waiting(), 1);

    clock.advance(10ms); // c leaves: d gets in while b still holds
    EXPECT_EQ(log.mid(4), (QStringList{QStringLiteral("c out"), QStringLiteral("d in")}));

    // Moves the clock from 20 to 40 ms: b (30 ms from 0) and d (10 ms from 20) both end at 30.
    clock.advance(20ms);
    EXPECT_EQ(gate.available(), 2);
    EXPECT_EQ(gate.waiting(), 0);
    EXPECT_TRUE(d.isReady());
}

TEST(AsyncGate, SlotIsReleasedWhenItsHolderThrows)
{
    ManualClock clock;
    AsyncGate gate(1);
    QStringList log;
    auto failing = holder(&gate, &clock, 10ms, QStringLiteral("f"), &log, true);
    auto next = holder(&gate, &clock, 10ms, QStringLiteral("n"), &log);
    EXPECT_EQ(gate.waiting(), 1);
    clock.advance(10ms);
    // No "f out": the throw skips that line, yet n enters in the same step.
    EXPECT_EQ(log, (QStringList{QStringLiteral("f in"), QStringLiteral("n in")}));
    // The exception waits in the finished task until something awaits it.
    EXPECT_THROW(syncWait(std::move(failing)), std::runtime_error);
    clock.advance(10ms);
    EXPECT_EQ(gate.available(), 1);
}

TEST(AsyncGate, SlotsMoveReleaseOnceAndMayOutliveTheGate)
{
    // Declared outside the block so that it still holds its slot when the gate is destroyed.
    GateSlot kept;
    {
        AsyncGate gate(0); // a limit below one still lets one holder in
        EXPECT_EQ(gate.limit(), 1);
        GateSlot first = QCoro::waitFor(gate.acquire());
        EXPECT_TRUE(first.isHeld());
        EXPECT_EQ(gate.available(), 0);
        GateSlot moved = std::move(first);
        EXPECT_FALSE(first.isHeld());
        first.release(); // nothing held: no effect
        EXPECT_EQ(gate.available(), 0);
        moved.release();
        // A second release must not add a slot: available() stays at 1.
        moved.release();
        EXPECT_EQ(gate.available(), 1);
        kept = QCoro::waitFor(gate.acquire());
    }
    EXPECT_TRUE(kept.isHeld());
    kept.release();
}
