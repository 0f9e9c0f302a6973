#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Motion.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Velmora::Views;

// Its frames advance only while it is shown and its work is under way: a spinner for work that waits
// its turn, or one out of sight, keeps no timer.
TEST(MiniSpinnerTest, TurnsOnlyWhileShownAndItsWorkIsUnderWay)
{
    Motion::setEnabled(true);
    QWidget window;
    auto *spinner = new MiniSpinner(&window);
    EXPECT_TRUE(spinner->isTurning());
    EXPECT_FALSE(spinner->isAnimating()); // not shown yet
    window.show();
    EXPECT_TRUE(spinner->isAnimating());

    spinner->setTurning(false);
    EXPECT_FALSE(spinner->isAnimating());
    spinner->hide();
    spinner->setTurning(true);
    EXPECT_FALSE(spinner->isAnimating());
    spinner->show();
    EXPECT_TRUE(spinner->isAnimating());
    window.hide();
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    EXPECT_TRUE(spinner->isAnimating());

    Motion::setEnabled(false);
    spinner->setTurning(false);
    spinner->setTurning(true);
    EXPECT_FALSE(spinner->isAnimating());
    Motion::setEnabled(true);
}
