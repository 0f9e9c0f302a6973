#include "Services/ConcurrencyGate.h"

#include "Support/ManualClock.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Velmora::Services;
using namespace std::chrono_literals;
using Velmora::Support::ManualClock;

namespace {

QCoro::Task<> holdGate(ConcurrencyGate &gate, QString name, QStringList &log, bool failEarly,
                       std::shared_ptr<ManualClock> clock)
{
    auto slot = co_await gate.acquire();
    log.append(name);
    if (failEarly)
        throw std::runtime_error("left early");
    co_await clock->sleep(1000ms);
}

} // namespace

TEST(ConcurrencyGate, HandsSlotsOverInArrivalOrderAndReleasesOnEarlyExit)
{
    auto clock = std::make_shared<ManualClock>();
    ConcurrencyGate gate(2);
    QStringList log;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(holdGate(gate, QStringLiteral("a"), log, false, clock));
    tasks.push_back(holdGate(gate, QStringLiteral("b"), log, false, clock));
    for (const char *name : {"c", "d", "e"})
        tasks.push_back(holdGate(gate, QLatin1String(name), log, false, clock));
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    EXPECT_EQ(gate.active(), 2);
    EXPECT_EQ(gate.waiting(), 3);

    clock->advance(1000ms); // a and b finish: their slots pass to c and d, the count stays at the limit
    EXPECT_EQ(log, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(gate.active(), 2);
    EXPECT_EQ(gate.waiting(), 1);

    // A holder that throws right after getting its slot still gives it back.
    tasks.push_back(holdGate(gate, QStringLiteral("f"), log, true, clock));
    clock->advance(1000ms); // c and d finish: e, then f (which throws at once)
    EXPECT_EQ(log, (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(gate.active(), 1);
    clock->advance(1000ms);
    EXPECT_EQ(gate.active(), 0);
    EXPECT_EQ(gate.waiting(), 0);
    EXPECT_EQ(ConcurrencyGate::enrichmentGate().limit(), 3);
    EXPECT_EQ(ConcurrencyGate::rankingSweepGate().limit(), 1);
}
