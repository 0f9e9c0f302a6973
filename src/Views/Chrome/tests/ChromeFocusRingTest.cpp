#include "ChromeTestWorkspace.h"

#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AppSearchResultRow.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/GlobalPageRow.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/SuggestionsButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Kit/testing/FocusRingProbe.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

struct RingCase
{
    const char *name;
    std::function<QWidget *()> make;
};

class ChromeFocusRing : public ::testing::TestWithParam<bool>
{};

// Every Tab stop of the toolbar and the sidebar shows where the keyboard is, in both appearances:
// a visible ring, not a shift of a few steps.
TEST_P(ChromeFocusRing, EveryToolbarAndSidebarStopShowsKeyboardFocus)
{
    const bool dark = GetParam();
    const RingCase cases[] = {
        {"symbol button", [] { return new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise")); }},
        {"text button", [] { return new ToolbarButton(ToolbarButton::Label::text, QStringLiteral("Explore")); }},
        {"page", [] { return new GlobalPageRow(Store::AppStore::GlobalPage::trending); }},
        {"pill", [] { return new PillButton(QStringLiteral("Add Keywords"), QStringLiteral("plus"), PaletteRole::accent, false, {}); }},
        {"suggestions", [] { return new SuggestionsButton; }},
        {"search result's Add", [] {
             Model::AppStoreApp app;
             app.trackName = QStringLiteral("Calm Habit Tracker");
             auto *row = new AppSearchResultRow(app, {});
             QAbstractButton *add = row->addButton();
             add->setParent(nullptr);
             delete row;
             return static_cast<QWidget *>(add);
         }},
        {"chosen page", [] {
             auto *row = new GlobalPageRow(Store::AppStore::GlobalPage::categories);
             row->setSelected(true);
             return row;
         }},
    };
    // The sidebar's Add App button, as the sidebar builds it.
    ChromeTestWorkspace workspace;
    AppSidebar sidebar(workspace.workspace(), {});
    for (const RingCase &c : cases) {
        std::unique_ptr<QWidget> control(c.make());
        control->setFixedSize(control->sizeHint().expandedTo(QSize(120, 28)));
        const Testing::FocusRingChange change = Testing::focusRingChange(control.get(), dark);
        EXPECT_GE(change.changedPixels, control->width() + control->height()) << c.name;
        EXPECT_GE(change.strongestStep, 90) << c.name;
    }
    QAbstractButton *addApp = sidebar.addAppButton();
    const Testing::FocusRingChange change = Testing::focusRingChange(addApp, dark);
    EXPECT_GE(change.changedPixels, addApp->width()) << "Add App";
    EXPECT_GE(change.strongestStep, 90) << "Add App";
    addApp->setParent(&sidebar);
}

INSTANTIATE_TEST_SUITE_P(Appearances, ChromeFocusRing, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace
