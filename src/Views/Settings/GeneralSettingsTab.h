#pragma once

#include "Views/Settings/SettingsContext.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QComboBox;

namespace Velmora::Views {

class SettingsForm;
class SettingsSection;
class SettingsSegmentedPicker;
class SettingsStepper;
class SettingsSwitch;

// The General tab: how the workspace keeps its data fresh, what closing the window and logging in
// do, the appearance, the default storefront and the anonymous usage events. Every control shows
// its setting as it is now (also when it changes elsewhere) and writes a change at once.
class GeneralSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsTab)

public:
    explicit GeneralSettingsTab(const SettingsContext &context, QWidget *parent = nullptr);

    // "Consider keywords stale after 12 hours" (1 hour without the plural ending).
    static QString staleLabel(int hours);
    // The footer of "Refreshing": "Last full rebuild: 3 days ago"; empty when no rebuild ever completed.
    static QString lastRebuildText(const QDateTime &lastRebuild, const QDateTime &now);

    SettingsForm *form() const { return m_form; }
    SettingsSection *refreshingSection() const { return m_refreshing; }
    SettingsSwitch *autoRefreshSwitch() const { return m_autoRefresh; }
    SettingsStepper *staleStepper() const { return m_stale; }
    SettingsSwitch *weeklySwitch() const { return m_weekly; }
    QComboBox *weekdayPicker() const { return m_weekday; }
    SettingsSwitch *keepRunningSwitch() const { return m_keepRunning; }
    SettingsSwitch *openAtLoginSwitch() const { return m_openAtLogin; }
    SettingsSegmentedPicker *appearancePicker() const { return m_appearance; }
    QComboBox *storefrontPicker() const { return m_storefront; }
    SettingsSwitch *analyticsSwitch() const { return m_analytics; }

private:
    void buildRefreshing();
    void buildBackground();
    void buildAppearance();
    void buildStorefront();
    void buildPrivacy();
    // Shows every setting as it is now.
    void refresh();

    Model::AppSettings &m_settings;
    SettingsForm *m_form;
    SettingsSection *m_refreshing = nullptr;
    SettingsSwitch *m_autoRefresh = nullptr;
    SettingsStepper *m_stale = nullptr;
    SettingsSwitch *m_weekly = nullptr;
    QComboBox *m_weekday = nullptr;
    SettingsSwitch *m_keepRunning = nullptr;
    SettingsSwitch *m_openAtLogin = nullptr;
    SettingsSegmentedPicker *m_appearance = nullptr;
    QComboBox *m_storefront = nullptr;
    SettingsSwitch *m_analytics = nullptr;
};

} // namespace Velmora::Views
