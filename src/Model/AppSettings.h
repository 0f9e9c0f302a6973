#pragma once

#include "Model/UserDefaults.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Velmora::Model {

// One (weekday, name) entry of the weekly-refresh picker; weekday 1 = Sunday … 7 = Saturday.
struct WeekdayChoice
{
    int weekday = 1;
    QString name;
    bool operator==(const WeekdayChoice &) const = default;
};

// The user's preferences, backed by the user defaults. Each setter writes its key at once and emits the
// change signal only when the value differs (the same value is written again, silently).
class AppSettings final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoRefreshEnabled READ autoRefreshEnabled WRITE setAutoRefreshEnabled NOTIFY autoRefreshEnabledChanged)
    Q_PROPERTY(int autoRefreshHours READ autoRefreshHours WRITE setAutoRefreshHours NOTIFY autoRefreshHoursChanged)
    Q_PROPERTY(bool weeklyRefreshEnabled READ weeklyRefreshEnabled WRITE setWeeklyRefreshEnabled NOTIFY weeklyRefreshEnabledChanged)
    Q_PROPERTY(int weeklyRefreshWeekday READ weeklyRefreshWeekday WRITE setWeeklyRefreshWeekday NOTIFY weeklyRefreshWeekdayChanged)
    Q_PROPERTY(QDateTime lastWeeklyRefresh READ lastWeeklyRefresh WRITE setLastWeeklyRefresh NOTIFY lastWeeklyRefreshChanged)
    Q_PROPERTY(bool keepRunningInMenuBar READ keepRunningInMenuBar WRITE setKeepRunningInMenuBar NOTIFY keepRunningInMenuBarChanged)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin WRITE setOpensAtLogin NOTIFY opensAtLoginChanged)
    Q_PROPERTY(bool mcpEnabled READ mcpEnabled WRITE setMcpEnabled NOTIFY mcpEnabledChanged)
    Q_PROPERTY(bool assistantEnabled READ assistantEnabled WRITE setAssistantEnabled NOTIFY assistantEnabledChanged)
    Q_PROPERTY(bool assistantConfirmsChanges READ assistantConfirmsChanges WRITE setAssistantConfirmsChanges NOTIFY assistantConfirmsChangesChanged)
    Q_PROPERTY(Appearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(QString defaultCountryCode READ defaultCountryCode WRITE setDefaultCountryCode NOTIFY defaultCountryCodeChanged)

public:
    enum class Appearance { system, light, dark };
    Q_ENUM(Appearance)

    // Keys of the user defaults.
    static inline const QString autoRefreshEnabledKey = QStringLiteral("settings.autoRefreshEnabled");
    static inline const QString autoRefreshHoursKey = QStringLiteral("settings.autoRefreshHours");
    static inline const QString weeklyRefreshEnabledKey = QStringLiteral("settings.weeklyRefreshEnabled");
    static inline const QString weeklyRefreshWeekdayKey = QStringLiteral("settings.weeklyRefreshWeekday");
    static inline const QString lastWeeklyRefreshKey = QStringLiteral("settings.lastWeeklyRefresh");
    static inline const QString keepRunningInMenuBarKey = QStringLiteral("settings.keepRunningInMenuBar");
    static inline const QString opensAtLoginKey = QStringLiteral("settings.opensAtLogin");
    static inline const QString mcpEnabledKey = QStringLiteral("settings.mcpEnabled");
    static inline const QString assistantEnabledKey = QStringLiteral("settings.assistantEnabled");
    static inline const QString assistantConfirmsChangesKey = QStringLiteral("settings.assistantConfirmsChanges");
    static inline const QString appearanceKey = QStringLiteral("settings.appearance");
    static inline const QString defaultCountryCodeKey = QStringLiteral("settings.defaultCountryCode");
    static inline const QString analyticsEnabledKey = QStringLiteral("settings.analyticsEnabled");

    // Writes the defaults of the first-start keys that are absent.
    explicit AppSettings(QObject *parent = nullptr);
    explicit AppSettings(std::shared_ptr<UserDefaults> defaults, QObject *parent = nullptr);
    ~AppSettings() override;
    Q_DISABLE_COPY_MOVE(AppSettings)

    bool autoRefreshEnabled() const;
    void setAutoRefreshEnabled(bool value);
    // A stored value below 1 reads as 1; the setter stores whatever it is given.
    int autoRefreshHours() const;
    void setAutoRefreshHours(int value);
    bool weeklyRefreshEnabled() const;
    void setWeeklyRefreshEnabled(bool value);
    // Reads clamped to 1…7 (1 = Sunday).
    int weeklyRefreshWeekday() const;
    void setWeeklyRefreshWeekday(int value);
    // Stored as seconds since 1970; 0 or less, or absent, reads as distantPast().
    QDateTime lastWeeklyRefresh() const;
    void setLastWeeklyRefresh(const QDateTime &value);
    bool keepRunningInMenuBar() const;
    void setKeepRunningInMenuBar(bool value);
    bool opensAtLogin() const;
    void setOpensAtLogin(bool value);
    bool mcpEnabled() const;
    void setMcpEnabled(bool value);
    bool assistantEnabled() const;
    void setAssistantEnabled(bool value);
    bool assistantConfirmsChanges() const;
    void setAssistantConfirmsChanges(bool value);
    // Absent or unknown raw values read as system.
    Appearance appearance() const;
    void setAppearance(Appearance value);
    QString defaultCountryCode() const;
    void setDefaultCountryCode(const QString &value);

    // Hands the current appearance to the handler the application installed; nothing without an
    // application object or a handler (the model layer has no widgets of its own).
    void applyAppearance() const;
    static void setAppearanceHandler(std::function<void(Appearance)> handler);

    static QString rawValue(Appearance appearance);
    static std::optional<Appearance> appearanceFromRawValue(const QString &raw);
    static QList<Appearance> allAppearances();
    // 0001-01-01T00:00:00Z.
    static QDateTime distantPast();
    // Sunday 1 … Saturday 7 with the locale's stand-alone day names, whatever the first day of the week.
    static QList<WeekdayChoice> weekdayChoices();

    UserDefaults &defaults() const { return *m_defaults; }

signals:
    void autoRefreshEnabledChanged();
    void autoRefreshHoursChanged();
    void weeklyRefreshEnabledChanged();
    void weeklyRefreshWeekdayChanged();
    void lastWeeklyRefreshChanged();
    void keepRunningInMenuBarChanged();
    void opensAtLoginChanged();
    void mcpEnabledChanged();
    void assistantEnabledChanged();
    void assistantConfirmsChangesChanged();
    void appearanceChanged();
    void defaultCountryCodeChanged();

private:
    void writeFirstStartDefaults();
    bool boolSetting(const QString &key, bool fallback) const;
    void storeBool(const QString &key, bool value, bool (AppSettings::*getter)() const, void (AppSettings::*changed)());
    void storeInt(const QString &key, int value, int (AppSettings::*getter)() const, void (AppSettings::*changed)());

    std::shared_ptr<UserDefaults> m_defaults;
};

// "settings.analyticsEnabled" of the given (default: the application's) user defaults; true when absent.
bool analyticsEnabled();
bool analyticsEnabled(const UserDefaults &defaults);

} // namespace Velmora::Model
