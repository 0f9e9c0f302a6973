/*
 * Checks the General tab in both directions: operating a control must reach the stored defaults,
 * and a setting changed in code must show in the open tab. Each test gets its own tab from
 * makeTab, built over the fixture's settings, so both sides work on the same store. The remaining
 * checks pin down the limits of the stale-hours stepper, the numbering of weekdays and the wording
 * of the sections.
 */
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Settings/GeneralSettingsTab.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsStepper.h"
#include "Views/Settings/SettingsSwitch.h"

#include "Model/AppSettings.h"

#include <QComboBox>
#include <QLocale>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;

class GeneralSettingsTabTest : public Testing::StoreWorkspaceFixture
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        makeWorkspace();
    }
    // The caller owns the tab, which therefore dies at the end of the test body, before the
    // fixture's settings it refers to. The bridge pointer is null, as none of these tests needs
    // one.
    std::unique_ptr<GeneralSettingsTab> makeTab()
    {
        auto tab = std::make_unique<GeneralSettingsTab>(SettingsContext{*settings, stores(), nullptr});
        tab->resize(560, 440);
        tab->show();
        return tab;
    }
};

TEST_F(GeneralSettingsTabTest, AFreshInstallationShowsTheDefaults)
{
    auto tab = makeTab();
    EXPECT_TRUE(tab->autoRefreshSwitch()->isChecked());
    EXPECT_EQ(tab->staleStepper()->value(), 12);
    EXPECT_TRUE(tab->weeklySwitch()->isChecked());
    // Weekday data counts from 1 for Sunday, so the default day is Sunday.
    EXPECT_EQ(tab->weekdayPicker()->currentData().toInt(), 1);
    EXPECT_TRUE(tab->keepRunningSwitch()->isChecked());
    EXPECT_FALSE(tab->openAtLoginSwitch()->isChecked());
    EXPECT_EQ(tab->appearancePicker()->selection().toString(), QStringLiteral("system"));
    EXPECT_EQ(tab->storefrontPicker()->count(), 51);
    // The flag is a pair of regional indicator characters, U and S, followed by two spaces and the
    // name.
    EXPECT_EQ(tab->storefrontPicker()->currentText(), QStringLiteral("\U0001F1FA\U0001F1F8  United States"));
    // Index 50 is the last of the 51 entries, so this fixes the end of the list as well as its
    // length.
    EXPECT_EQ(tab->storefrontPicker()->itemData(50).toString(), QStringLiteral("nz"));
    EXPECT_TRUE(tab->analyticsSwitch()->isChecked()) << "no stored flag reads as on";
    EXPECT_FALSE(tab->refreshingSection()->footerLabel()->isVisibleTo(tab.get())) << "no rebuild has completed";
}

TEST_F(GeneralSettingsTabTest, EachControlWritesItsSettingAtOnce)
{
    auto tab = makeTab();
    // One control to operate and the check that its value arrived; name only labels a failure. The
    // lambdas capture tab by reference, so they must run while it is alive.
    struct Case
    {
        const char *name;
        std::function<void()> act;
        std::function<bool()> stored;
    };
    // Each case moves its control away from the default it starts with, such as system to dark or
    // Sunday to day 4, so the action has a change to store.
    const QList<Case> cases{
        {"auto refresh", [&] { QTest::mouseClick(tab->autoRefreshSwitch(), Qt::LeftButton); },
         [&] { return defaults->boolValue(Model::AppSettings::autoRefreshEnabledKey) == false; }},
        {"weekly", [&] { QTest::mouseClick(tab->weeklySwitch(), Qt::LeftButton); },
         [&] { return defaults->boolValue(Model::AppSettings::weeklyRefreshEnabledKey) == false; }},
        {"tray", [&] { QTest::mouseClick(tab->keepRunningSwitch(), Qt::LeftButton); },
         [&] { return defaults->boolValue(Model::AppSettings::keepRunningInMenuBarKey) == false; }},
        {"login", [&] { QTest::mouseClick(tab->openAtLoginSwitch(), Qt::LeftButton); },
         [&] { return defaults->boolValue(Model::AppSettings::opensAtLoginKey) == true; }},
        {"appearance",
         [&] {
             // Segment 2 is Dark; the click has to land inside its rectangle because the picker is
             // a single widget.
             QTest::mouseClick(tab->appearancePicker(), Qt::LeftButton, {},
                               tab->appearancePicker()->segmentRect(2).center());
         },
         [&] { return defaults->stringValue(Model::AppSettings::appearanceKey) == QStringLiteral("dark"); }},
        {"storefront",
         [&] {
             const int at = tab->storefrontPicker()->findData(QStringLiteral("gb"));
             tab->storefrontPicker()->setCurrentIndex(at);
             // A combo box emits activated only when a user picks an entry, not on
             // setCurrentIndex, so the test sends it by hand to stand for the pick.
             emit tab->storefrontPicker()->activated(at);
         },
         [&] { return defaults->stringValue(Model::AppSettings::defaultCountryCodeKey) == QStringLiteral("gb"); }},
        {"weekday",
         [&] {
             // Day 4 is Wednesday, counting from Sunday as 1. The weekly case has already switched
             // the rebuild off, which dims this picker, but setting an index and emitting a signal
             // in code work on a disabled widget too.
             const int at = tab->weekdayPicker()->findData(4);
             tab->weekdayPicker()->setCurrentIndex(at);
             emit tab->weekdayPicker()->activated(at);
         },
         [&] { return defaults->intValue(Model::AppSettings::weeklyRefreshWeekdayKey) == 4; }},
        {"analytics", [&] { QTest::mouseClick(tab->analyticsSwitch(), Qt::LeftButton); },
         [&] { return defaults->boolValue(Model::AppSettings::analyticsEnabledKey) == false; }},
    };
    // The cases share one tab and run in order, so each one sees the changes made by those before
    // it.
    for (const Case &c : cases) {
        c.act();
        EXPECT_TRUE(c.stored()) << c.name;
    }
    EXPECT_FALSE(Model::analyticsEnabled(*defaults));
    EXPECT_EQ(settings->appearance(), Model::AppSettings::Appearance::dark);
}

TEST_F(GeneralSettingsTabTest, TheStaleStepperCountsHoursWithinItsRangeAndRestsWhileRefreshIsOff)
{
    EXPECT_EQ(GeneralSettingsTab::staleLabel(1), QStringLiteral("Consider keywords stale after 1 hour"));
    EXPECT_EQ(GeneralSettingsTab::staleLabel(2), QStringLiteral("Consider keywords stale after 2 hours"));
    EXPECT_EQ(GeneralSettingsTab::staleLabel(12), QStringLiteral("Consider keywords stale after 12 hours"));

    settings->setAutoRefreshHours(2);
    auto tab = makeTab();
    SettingsStepper *stepper = tab->staleStepper();
    // Starting from 2, the first step gives 1 and the second has to leave it there.
    stepper->step(-1);
    stepper->step(-1);
    EXPECT_EQ(settings->autoRefreshHours(), 1) << "it stops at 1";
    EXPECT_EQ(stepper->label()->text(), QStringLiteral("Consider keywords stale after 1 hour"));
    // Changed behind the open tab: the stepper must take up 167 first, so that one key press gives
    // 168 and the next changes nothing.
    settings->setAutoRefreshHours(167);
    stepper->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stepper, Qt::Key_Up);
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(settings->autoRefreshHours(), 168) << "and at 168";

    QTest::mouseClick(tab->autoRefreshSwitch(), Qt::LeftButton);
    EXPECT_FALSE(stepper->isEnabled());
    // Qt keeps mouse and key input from a disabled widget, but a direct call gets past that, so
    // step() has to refuse by itself.
    stepper->step(-1);
    EXPECT_EQ(settings->autoRefreshHours(), 168) << "a dimmed stepper cannot be changed";
    QTest::mouseClick(tab->autoRefreshSwitch(), Qt::LeftButton);
    EXPECT_TRUE(stepper->isEnabled());
    EXPECT_EQ(stepper->value(), 168);

    QTest::mouseClick(tab->weeklySwitch(), Qt::LeftButton);
    EXPECT_FALSE(tab->weekdayPicker()->isEnabled());
    EXPECT_EQ(tab->weekdayPicker()->currentData().toInt(), 1) << "the day is kept";
}

TEST_F(GeneralSettingsTabTest, TheWeekdaysRunSundayToSaturdayWhateverDayTheWeekStartsOn)
{
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Germany)); // a week that starts on Monday
    auto tab = makeTab();
    // Restored before the first assertion, since a failing ASSERT leaves the test at once and
    // would carry the German setting into later tests. The list must therefore be complete when
    // makeTab returns.
    QLocale::setDefault(previous);
    ASSERT_EQ(tab->weekdayPicker()->count(), 7);
    EXPECT_EQ(tab->weekdayPicker()->itemText(0), QStringLiteral("Sunday"));
    EXPECT_EQ(tab->weekdayPicker()->itemData(0).toInt(), 1);
    EXPECT_EQ(tab->weekdayPicker()->itemText(6), QStringLiteral("Saturday"));
    // Saturday is 7 here, whereas Qt's own day numbers run from Monday as 1 to Sunday as 7, so the
    // two must not be mixed.
    EXPECT_EQ(tab->weekdayPicker()->itemData(6).toInt(), 7);
}

TEST_F(GeneralSettingsTabTest, ChangesMadeElsewhereShowAtOnce)
{
    auto tab = makeTab();
    // By the time the footer is worked out, slightly more than three full days have passed, so
    // whole days come to 3.
    settings->setLastWeeklyRefresh(QDateTime::currentDateTimeUtc().addDays(-3));
    EXPECT_TRUE(tab->refreshingSection()->footerLabel()->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->refreshingSection()->footerLabel()->text(), QStringLiteral("Last full rebuild: 3 days ago"));
    settings->setOpensAtLogin(true);
    EXPECT_TRUE(tab->openAtLoginSwitch()->isChecked()) << "a login item set back by the shell shows as it is";
    settings->setAppearance(Model::AppSettings::Appearance::light);
    EXPECT_EQ(tab->appearancePicker()->selection().toString(), QStringLiteral("light"));
}

TEST_F(GeneralSettingsTabTest, TheTextsNameThisComputersWaysOfWorking)
{
    auto tab = makeTab();
    const QList<SettingsSection *> sections = tab->form()->content()->findChildren<SettingsSection *>();
    QStringList headers;
    for (SettingsSection *section : sections)
        headers.append(section->headerLabel()->text());
    // The order matters beyond this check: the indexes below take sections[1] as Background and
    // sections[2] as Appearance.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Refreshing"), QStringLiteral("Background"),
                                    QStringLiteral("Appearance"), QStringLiteral("Storefront"),
                                    QStringLiteral("Privacy")}));
    EXPECT_EQ(sections[2]->footerLabel()->text(), QStringLiteral("System follows your desktop light/dark setting."));
    EXPECT_TRUE(sections[1]->footerLabel()->text().startsWith(
        QStringLiteral("With the tray item enabled, closing the window hides the taskbar entry")));
    EXPECT_TRUE(tab->keepRunningSwitch()->toolTip().contains(QStringLiteral("(or Ctrl+Q)")));
    // These positions are also what the appearance case relies on when it clicks segment 2 for
    // Dark.
    EXPECT_EQ(tab->appearancePicker()->label(0), QStringLiteral("System"));
    EXPECT_EQ(tab->appearancePicker()->label(1), QStringLiteral("Light"));
    EXPECT_EQ(tab->appearancePicker()->label(2), QStringLiteral("Dark"));
}
