/*
 * Checks that controls which paint their own focus ring show it for keyboard focus and leave it
 * out when focus reaches them after a click. A table of factories supplies the controls, and the
 * test has a probe count the pixels that change with focus, in both Light and Dark.
 */
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/Kit/testing/FocusRingProbe.h"
#include "Views/Settings/ASASymbolButton.h"
#include "Views/Settings/ConnectionsSettingsParts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsStepper.h"
#include "Views/Settings/SettingsSwitch.h"
#include "Views/Settings/SetupGuide.h"

#include <QAbstractButton>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Velmora::Views;

namespace {

// A label for failure messages and a factory. make returns a new widget without a parent, which
// the caller must delete.
struct RingCase
{
    const char *name;
    std::function<QWidget *()> make;
};

// Every control of the settings window and the Apple Ads wizard that draws its own ring. Qt hands
// focus on with the Tab reason when the focused control goes away: the wizard's Continue disabled
// by a click passed it to the close button, which then showed a ring the person never asked for.
const RingCase ringCases[] = {
    {"icon button", [] { return new SettingsIconButton(QStringLiteral("xmark.circle.fill"), 16, PaletteRole::tertiary); }},
    {"button", [] { return new SettingsButton(QStringLiteral("Connect"), SettingsButton::Look::bordered); }},
    {"switch", [] { return new SettingsSwitch; }},
    {"picker", [] {
         return new SettingsSegmentedPicker(QStringLiteral("Appearance"),
                                            {{QStringLiteral("light"), QStringLiteral("Light")},
                                             {QStringLiteral("dark"), QStringLiteral("Dark")}},
                                            QStringLiteral("light"));
     }},
    {"stepper", [] { return new SettingsStepper(12, 1, 48, [](int hours) { return QString::number(hours); }); }},
    {"symbol button", [] {
         return new ASASymbolButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), ASASymbolButton::Look::bordered,
                                    PaletteRole::accent);
     }},
    {"client picker", [] {
         return new ClientPicker({QStringLiteral("claude"), QStringLiteral("cursor")},
                                 {QStringLiteral("Claude"), QStringLiteral("Cursor")}, QStringLiteral("claude"));
     }},
    {"copy snippet", [] { return new SnippetCopyButton; }},
    {"guide's disclosure", [] {
         auto *guide = new SetupGuide(QStringLiteral("Set up"), false, {});
         QAbstractButton *disclosure = guide->disclosure();
         // The guide owns its disclosure button and would delete it along with itself, so the
         // button is detached first and then belongs to the caller.
         disclosure->setParent(nullptr);
         delete guide;
         return static_cast<QWidget *>(disclosure);
     }},
    {"segments", [] {
         return new WorkspaceSegmentedControl({{1, QStringLiteral("Week")}, {2, QStringLiteral("Month")}}, 1, 160);
     }},
};

TEST(SettingsFocusRing, FocusQtHandsOnAfterAClickShowsNoRingAndTheKeyboardsTabDoes)
{
    Motion::setEnabled(false);
    for (const bool dark : {false, true}) {
        for (const RingCase &c : ringCases) {
            // Built anew for each theme and control, so no focus state carries over from an
            // earlier measurement.
            std::unique_ptr<QWidget> control(c.make());
            // No layout sizes a lone widget. expandedTo takes the larger value in each direction:
            // a hint of 20 by 20 becomes 120 by 28, while 200 by 30 stays as it is.
            control->setFixedSize(control->sizeHint().expandedTo(QSize(120, 28)));
            const Testing::FocusRingChange afterClick = Testing::focusRingChange(control.get(), dark, true);
            EXPECT_EQ(afterClick.changedPixels, 0) << c.name << (dark ? " in Dark" : " in Light");
            // Measured again without the click flag. A control that never paints a ring would pass
            // the zero check above, and this second one rules that out.
            const Testing::FocusRingChange afterKey = Testing::focusRingChange(control.get(), dark);
            EXPECT_GT(afterKey.changedPixels, 0) << c.name << (dark ? " in Dark" : " in Light") << " shows no ring";
        }
    }
}

} // namespace
