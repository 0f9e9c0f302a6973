/*
 * Checks AppSettings over a temporary INI file: which keys its constructor writes, how stored
 * values are interpreted, and when setters write and signal. Getters apply ranges and fallbacks
 * while the store keeps the raw value, so tests look at both sides. Many open a second
 * UserDefaults on the same path, to see a value apart from the instance that wrote it. The
 * appearance handler is static and outlives any one AppSettings, so the test that sets it also has
 * to clear it.
 */
#include "Model/AppSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Velmora::Model::AppSettings;
using Velmora::Model::UserDefaults;
using Velmora::Model::WeekdayChoice;
using Appearance = AppSettings::Appearance;

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("defaults.ini")); }
    // Lists the keys through a QSettings of its own, bypassing UserDefaults, and sorts them so
    // that a test can compare with a fixed list.
    QStringList keysOnDisk() const
    {
        QSettings file(path(), QSettings::IniFormat);
        QStringList keys = file.allKeys();
        keys.sort();
        return keys;
    }

    QTemporaryDir dir;
    // The initialiser calls path(), which reads dir, so dir has to be declared first.
    std::shared_ptr<UserDefaults> defaults = UserDefaults::fromFile(path());
};

TEST_F(AppSettingsTest, FirstStartWritesExactlyTheEightDefaults)
{
    // Construction alone writes the defaults; no setter runs in this test. The list below is
    // compared whole, so a ninth key written at start would fail it.
    AppSettings settings(defaults);

    EXPECT_EQ(keysOnDisk(), (QStringList{
                                QStringLiteral("settings.assistantConfirmsChanges"),
                                QStringLiteral("settings.assistantEnabled"),
                                QStringLiteral("settings.autoRefreshEnabled"),
                                QStringLiteral("settings.autoRefreshHours"),
                                QStringLiteral("settings.keepRunningInMenuBar"),
                                QStringLiteral("settings.mcpEnabled"),
                                QStringLiteral("settings.weeklyRefreshEnabled"),
                                QStringLiteral("settings.weeklyRefreshWeekday"),
                            }));
    const auto reread = UserDefaults::fromFile(path());
    EXPECT_EQ(reread->boolValue(AppSettings::autoRefreshEnabledKey), true);
    EXPECT_EQ(reread->intValue(AppSettings::autoRefreshHoursKey), 12);
    EXPECT_EQ(reread->intValue(AppSettings::weeklyRefreshWeekdayKey), 1);
    EXPECT_EQ(reread->boolValue(AppSettings::assistantConfirmsChangesKey), true);

    // Members that are not written still read their defaults.
    EXPECT_FALSE(settings.opensAtLogin());
    EXPECT_EQ(settings.defaultCountryCode(), QStringLiteral("us"));
    EXPECT_EQ(settings.appearance(), Appearance::system);
    EXPECT_EQ(settings.lastWeeklyRefresh(), AppSettings::distantPast());
}

TEST_F(AppSettingsTest, FirstStartKeepsStoredValues)
{
    // Both values go in before the AppSettings exists and differ from the defaults (true and 12),
    // so they survive only if the constructor fills in missing keys and nothing else.
    // assistantEnabled was not stored and gets its default.
    defaults->setValue(AppSettings::mcpEnabledKey, false);
    defaults->setValue(AppSettings::autoRefreshHoursKey, 3);
    AppSettings settings(defaults);
    EXPECT_FALSE(settings.mcpEnabled());
    EXPECT_EQ(settings.autoRefreshHours(), 3);
    EXPECT_TRUE(settings.assistantEnabled());
}

TEST_F(AppSettingsTest, StoredValuesAreReadWithTheirRules)
{
    struct Case
    {
        const char *name;
        QString key;
        QVariant stored;
        // Results are wrapped in QVariant so that one table can hold numbers, names and dates.
        std::function<QVariant(const AppSettings &)> read;
        QVariant expected;
    };
    const auto hours = [](const AppSettings &s) { return QVariant(s.autoRefreshHours()); };
    const auto weekday = [](const AppSettings &s) { return QVariant(s.weeklyRefreshWeekday()); };
    const auto appearance = [](const AppSettings &s) { return QVariant(AppSettings::rawValue(s.appearance())); };
    const auto lastWeekly = [](const AppSettings &s) { return QVariant(s.lastWeeklyRefresh()); };
    const QDateTime someDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Hours have a floor of 1: 0 and -5 read as 1, while 48 is kept. Weekdays are held within 1 to
    // 7, so -3 reads as 1 and 8 as 7. Appearance names are matched by case, which makes "Dark"
    // unknown and so system. A last refresh that is zero, negative or not a number reads as
    // distantPast, not as a date around 1970.
    const Case cases[] = {
        {"hours zero", AppSettings::autoRefreshHoursKey, 0, hours, 1},
        {"hours negative", AppSettings::autoRefreshHoursKey, -5, hours, 1},
        {"hours one", AppSettings::autoRefreshHoursKey, 1, hours, 1},
        {"hours 48", AppSettings::autoRefreshHoursKey, 48, hours, 48},
        {"weekday zero", AppSettings::weeklyRefreshWeekdayKey, 0, weekday, 1},
        {"weekday negative", AppSettings::weeklyRefreshWeekdayKey, -3, weekday, 1},
        {"weekday 5", AppSettings::weeklyRefreshWeekdayKey, 5, weekday, 5},
        {"weekday 7", AppSettings::weeklyRefreshWeekdayKey, 7, weekday, 7},
        {"weekday 8", AppSettings::weeklyRefreshWeekdayKey, 8, weekday, 7},
        {"appearance dark", AppSettings::appearanceKey, QStringLiteral("dark"), appearance, QStringLiteral("dark")},
        {"appearance light", AppSettings::appearanceKey, QStringLiteral("light"), appearance, QStringLiteral("light")},
        {"appearance unknown", AppSettings::appearanceKey, QStringLiteral("Dark"), appearance, QStringLiteral("system")},
        {"appearance empty", AppSettings::appearanceKey, QString(), appearance, QStringLiteral("system")},
        {"last weekly zero", AppSettings::lastWeeklyRefreshKey, 0, lastWeekly, AppSettings::distantPast()},
        {"last weekly negative", AppSettings::lastWeeklyRefreshKey, -1.5, lastWeekly, AppSettings::distantPast()},
        {"last weekly set", AppSettings::lastWeeklyRefreshKey, 1700000000.0, lastWeekly, someDate},
        {"last weekly not a number", AppSettings::lastWeeklyRefreshKey, QStringLiteral("soon"), lastWeekly,
         AppSettings::distantPast()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own directory, so its file holds no key from an earlier row.
        QTemporaryDir caseDir;
        const auto caseDefaults = UserDefaults::fromFile(caseDir.filePath(QStringLiteral("d.ini")));
        caseDefaults->setValue(c.key, c.stored);
        // Read through a fresh instance so the value comes back from disk as QSettings stores it.
        AppSettings settings(UserDefaults::fromFile(caseDir.filePath(QStringLiteral("d.ini"))));
        EXPECT_EQ(c.read(settings), c.expected);
    }
}

TEST_F(AppSettingsTest, DistantPastIsYearOneUtc)
{
    // ISODate prints the closing Z only for UTC, so the text checks the time zone as well as the
    // date.
    EXPECT_EQ(AppSettings::distantPast().toString(Qt::ISODate), QStringLiteral("0001-01-01T00:00:00Z"));
}

TEST_F(AppSettingsTest, SettersWriteAtOnceAndNotifyOnlyOnChange)
{
    AppSettings settings(defaults);
    int hoursChanges = 0;
    int loginChanges = 0;
    int countryChanges = 0;
    int appearanceChanges = 0;
    QObject::connect(&settings, &AppSettings::autoRefreshHoursChanged, [&] { ++hoursChanges; });
    QObject::connect(&settings, &AppSettings::opensAtLoginChanged, [&] { ++loginChanges; });
    QObject::connect(&settings, &AppSettings::defaultCountryCodeChanged, [&] { ++countryChanges; });
    QObject::connect(&settings, &AppSettings::appearanceChanged, [&] { ++appearanceChanges; });

    // The first call moves the value from the default 12 to 6 and signals; the second finds 6
    // already there and stays quiet.
    settings.setAutoRefreshHours(6);
    settings.setAutoRefreshHours(6);
    EXPECT_EQ(hoursChanges, 1);
    EXPECT_EQ(UserDefaults::fromFile(path())->intValue(AppSettings::autoRefreshHoursKey), 6);

    // The setter stores whatever it is given; readers see the clamped value.
    settings.setAutoRefreshHours(0);
    // What readers see went from 6 to 1, so a second notice is due even though the stored number
    // is 0.
    EXPECT_EQ(hoursChanges, 2);
    EXPECT_EQ(settings.autoRefreshHours(), 1);
    EXPECT_EQ(defaults->intValue(AppSettings::autoRefreshHoursKey), 0);

    // Same value as read: written again (the key now exists) but no notice.
    settings.setOpensAtLogin(false);
    EXPECT_EQ(loginChanges, 0);
    EXPECT_EQ(defaults->boolValue(AppSettings::opensAtLoginKey), false);
    settings.setOpensAtLogin(true);
    EXPECT_EQ(loginChanges, 1);

    // "us" is already what an unset country reads as, so no notice is sent, yet the key is now
    // stored explicitly.
    settings.setDefaultCountryCode(QStringLiteral("us"));
    EXPECT_EQ(countryChanges, 0);
    EXPECT_EQ(defaults->stringValue(AppSettings::defaultCountryCodeKey), QStringLiteral("us"));
    settings.setDefaultCountryCode(QStringLiteral("de"));
    EXPECT_EQ(countryChanges, 1);

    settings.setAppearance(Appearance::dark);
    settings.setAppearance(Appearance::dark);
    // Going from the default system to dark is the one change; the repeated call adds none.
    EXPECT_EQ(appearanceChanges, 1);
    EXPECT_EQ(UserDefaults::fromFile(path())->stringValue(AppSettings::appearanceKey), QStringLiteral("dark"));
}

TEST_F(AppSettingsTest, LastWeeklyRefreshIsStoredAsSecondsSince1970)
{
    AppSettings settings(defaults);
    int changes = 0;
    QObject::connect(&settings, &AppSettings::lastWeeklyRefreshChanged, [&] { ++changes; });

    // The odd 250 ms show that fractions survive: 1700000000250 ms is stored as 1700000000.25 s. A
    // quarter is exact in binary, so the double can be compared for equality.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    settings.setLastWeeklyRefresh(when);
    settings.setLastWeeklyRefresh(when.toOffsetFromUtc(3600)); // same instant, other offset
    // QDateTime compares instants, not offsets, so the second call is no change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(UserDefaults::fromFile(path())->doubleValue(AppSettings::lastWeeklyRefreshKey), 1700000000.25);
    EXPECT_EQ(AppSettings(UserDefaults::fromFile(path())).lastWeeklyRefresh(), when);
}

TEST_F(AppSettingsTest, WeekdayChoicesStartOnSunday)
{
    // The numbers match the 1 to 7 range that weeklyRefreshWeekday is held to, which makes its
    // default of 1 a Sunday.
    const QList<WeekdayChoice> expected = {
        {1, QStringLiteral("Sunday")},   {2, QStringLiteral("Monday")}, {3, QStringLiteral("Tuesday")},
        {4, QStringLiteral("Wednesday")}, {5, QStringLiteral("Thursday")}, {6, QStringLiteral("Friday")},
        {7, QStringLiteral("Saturday")},
    };
    EXPECT_EQ(AppSettings::weekdayChoices(), expected);
}

TEST_F(AppSettingsTest, AppearanceRawValuesAndHandler)
{
    // The order of the list is part of the check, with system first. The loop then proves that
    // each raw value leads back to its own case.
    EXPECT_EQ(AppSettings::allAppearances(), (QList<Appearance>{Appearance::system, Appearance::light, Appearance::dark}));
    for (const Appearance appearance : AppSettings::allAppearances())
        EXPECT_EQ(AppSettings::appearanceFromRawValue(AppSettings::rawValue(appearance)), appearance);

    AppSettings settings(defaults);
    settings.setAppearance(Appearance::light);
    // Starts empty, so a handler that is never called cannot be mistaken for one that received a
    // value.
    std::optional<Appearance> applied;
    // Installed after setAppearance, so light can arrive only through applyAppearance.
    AppSettings::setAppearanceHandler([&](Appearance appearance) { applied = appearance; });
    settings.applyAppearance();
    // The handler captures a local variable by reference and is shared by the whole process, so it
    // must be cleared before this test returns.
    AppSettings::setAppearanceHandler({});
    EXPECT_EQ(applied, Appearance::light);
}

TEST_F(AppSettingsTest, AnalyticsIsOnUnlessTurnedOff)
{
    // Nothing has been stored and no AppSettings was built, so this is the missing-key case:
    // absence means on. The key is not among the defaults written at first start either.
    EXPECT_TRUE(Velmora::Model::analyticsEnabled(*defaults));
    defaults->setValue(AppSettings::analyticsEnabledKey, false);
    EXPECT_FALSE(Velmora::Model::analyticsEnabled(*UserDefaults::fromFile(path())));
    defaults->setValue(AppSettings::analyticsEnabledKey, true);
    EXPECT_TRUE(Velmora::Model::analyticsEnabled(*defaults));
}

} // namespace
