/*
 * Tests the storefront menu in two ways. The static item and label functions are checked on plain
 * Country values, without a widget. The fixture then triggers actions in a real picker's menu and
 * reads the result back from the store, the selected app and the menu's check marks. The last test
 * pops the menu up to measure its layout.
 */
#include "ChromeTestEvents.h"
#include "ChromeTestWorkspace.h"

#include "Model/TrackedApp.h"
#include "Views/Chrome/CountryPicker.h"

#include <QMenu>
#include <QStyle>
#include <gtest/gtest.h>

using namespace Velmora;
using Model::Country;
using Views::CountryPicker;

namespace {

// Comparing the whole list with a single expected text proves both which item is checked and that
// no second one is.
QStringList checkedTexts(const QList<CountryPicker::Item> &items)
{
    QStringList texts;
    for (const CountryPicker::Item &item : items) {
        if (item.checked)
            texts.append(item.text);
    }
    return texts;
}

TEST(CountryPickerItems, OneItemPerStorefrontAndOnlyAnEqualOneIsChecked)
{
    const QList<CountryPicker::Item> gb = CountryPicker::menuItems(Country::lookup(QStringLiteral("gb")));
    // Stops here on a wrong size, since first() and last() below need a list that is not empty.
    ASSERT_EQ(gb.size(), 51);
    EXPECT_EQ(gb.first().text, QStringLiteral("🇺🇸  United States"));
    EXPECT_EQ(gb.last().country.code, QStringLiteral("nz"));
    EXPECT_EQ(checkedTexts(gb), QStringList{QStringLiteral("🇬🇧  United Kingdom")});
    EXPECT_EQ(CountryPicker::labelCode(Country::lookup(QStringLiteral("gb"))), QStringLiteral("GB"));

    // Not in the table: nothing is checked, and the label still shows the code.
    const Country unknown = Country::lookup(QStringLiteral("xx"));
    const QList<CountryPicker::Item> xx = CountryPicker::menuItems(unknown);
    EXPECT_EQ(xx.size(), 51);
    EXPECT_TRUE(checkedTexts(xx).isEmpty());
    EXPECT_EQ(CountryPicker::labelCode(unknown), QStringLiteral("XX"));

    // Same code, other storefront id: not equal, so not checked.
    Country lookalike = Country::lookup(QStringLiteral("de"));
    lookalike.storefrontId = 1;
    EXPECT_TRUE(checkedTexts(CountryPicker::menuItems(lookalike)).isEmpty());
}

class CountryPickerTest : public ::testing::Test
{
protected:
    // An item's text is a flag, two spaces and the name, as in "🇬🇧  United Kingdom". Matching the
    // two spaces along with the name keeps a name that merely ends a longer one from being taken
    // for it. Gives null when no item matches.
    QAction *item(const QString &name)
    {
        for (QAction *action : picker.menu()->actions()) {
            if (action->text().endsWith(QStringLiteral("  ") + name))
                return action;
        }
        return nullptr;
    }

    // Declared before the picker, which is built from it and so must be destroyed first.
    ChromeTestWorkspace workspace;
    CountryPicker picker{workspace.workspace()};
};

TEST_F(CountryPickerTest, ChoosingInAnAppsWorkspaceAlsoSetsTheAppsStorefront)
{
    Model::TrackedApp *app = workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.store().setSelectedApp(app);
    QMenu *menu = picker.menu();
    EXPECT_EQ(menu->actions().size(), 51);

    item(QStringLiteral("Germany"))->trigger();
    EXPECT_EQ(workspace.store().selectedCountry().code, QStringLiteral("de"));
    EXPECT_EQ(app->countryOverride(), QStringLiteral("de"));
    // The menu follows the store: Germany is now the checked item.
    EXPECT_TRUE(item(QStringLiteral("Germany"))->isChecked());
    EXPECT_FALSE(item(QStringLiteral("United States"))->isChecked());
}

TEST_F(CountryPickerTest, ChoosingWhileAGlobalPageIsShownLeavesTheAppAlone)
{
    Model::TrackedApp *app = workspace.addApp(100, QStringLiteral("Alpha"), 0);
    workspace.store().setSelectedApp(app);
    // The app stays selected; the global page is the one difference from the test above, and it is
    // what keeps the override empty.
    workspace.store().setGlobalPage(Store::AppStore::GlobalPage::trending);
    item(QStringLiteral("Japan"))->trigger();
    EXPECT_EQ(workspace.store().selectedCountry().code, QStringLiteral("jp"));
    EXPECT_EQ(app->countryOverride(), std::nullopt);
}

TEST_F(CountryPickerTest, TheOpenMenuIsOneScrollingColumnInTableOrder)
{
    QMenu *menu = picker.menu();
    // With this style hint a QMenu too tall for its space scrolls instead of wrapping into more
    // columns.
    EXPECT_TRUE(menu->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu));
    picker.show();
    // popup() returns at once, unlike exec(), so the test can go on to measure the open menu.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(ChromeTestEvents::waitFor([menu] { return menu->isVisible(); }));
    EXPECT_LE(menu->height(), CountryPicker::menuMaximumHeight);
    // A single column: every item at the same left edge, United States first.
    const int left = menu->actionGeometry(menu->actions().first()).left();
    for (QAction *action : menu->actions())
        EXPECT_EQ(menu->actionGeometry(action).left(), left) << action->text().toStdString();
    EXPECT_TRUE(menu->actions().first()->text().endsWith(QStringLiteral("United States")));
    EXPECT_TRUE(menu->actions().last()->text().endsWith(QStringLiteral("New Zealand")));
    menu->hide();
}

} // namespace
