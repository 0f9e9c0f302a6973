/*
 * Checks that AppStore::sharedLoad() runs one piece of work per key at a time. Two callers start
 * while a gate holds the work open, so both must wait on a single run; firing the gate releases
 * both. Finished and failing work under another key must then free that key again.
 */
#include "StoreFixture.h"

#include "Support/testing/SyncWait.h"

using namespace Velmora;
using Store::AppStore;
using Store::Testing::StoreFixture;

namespace {

class AppStoreLoadsTest : public StoreFixture
{
};

} // namespace

TEST_F(AppStoreLoadsTest, ConcurrentCallersShareOneRunAndALaterCallRunsAnew)
{
    AppStore &store = makeStore();
    Support::Wakeup gate;
    int runs = 0;
    const auto work = [&]() -> QCoro::Task<> {
        ++runs;
        co_await gate.wait();
    };
    int finished = 0;
    const auto caller = [&]() -> QCoro::Task<> {
        co_await store.sharedLoad(QStringLiteral("suggestions|1-us|false"), work);
        ++finished;
    };
    auto first = caller();
    auto second = caller();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(store.isLoadInFlight(QStringLiteral("suggestions|1-us|false")));
    EXPECT_EQ(finished, 0);

    gate.fire();
    Support::syncWait(std::move(first));
    Support::syncWait(std::move(second));
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(store.isLoadInFlight(QStringLiteral("suggestions|1-us|false")));

    // Work that fails or finishes at once leaves no key behind either.
    Support::syncWait(store.sharedLoad(QStringLiteral("k"), []() -> QCoro::Task<> {
        // The throw ends the work, and the co_return after it makes the lambda a coroutine, so the
        // exception travels in its task. sharedLoad() must still finish normally for the waiting
        // caller.
        throw std::runtime_error("broken");
        co_return;
    }));
    Support::syncWait(store.sharedLoad(QStringLiteral("k"), [&]() -> QCoro::Task<> {
        ++runs;
        co_return;
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(store.isLoadInFlight(QStringLiteral("k")));
}
