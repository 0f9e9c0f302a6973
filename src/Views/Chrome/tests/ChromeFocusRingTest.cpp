#include "ChromeTestWorkspace.h"

#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AppSearchResultRow.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/GlobalPageRow.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/SuggestionsButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/testing/FocusRingProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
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

// A window that opens hands its first Tab stop the keyboard: the sidebar's first page then takes
// focus with no ring, so it is not taken for the chosen page. A click shows none either; Tab does,
// and the ring stays when the window loses and regains the keyboard.
TEST(ChromeFocusRingReasons, OnlyTheKeyboardShowsTheSidebarsRing)
{
    struct Step
    {
        Qt::FocusReason reason;
        bool focusIn;
        bool ringAfter;
    };
    const struct
    {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"window opens", {{Qt::ActiveWindowFocusReason, true, false}}},
        {"click", {{Qt::MouseFocusReason, true, false}}},
        {"Tab", {{Qt::TabFocusReason, true, true}}},
        {"Shift+Tab", {{Qt::BacktabFocusReason, true, true}}},
        {"arrow key steps the list", {{Qt::OtherFocusReason, true, true}}},
        {"window away and back after Tab",
         {{Qt::TabFocusReason, true, true}, {Qt::ActiveWindowFocusReason, false, true}, {Qt::ActiveWindowFocusReason, true, true}}},
        {"a menu over it after Tab", {{Qt::TabFocusReason, true, true}, {Qt::PopupFocusReason, false, true}, {Qt::PopupFocusReason, true, true}}},
        {"Tab then a click elsewhere", {{Qt::TabFocusReason, true, true}, {Qt::MouseFocusReason, false, false}}},
        {"click then the window away and back",
         {{Qt::MouseFocusReason, true, false}, {Qt::ActiveWindowFocusReason, false, false}, {Qt::ActiveWindowFocusReason, true, false}}},
    };
    Testing::pressAKey();
    for (const auto &c : cases) {
        bool shown = false;
        for (const Step &step : c.steps)
            shown = step.focusIn ? FocusRing::ringAfterFocusIn(step.reason, shown)
                                 : FocusRing::ringAfterFocusOut(step.reason, shown);
        EXPECT_EQ(shown, c.steps.last().ringAfter) << c.name;
    }

    // The page row itself: focus from the window opening draws as no focus does.
    QWidget window;
    window.setPalette(Theme::lightPalette());
    auto *column = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    auto *page = new GlobalPageRow(Store::AppStore::GlobalPage::trending);
    column->addWidget(elsewhere);
    column->addWidget(page);
    page->setFixedSize(page->sizeHint().expandedTo(QSize(120, 28)));
    window.show();
    QApplication::setActiveWindow(&window);
    elsewhere->setFocus(Qt::TabFocusReason);
    const QImage unfocused = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    page->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(page->hasFocus());
    EXPECT_EQ(page->grab().toImage().convertToFormat(QImage::Format_RGB32), unfocused)
        << "the first page shows a ring as the window opens";
    // The first Tab then shows the ring where the keyboard is, instead of passing this first stop.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(page, &tab);
    EXPECT_TRUE(page->hasFocus()) << "the first Tab went past the first page";
    const QImage revealed = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(revealed, unfocused) << "the first Tab shows no ring";
    elsewhere->setFocus(Qt::TabFocusReason);
    page->setFocus(Qt::TabFocusReason);
    EXPECT_NE(page->grab().toImage().convertToFormat(QImage::Format_RGB32), unfocused) << "Tab shows no ring";
}

// Choosing another page with the mouse hides the page that held focus, and Qt hands focus on to the
// next control as Tab would: the sidebar's first row, which then read as the chosen page.
TEST(ChromeFocusRingReasons, FocusHandedOnFromAPageTheMouseHidShowsNoRing)
{
    QWidget window;
    window.setPalette(Theme::lightPalette());
    auto *column = new QVBoxLayout(&window);
    auto *row = new GlobalPageRow(Store::AppStore::GlobalPage::trending);
    row->setFixedSize(row->sizeHint().expandedTo(QSize(120, 28)));
    auto *page = new QWidget;
    auto *field = new QLineEdit(page);
    (new QVBoxLayout(page))->addWidget(field);
    column->addWidget(row);
    column->addWidget(page);
    window.show();
    QApplication::setActiveWindow(&window);
    const QImage unfocused = row->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // A click in the page's field, as the application sees it.
    const QPointF inside(field->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, inside, field->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    page->hide();
    ASSERT_TRUE(row->hasFocus()) << "Qt hands focus on to the next control";
    EXPECT_EQ(row->grab().toImage().convertToFormat(QImage::Format_RGB32), unfocused)
        << "the row rings after a page change made with the mouse";

    // The keyboard's next Tab shows the ring where the focus is.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(row, &tab);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_NE(row->grab().toImage().convertToFormat(QImage::Format_RGB32), unfocused) << "Tab shows no ring";
}

INSTANTIATE_TEST_SUITE_P(Appearances, ChromeFocusRing, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace
