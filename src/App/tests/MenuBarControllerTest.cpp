/*
 * Checks the rules that decide whether the program shows as a regular application, lives in the
 * tray or ends. The controller combines two inputs, the keep-running setting and the window state,
 * into a policy and the visibility of the tray item. The delegate's rule for the last closed
 * window combines the same setting with whether a tray exists.
 */
#include "App/AppDelegate.h"
#include "App/MenuBarController.h"

#include <gtest/gtest.h>

using Velmora::App::AppDelegate;
using Velmora::App::MenuBarController;
using Policy = Velmora::App::MenuBarController::Policy;

namespace {

TEST(MenuBarControllerTest, policyAndTrayItemFollowTheSettingAndTheWindow)
{
    // The four rows are the full set of combinations. The tray item and the accessory policy
    // appear together, and just where the setting is on and the window is closed.
    const struct
    {
        bool keep;
        bool windowOpen;
        Policy policy;
        bool extra;
    } table[] = {
        {true, true, Policy::regular, false},
        {true, false, Policy::accessory, true},
        {false, true, Policy::regular, false},
        {false, false, Policy::regular, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::Message() << "keep=" << row.keep << " open=" << row.windowOpen);
        // A new controller for each row keeps the state of the row before out of the result.
        MenuBarController controller;
        controller.setKeepRunningInMenuBar(row.keep);
        controller.setWindowOpen(row.windowOpen);
        EXPECT_EQ(controller.policy(), row.policy);
        EXPECT_EQ(controller.showsMenuBarExtra(), row.extra);
        EXPECT_EQ(MenuBarController::policyFor(row.keep, row.windowOpen), row.policy);
    }
}

TEST(MenuBarControllerTest, startsAsAnOpenWindowAndAnnouncesOnlyRealChanges)
{
    MenuBarController controller;
    EXPECT_TRUE(controller.windowIsOpen());
    EXPECT_TRUE(controller.keepRunningInMenuBar());
    int openChanges = 0;
    int extraChanges = 0;
    QObject::connect(&controller, &MenuBarController::windowIsOpenChanged, [&] { ++openChanges; });
    QObject::connect(&controller, &MenuBarController::menuBarExtraVisibilityChanged, [&] { ++extraChanges; });

    // The window already counts as open, so setting the same value again must not be announced.
    controller.setWindowOpen(true);
    EXPECT_EQ(openChanges, 0);
    controller.setWindowOpen(false);
    EXPECT_EQ(openChanges, 1);
    EXPECT_EQ(extraChanges, 1);
    // The setting turned off while the window is closed takes effect at once.
    controller.setKeepRunningInMenuBar(false);
    controller.apply();
    EXPECT_EQ(controller.policy(), Policy::regular);
    EXPECT_FALSE(controller.showsMenuBarExtra());
    // One change for the item appearing and one for it going away; calling apply() after the
    // setter has announced nothing more.
    EXPECT_EQ(extraChanges, 2);
}

TEST(AppDelegateTest, closingTheLastWindowEndsTheProgramUnlessItCanLiveInTheTray)
{
    const struct
    {
        bool keep;
        bool tray;
        bool terminate;
    } table[] = {
        {true, true, false},
        {true, false, true}, // no tray on this desktop: staying would leave an unreachable process
        {false, true, true},
        {false, false, true},
    };
    for (const auto &row : table)
        EXPECT_EQ(AppDelegate::shouldTerminateAfterLastWindowClosed(row.keep, row.tray), row.terminate)
            << "keep=" << row.keep << " tray=" << row.tray;
}

} // namespace
