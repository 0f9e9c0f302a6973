/*
 * Checks that a coroutine suspended on a 1 ms QTimer resumes and hands its 42 to QCoro::waitFor.
 */
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
QCoro::Task<int> delayedValue()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return 42;
}
}

TEST(Smoke, CoroutineRunsToCompletion)
{
    EXPECT_EQ(QCoro::waitFor(delayedValue()), 42);
}
