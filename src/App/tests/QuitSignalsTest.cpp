/*
 * Raises SIGTERM and SIGINT in the test's own process and checks that a living watcher reports
 * them through the event loop, and that the handlers in place before it are back once it is
 * destroyed.
 */
#include "App/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

using Velmora::App::QuitSignals;

namespace {

volatile sig_atomic_t outsideHandlerCalls = 0;
void outsideHandler(int)
{
    outsideHandlerCalls = outsideHandlerCalls + 1;
}

QList<int> receivedAfter(QuitSignals &watcher, const QList<int> &raised)
{
    QList<int> received;
    // Destroyed on return, before the list the lambda refers to, and the connection goes with it;
    // the same watcher can then serve another call.
    QObject listener;
    QObject::connect(&watcher, &QuitSignals::received, &listener, [&](int number) { received.append(number); });
    for (int number : raised)
        std::raise(number);
    QElapsedTimer timer;
    timer.start();
    // Gives up after five seconds, so a lost signal shows as a short list and not as a hang.
    while (received.size() < raised.size() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return received;
}

} // namespace

TEST(QuitSignalsTest, terminateAndInterruptArriveOnTheEventLoopInsteadOfEndingTheProcess)
{
    QuitSignals watcher;
    EXPECT_EQ(receivedAfter(watcher, {SIGTERM}), QList<int>{SIGTERM});
    EXPECT_EQ(receivedAfter(watcher, {SIGINT, SIGTERM}), (QList<int>{SIGINT, SIGTERM}));
}

TEST(QuitSignalsTest, theHandlersFoundBeforeComeBackWhenItGoes)
{
    struct sigaction outside = {};
    outside.sa_handler = outsideHandler;
    sigemptyset(&outside.sa_mask);
    struct sigaction previousTerm = {};
    struct sigaction previousInt = {};
    ASSERT_EQ(::sigaction(SIGTERM, &outside, &previousTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &outside, &previousInt), 0);
    {
        QuitSignals watcher;
        EXPECT_EQ(receivedAfter(watcher, {SIGTERM}), QList<int>{SIGTERM});
        EXPECT_EQ(outsideHandlerCalls, 0);
    }
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(outsideHandlerCalls, 2);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
}
