/*
 * Checks the easing and spring curves as plain functions of time, then the animated values and
 * widget transitions built for use with them. Whether anything animates depends on one switch,
 * Motion::setEnabled, shared by the whole process. With it off, changes land inside the call
 * itself. With it on, the event loop has to run before a transition can finish, so those tests
 * pump events under a deadline and switch motion off again afterwards.
 */
#include "Views/Kit/Motion.h"
#include "Views/Kit/Transition.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Velmora::Views;

TEST(MotionTest, EaseOutRunsFromZeroToOneWithoutTurningBack)
{
    EXPECT_DOUBLE_EQ(Motion::easeOut(0), 0.0);
    EXPECT_NEAR(Motion::easeOut(1), 1.0, 1e-9);
    // Input below zero is held at the start of the curve.
    EXPECT_DOUBLE_EQ(Motion::easeOut(-1), 0.0);
    qreal previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const qreal v = Motion::easeOut(i / 100.0);
        EXPECT_GE(v, previous);
        previous = v;
    }
    // An ease-out curve is ahead of linear time in its first half.
    EXPECT_GT(Motion::easeOut(0.3), 0.3);
}

TEST(MotionTest, SpringSettlesOnTarget)
{
    EXPECT_DOUBLE_EQ(Motion::spring(0, 0.4, 0.6), 0.0);
    EXPECT_NEAR(Motion::spring(2.0, 0.4, 0.6), 1.0, 1e-3);
    // Under-damped: it overshoots on the way.
    qreal peak = 0;
    // Samples the first second in steps of 0.01. The settling check above could not tell an
    // overshoot from a slow approach.
    for (int i = 0; i < 100; ++i)
        peak = std::max(peak, Motion::spring(i / 100.0, 0.4, 0.6));
    EXPECT_GT(peak, 1.0);
}

TEST(MotionTest, MotionOffLandsEveryChangeAtOnce)
{
    // The switch outlives each test, so one that left it on would make the checks below
    // meaningless. ASSERT stops here in that case.
    ASSERT_FALSE(Motion::isEnabled());
    int changes = 0;
    QObject owner;
    // The counter and the owner are declared before the value, so both outlive it and its callback
    // never writes to a dead variable.
    AnimatedValue value(0, &owner, [&changes] { ++changes; });
    value.animateTo(1, 500, 100);
    EXPECT_DOUBLE_EQ(value.value(), 1.0);
    value.springTo(0.25, 0.4, 0.6, 80);
    EXPECT_DOUBLE_EQ(value.value(), 0.25);
    // One callback for each change, with no steps in between, whatever duration or delay was asked
    // for.
    EXPECT_EQ(changes, 2);
}

TEST(MotionTest, TransitionsWithoutMotionShowAndHideAtOnce)
{
    QWidget parent;
    auto *bar = new QWidget(&parent);
    bar->setFixedHeight(30);
    parent.show();
    Transition::remove(bar, Transition::Style::moveFromBottomFade);
    EXPECT_TRUE(bar->isHidden());
    Transition::insert(bar, Transition::Style::moveFromBottomFade);
    EXPECT_FALSE(bar->isHidden());
    // setFixedHeight sets both the minimum and the maximum to 30, so both must come through a
    // transition unchanged.
    EXPECT_EQ(bar->minimumHeight(), 30);
    EXPECT_EQ(bar->maximumHeight(), 30);
}

TEST(MotionTest, AnimatedTransitionRestoresTheWidgetWhenDone)
{
    Motion::setEnabled(true);
    QWidget parent;
    auto *bar = new QWidget(&parent);
    bar->setFixedHeight(30);
    // A new child widget counts as hidden until its parent is shown, so without this the check for
    // a bar still leaving would fail.
    parent.show();
    Transition::remove(bar, Transition::Style::moveFromBottomFade);
    EXPECT_FALSE(bar->isHidden()); // still leaving
    QDeadlineTimer deadline(5000);
    // The animation moves on only while events are processed. The deadline turns a transition that
    // never ends into a failed check instead of a hang.
    while (!bar->isHidden() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Motion::setEnabled(false);
    EXPECT_TRUE(bar->isHidden());
    // An effect left on the widget would go on altering how it is painted after the transition.
    EXPECT_EQ(bar->graphicsEffect(), nullptr);
    EXPECT_EQ(bar->minimumHeight(), 30);
    EXPECT_EQ(bar->maximumHeight(), 30);
}

TEST(MotionTest, ATransitionStartedDuringAnotherTakesOverAndWins)
{
    Motion::setEnabled(true);
    QWidget parent;
    auto *bar = new QWidget(&parent);
    bar->setFixedHeight(30);
    parent.show();
    // Leaving, then back before the first ends, then leaving and back again: the last word holds.
    Transition::remove(bar, Transition::Style::moveFromBottomFade);
    // Lets the first removal get under way. The three calls after it follow with no events between
    // them, so each must take over from one that has hardly begun.
    QCoreApplication::processEvents();
    Transition::insert(bar, Transition::Style::moveFromBottomFade);
    Transition::remove(bar, Transition::Style::fade);
    Transition::insert(bar, Transition::Style::moveFromBottomFade);
    QDeadlineTimer deadline(5000);
    // The effect being gone is taken as the sign that the last transition is done. isHidden would
    // not serve, since the bar is meant to end up visible.
    while (bar->graphicsEffect() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Long enough for a stale transition to have hidden the bar, had one survived.
    QDeadlineTimer settle(400);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Motion::setEnabled(false);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->graphicsEffect(), nullptr);
    // Each takeover starts while the bar may be at a passing height. The original 30 must return,
    // not a height caught midway.
    EXPECT_EQ(bar->minimumHeight(), 30);
    EXPECT_EQ(bar->maximumHeight(), 30);
}
