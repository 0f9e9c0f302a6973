/*
 * Gives typed access to preferences kept in a UserDefaults store. Getters read the store each time
 * and repair missing or out-of-range values, so nothing is cached in the object. Setters write the
 * value as given and emit their signal only when the value a reader would see has changed.
 * Constructing an object also writes the initial values that are still missing. The appearance
 * handler stands apart: it is one process-wide function, guarded by a mutex, that
 * applyAppearance() calls.
 */
#include "Model/AppSettings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::Model {

namespace {

// These values serve twice, as the first-start entries and as the getters' fallbacks. Once written
// to a store, changing the constant no longer affects that store.
constexpr bool autoRefreshEnabledDefault = true;
constexpr int autoRefreshHoursDefault = 12;
constexpr bool weeklyRefreshEnabledDefault = true;
// Weekdays run from 1 for Sunday to 7 for Saturday, as in weekdayChoices().
constexpr int weeklyRefreshWeekdayDefault = 1;
constexpr bool keepRunningInMenuBarDefault = true;
constexpr bool opensAtLoginDefault = false;
constexpr bool mcpEnabledDefault = true;
constexpr bool assistantEnabledDefault = true;
constexpr bool assistantConfirmsChangesDefault = true;
const QString defaultCountryCodeDefault = QStringLiteral("us");

QMutex appearanceHandlerMutex;
// Callers must hold appearanceHandlerMutex while they use the returned reference.
std::function<void(AppSettings::Appearance)> &appearanceHandler()
{
    static std::function<void(AppSettings::Appearance)> handler;
    return handler;
}

// Saturates instead of wrapping: a stored 3000000000 reads as 2147483647.
int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

AppSettings::AppSettings(QObject *parent)
    : AppSettings(UserDefaults::standard(), parent)
{
}

AppSettings::AppSettings(std::shared_ptr<UserDefaults> defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
    writeFirstStartDefaults();
}

AppSettings::~AppSettings() = default;

void AppSettings::writeFirstStartDefaults()
{
    // Only these eight are written; opensAtLogin, appearance and defaultCountryCode stay absent until set.
    const std::pair<const QString &, QVariant> firstStart[] = {
        {autoRefreshEnabledKey, autoRefreshEnabledDefault},
        {autoRefreshHoursKey, autoRefreshHoursDefault},
        {weeklyRefreshEnabledKey, weeklyRefreshEnabledDefault},
        {weeklyRefreshWeekdayKey, weeklyRefreshWeekdayDefault},
        {keepRunningInMenuBarKey, keepRunningInMenuBarDefault},
        {mcpEnabledKey, mcpEnabledDefault},
        {assistantEnabledKey, assistantEnabledDefault},
        {assistantConfirmsChangesKey, assistantConfirmsChangesDefault},
    };
    // Existing keys are skipped, so a later start does not undo a choice the user has made.
    for (const auto &[key, value] : firstStart) {
        if (!m_defaults->contains(key))
            m_defaults->setValue(key, value);
    }
}

bool AppSettings::boolSetting(const QString &key, bool fallback) const
{
    return m_defaults->boolValue(key).value_or(fallback);
}

// Notices follow what readers see: a value equal to the one read now is stored again silently.
void AppSettings::storeBool(const QString &key, bool value, bool (AppSettings::*getter)() const,
                            void (AppSettings::*changed)())
{
    // Has to be read before the write, since the getter goes to the store and would otherwise
    // return the new value.
    const bool before = (this->*getter)();
    m_defaults->setValue(key, value);
    if ((this->*getter)() != before)
        (this->*changed)();
}

// Comparing through the getter takes its limits into account. With weekday 7 stored, setting 9
// stores 9, but both reads give 7 and no signal is emitted.
void AppSettings::storeInt(const QString &key, int value, int (AppSettings::*getter)() const,
                           void (AppSettings::*changed)())
{
    const int before = (this->*getter)();
    m_defaults->setValue(key, value);
    if ((this->*getter)() != before)
        (this->*changed)();
}

bool AppSettings::autoRefreshEnabled() const
{
    return boolSetting(autoRefreshEnabledKey, autoRefreshEnabledDefault);
}

void AppSettings::setAutoRefreshEnabled(bool value)
{
    storeBool(autoRefreshEnabledKey, value, &AppSettings::autoRefreshEnabled, &AppSettings::autoRefreshEnabledChanged);
}

// At least 1, so a stored 0 or -5 reads as 1 and a caller does not get an empty or negative
// interval. The only upper limit is the int range.
int AppSettings::autoRefreshHours() const
{
    return std::max(1, clampToInt(m_defaults->intValue(autoRefreshHoursKey).value_or(autoRefreshHoursDefault)));
}

void AppSettings::setAutoRefreshHours(int value)
{
    storeInt(autoRefreshHoursKey, value, &AppSettings::autoRefreshHours, &AppSettings::autoRefreshHoursChanged);
}

bool AppSettings::weeklyRefreshEnabled() const
{
    return boolSetting(weeklyRefreshEnabledKey, weeklyRefreshEnabledDefault);
}

void AppSettings::setWeeklyRefreshEnabled(bool value)
{
    storeBool(weeklyRefreshEnabledKey, value, &AppSettings::weeklyRefreshEnabled, &AppSettings::weeklyRefreshEnabledChanged);
}

int AppSettings::weeklyRefreshWeekday() const
{
    const qint64 stored = m_defaults->intValue(weeklyRefreshWeekdayKey).value_or(weeklyRefreshWeekdayDefault);
    // Clamped while still 64 bits wide, so the cast cannot lose anything.
    return static_cast<int>(std::clamp<qint64>(stored, 1, 7));
}

void AppSettings::setWeeklyRefreshWeekday(int value)
{
    storeInt(weeklyRefreshWeekdayKey, value, &AppSettings::weeklyRefreshWeekday, &AppSettings::weeklyRefreshWeekdayChanged);
}

// Stored as seconds since 1970 in a double. Anything unusable reads as distantPast(), which as a
// very old date makes a refresh look long overdue.
QDateTime AppSettings::lastWeeklyRefresh() const
{
    const auto seconds = m_defaults->doubleValue(lastWeeklyRefreshKey);
    // Writing the test as !(x > 0) also catches NaN, for which every ordering comparison is false.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return distantPast();
    // Rounding to whole milliseconds keeps a fraction that binary doubles hold inexactly from
    // losing a millisecond: 1700000000.25 becomes 1700000000250.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
    return date.isValid() ? date : distantPast();
}

void AppSettings::setLastWeeklyRefresh(const QDateTime &value)
{
    const QDateTime before = lastWeeklyRefresh();
    // distantPast() lies before 1970 and is stored as a negative number, which the getter maps
    // back to distantPast(). An invalid date therefore resets the setting.
    const QDateTime date = value.isValid() ? value : distantPast();
    m_defaults->setValue(lastWeeklyRefreshKey, double(date.toMSecsSinceEpoch()) / 1000.0);
    if (lastWeeklyRefresh() != before)
        emit lastWeeklyRefreshChanged();
}

bool AppSettings::keepRunningInMenuBar() const
{
    return boolSetting(keepRunningInMenuBarKey, keepRunningInMenuBarDefault);
}

void AppSettings::setKeepRunningInMenuBar(bool value)
{
    storeBool(keepRunningInMenuBarKey, value, &AppSettings::keepRunningInMenuBar, &AppSettings::keepRunningInMenuBarChanged);
}

bool AppSettings::opensAtLogin() const
{
    return boolSetting(opensAtLoginKey, opensAtLoginDefault);
}

void AppSettings::setOpensAtLogin(bool value)
{
    storeBool(opensAtLoginKey, value, &AppSettings::opensAtLogin, &AppSettings::opensAtLoginChanged);
}

bool AppSettings::mcpEnabled() const
{
    return boolSetting(mcpEnabledKey, mcpEnabledDefault);
}

void AppSettings::setMcpEnabled(bool value)
{
    storeBool(mcpEnabledKey, value, &AppSettings::mcpEnabled, &AppSettings::mcpEnabledChanged);
}

bool AppSettings::assistantEnabled() const
{
    return boolSetting(assistantEnabledKey, assistantEnabledDefault);
}

void AppSettings::setAssistantEnabled(bool value)
{
    storeBool(assistantEnabledKey, value, &AppSettings::assistantEnabled, &AppSettings::assistantEnabledChanged);
}

bool AppSettings::assistantConfirmsChanges() const
{
    return boolSetting(assistantConfirmsChangesKey, assistantConfirmsChangesDefault);
}

void AppSettings::setAssistantConfirmsChanges(bool value)
{
    storeBool(assistantConfirmsChangesKey, value, &AppSettings::assistantConfirmsChanges, &AppSettings::assistantConfirmsChangesChanged);
}

// Both an absent entry and a text that names no known appearance read as system.
AppSettings::Appearance AppSettings::appearance() const
{
    const auto raw = m_defaults->stringValue(appearanceKey);
    return raw ? appearanceFromRawValue(*raw).value_or(Appearance::system) : Appearance::system;
}

// Only stores and announces the choice; applyAppearance() has to be called for the handler to act
// on it.
void AppSettings::setAppearance(Appearance value)
{
    const Appearance before = appearance();
    m_defaults->setValue(appearanceKey, rawValue(value));
    // Comparing with the value itself is enough because each appearance survives the trip through
    // rawValue() and back.
    if (before != value)
        emit appearanceChanged();
}

QString AppSettings::defaultCountryCode() const
{
    return m_defaults->stringValue(defaultCountryCodeKey).value_or(defaultCountryCodeDefault);
}

void AppSettings::setDefaultCountryCode(const QString &value)
{
    const QString before = defaultCountryCode();
    m_defaults->setValue(defaultCountryCodeKey, value);
    if (before != value)
        emit defaultCountryCodeChanged();
}

void AppSettings::applyAppearance() const
{
    if (!QCoreApplication::instance())
        return;
    std::function<void(Appearance)> handler;
    {
        QMutexLocker lock(&appearanceHandlerMutex);
        // The handler is copied under the lock and called after the lock is released. QMutex is
        // not recursive, so a handler that called setAppearanceHandler() would otherwise deadlock.
        handler = appearanceHandler();
    }
    if (handler)
        handler(appearance());
}

// The handler is shared by all AppSettings objects and replaces the previous one. An empty
// function removes it, after which applyAppearance() does nothing.
void AppSettings::setAppearanceHandler(std::function<void(Appearance)> handler)
{
    QMutexLocker lock(&appearanceHandlerMutex);
    appearanceHandler() = std::move(handler);
}

// These texts are the stored format, so changing one makes existing entries read as system.
QString AppSettings::rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    case Appearance::system:
        break;
    }
    return QStringLiteral("system");
}

// Inverts rawValue() by trying each candidate, so a new appearance needs an entry in
// allAppearances() as well as a case in rawValue(). The match is case-sensitive: "Dark" yields
// none.
std::optional<AppSettings::Appearance> AppSettings::appearanceFromRawValue(const QString &raw)
{
    for (const Appearance candidate : allAppearances()) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

QList<AppSettings::Appearance> AppSettings::allAppearances()
{
    return {Appearance::system, Appearance::light, Appearance::dark};
}

QDateTime AppSettings::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QList<WeekdayChoice> AppSettings::weekdayChoices()
{
    const QLocale locale;
    QList<WeekdayChoice> choices;
    // The conversion rotates the week by one day: 1 gives (6 % 7) + 1 = 7, Sunday; 2 gives (7 % 7)
    // + 1 = 1, Monday; 7 gives (12 % 7) + 1 = 6, Saturday.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        // Weekday 1 is Sunday (Qt::Sunday = 7), 2 Monday (Qt::Monday = 1) …
        const int qtDay = ((weekday + 5) % 7) + 1;
        // The number stored with each name is the settings' weekday, not Qt's, so it can go
        // straight to setWeeklyRefreshWeekday().
        choices.append({weekday, locale.standaloneDayName(qtDay, QLocale::LongFormat)});
    }
    return choices;
}

bool analyticsEnabled()
{
    return analyticsEnabled(*UserDefaults::standard());
}

// Counts as on when the store has no value, and the first-start defaults do not write this key.
// Analytics::makeRequest() asks here before doing anything else.
bool analyticsEnabled(const UserDefaults &defaults)
{
    return defaults.boolValue(AppSettings::analyticsEnabledKey).value_or(true);
}

} // namespace Velmora::Model
