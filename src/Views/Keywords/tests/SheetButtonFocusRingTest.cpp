#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/testing/FocusRingProbe.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

class SheetButtonFocusRing : public ::testing::TestWithParam<bool>
{};

// A prominent default button ("Add Tag", "Track Keyword") is filled with the accent: its ring must
// not be the accent too, or Tab would change nothing a user can see.
TEST_P(SheetButtonFocusRing, BorderedAndProminentButtonsShowKeyboardFocus)
{
    const bool dark = GetParam();
    for (const SheetButton::Look look : {SheetButton::Look::bordered, SheetButton::Look::prominent}) {
        auto button = std::make_unique<SheetButton>(QStringLiteral("Track Keyword"), look, PaletteRole::accent);
        button->setDefault(look == SheetButton::Look::prominent);
        button->setFixedSize(160, 30);
        const Testing::FocusRingChange change = Testing::focusRingChange(button.get(), dark);
        const bool prominent = look == SheetButton::Look::prominent;
        EXPECT_GE(change.changedPixels, 160 + 30) << (prominent ? "prominent" : "bordered");
        EXPECT_GE(change.strongestStep, 90) << (prominent ? "prominent" : "bordered");
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, SheetButtonFocusRing, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace
