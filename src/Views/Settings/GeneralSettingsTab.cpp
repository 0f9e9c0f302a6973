/*
 * Builds the General page of the settings window as a form of five sections and keeps it in step
 * with the application's settings object. Data runs in a loop: a user action calls a setter, the
 * settings object emits a change signal, and refresh() copies the stored values back into the
 * controls. The handlers listen to signals that only user actions emit, so that copying back does
 * not write again. The analytics switch stands outside the loop: it reads and writes the user
 * defaults directly.
 */
#include "Views/Settings/GeneralSettingsTab.h"

#include "Model/AppSettings.h"
#include "Model/Country.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsStepper.h"
#include "Views/Settings/SettingsSwitch.h"
#include "Views/Settings/SettingsTabs.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

using Appearance = Model::AppSettings::Appearance;

// A switch row of a section: the title at the leading end, the switch at the trailing end; the
// hover help shows over the whole row.
SettingsSwitch *addSwitch(SettingsSection *section, const QString &title, const QString &help)
{
    auto *toggle = new SettingsSwitch;
    toggle->setAccessibleName(title);
    // The row is returned apart from the switch so that the help can go on both; an empty help
    // text, as for the analytics switch, leaves both without a tooltip.
    QWidget *row = section->addLabeledRow(title, toggle);
    if (!help.isEmpty()) {
        row->setToolTip(help);
        toggle->setToolTip(help);
    }
    return toggle;
}

QComboBox *makePicker(const QString &name)
{
    auto *picker = new QComboBox;
    picker->setAccessibleName(name);
    picker->setFont(Typography::systemFont(13));
    // With this policy the width follows the longest item, so the callers can add their items
    // after the picker is made.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

} // namespace

QWidget *makeGeneralSettingsTab(const SettingsContext &context, QWidget *parent)
{
    return new GeneralSettingsTab(context, parent);
}

// The tab keeps a reference to the settings object, not a copy, so that object must outlive the
// tab. The sections appear in the order of the build calls.
GeneralSettingsTab::GeneralSettingsTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_settings(context.settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    column->addWidget(m_form);
    buildRefreshing();
    buildBackground();
    buildAppearance();
    buildStorefront();
    buildPrivacy();

    // A value changed elsewhere (a rebuild finishing, a login item set back) shows at once.
    using S = Model::AppSettings;
    // The braced list only compiles while all the signals have the same type, so a signal with
    // other parameters needs its own connect. A new setting shown by refresh() needs its signal
    // here too, or outside changes stay invisible.
    for (auto signal : {&S::autoRefreshEnabledChanged, &S::autoRefreshHoursChanged, &S::weeklyRefreshEnabledChanged,
                        &S::weeklyRefreshWeekdayChanged, &S::lastWeeklyRefreshChanged, &S::keepRunningInMenuBarChanged,
                        &S::opensAtLoginChanged, &S::appearanceChanged, &S::defaultCountryCodeChanged})
        connect(&m_settings, signal, this, &GeneralSettingsTab::refresh);
    // The build methods leave the switches and the two combo boxes without their stored values;
    // this first call fills them in. It must follow all five build calls, because refresh() uses
    // their controls without null checks.
    refresh();
}

QString GeneralSettingsTab::staleLabel(int hours)
{
    // The ending is a second argument: 1 gives "after 1 hour", while 12 gives "after 12 hours".
    return tr("Consider keywords stale after %1 hour%2")
        .arg(hours)
        .arg(hours == 1 ? QString() : QStringLiteral("s"));
}

QString GeneralSettingsTab::lastRebuildText(const QDateTime &lastRebuild, const QDateTime &now)
{
    // The distant past stands for "never rebuilt". The empty text returned for it also clears the
    // section's footer in refresh().
    if (lastRebuild <= Model::AppSettings::distantPast())
        return {};
    return tr("Last full rebuild: %1").arg(formatRelativeDate(lastRebuild, now));
}

void GeneralSettingsTab::buildRefreshing()
{
    m_refreshing = m_form->addSection(tr("Refreshing"));
    m_autoRefresh = addSwitch(
        m_refreshing, tr("Automatically refresh stale keywords"),
        tr("Refreshes a keyword's live data when you open an app and its data is older than the window below."));
    // clicked comes from a user's click and not from setChecked(), so refresh() can set the switch
    // without storing the value again. The other switches rely on the same rule.
    connect(m_autoRefresh, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setAutoRefreshEnabled(on); });

    // The range is 1 hour to 168 hours, which is 7 days of 24 hours. refresh() clamps to the same
    // two numbers, so change them together.
    m_stale = new SettingsStepper(m_settings.autoRefreshHours(), 1, 168, &GeneralSettingsTab::staleLabel);
    m_refreshing->addRow(m_stale);
    connect(m_stale, &SettingsStepper::stepped, this, [this](int hours) { m_settings.setAutoRefreshHours(hours); });

    m_weekly = addSwitch(m_refreshing, tr("Rebuild all market data weekly"),
                         tr("Download and revenue estimates, review mining and space aggregates live on week-long "
                            "caches and fill in the background. On the chosen day (or the first launch after) "
                            "everything is rebuilt from live data."));
    connect(m_weekly, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setWeeklyRefreshEnabled(on); });

    m_weekday = makePicker(tr("Rebuild on"));
    // Sunday is 1 and Saturday 7 whatever day the user's week starts on.
    for (const Model::WeekdayChoice &choice : Model::AppSettings::weekdayChoices())
        m_weekday->addItem(choice.name, choice.weekday);
    m_refreshing->addLabeledRow(tr("Rebuild on"), m_weekday);
    // activated is emitted for a user's choice, not for setCurrentIndex(). The stored value is the
    // item's weekday number, not its position in the list, so the order of the items can change
    // freely.
    connect(m_weekday, &QComboBox::activated, this,
            [this](int index) { m_settings.setWeeklyRefreshWeekday(m_weekday->itemData(index).toInt()); });
}

void GeneralSettingsTab::buildBackground()
{
    SettingsSection *section = m_form->addSection(tr("Background"));
    m_keepRunning = addSwitch(section, tr("Keep running in the tray"),
                              tr("Closing the window leaves Velmora running as a tray item so data keeps refreshing. "
                                 "Quit from the tray item (or Ctrl+Q) to exit completely."));
    connect(m_keepRunning, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setKeepRunningInMenuBar(on); });
    m_openAtLogin = addSwitch(section, tr("Open at login"),
                              tr("Start Velmora automatically when you log in, so data is already fresh when you open it."));
    connect(m_openAtLogin, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setOpensAtLogin(on); });
    section->setFooter(tr("With the tray item enabled, closing the window hides the taskbar entry and keeps refreshing "
                          "in the background at low priority, so it never competes with what you are doing. Turn it "
                          "off and closing the window quits the app."));
}

void GeneralSettingsTab::buildAppearance()
{
    SettingsSection *section = m_form->addSection(tr("Appearance"));
    QList<SettingsSegmentedPicker::Choice> choices;
    const QStringList labels{tr("System"), tr("Light"), tr("Dark")};
    const QList<Appearance> all = Model::AppSettings::allAppearances();
    // Labels are paired with appearances by position, so allAppearances() has to run system,
    // light, dark. An appearance added without a label would get an empty one, since value()
    // returns an empty string past the end.
    for (qsizetype at = 0; at < all.size(); ++at)
        choices.append({Model::AppSettings::rawValue(all[at]), labels.value(at)});
    m_appearance = new SettingsSegmentedPicker(tr("Appearance"), choices,
                                               Model::AppSettings::rawValue(m_settings.appearance()));
    section->addLabeledRow(tr("Appearance"), m_appearance);
    connect(m_appearance, &SettingsSegmentedPicker::chosen, this, [this](const QVariant &raw) {
        // A raw value that names no known appearance is stored as the system appearance.
        m_settings.setAppearance(Model::AppSettings::appearanceFromRawValue(raw.toString()).value_or(Appearance::system));
    });
    section->setFooter(tr("System follows your desktop light/dark setting."));
}

void GeneralSettingsTab::buildStorefront()
{
    SettingsSection *section = m_form->addSection(tr("Storefront"));
    m_storefront = makePicker(tr("Default storefront"));
    m_storefront->setMaxVisibleItems(16);
    // The country code travels as item data: the visible text with flag and name is for reading
    // only, while the code is what gets stored and what refresh() searches for.
    for (const Model::Country &country : Model::Country::all())
        m_storefront->addItem(Model::Country::flag(country.code) + QStringLiteral("  ") + country.name, country.code);
    section->addLabeledRow(tr("Default storefront"), m_storefront);
    connect(m_storefront, &QComboBox::activated, this,
            [this](int index) { m_settings.setDefaultCountryCode(m_storefront->itemData(index).toString()); });
    section->setFooter(tr("Applied to new windows. You can change the active storefront anytime from the toolbar."));
}

void GeneralSettingsTab::buildPrivacy()
{
    SettingsSection *section = m_form->addSection(tr("Privacy"));
    m_analytics = addSwitch(section, tr("Share anonymous usage analytics"), QString());
    // This is the only place where the switch gets its stored state, as refresh() does not touch
    // it.
    m_analytics->setChecked(Model::analyticsEnabled(m_settings.defaults()));
    // Not a property of the settings object: the flag the usage-event sender reads before each event.
    connect(m_analytics, &QAbstractButton::clicked, this,
            [this](bool on) { m_settings.defaults().setValue(Model::AppSettings::analyticsEnabledKey, on); });
    section->setFooter(tr("Sends anonymous, aggregate usage events to help improve Velmora. Your keywords, apps, notes, "
                          "and account are never included, and the identifier is a random per-install value."));
}

// Copies the settings into the controls, never the other way. It runs once at construction and
// again after each connected change signal, so it must stay free of calls that change a setting.
void GeneralSettingsTab::refresh()
{
    m_autoRefresh->setChecked(m_settings.autoRefreshEnabled());
    // A stored value outside the range is only shown clamped, not corrected: 500 appears as 168
    // while the setting stays 500 until the user steps.
    m_stale->setValue(std::clamp(m_settings.autoRefreshHours(), 1, 168));
    // Switching the refresh off disables the stepper but keeps its hours, so they are back when it
    // is switched on again. The weekday picker follows the weekly switch in the same way.
    m_stale->setEnabled(m_settings.autoRefreshEnabled());
    m_weekly->setChecked(m_settings.weeklyRefreshEnabled());
    {
        // Keeps the index change made here from reaching listeners as if it were a choice. A
        // weekday that is not in the list makes findData() return -1, which leaves the picker with
        // nothing selected.
        const QSignalBlocker quiet(m_weekday);
        m_weekday->setCurrentIndex(m_weekday->findData(m_settings.weeklyRefreshWeekday()));
    }
    m_weekday->setEnabled(m_settings.weeklyRefreshEnabled());
    // The relative time is worked out at this moment, so the text moves on with the next refresh,
    // not with the clock.
    m_refreshing->setFooter(lastRebuildText(m_settings.lastWeeklyRefresh(), QDateTime::currentDateTimeUtc()));
    m_keepRunning->setChecked(m_settings.keepRunningInMenuBar());
    m_openAtLogin->setChecked(m_settings.opensAtLogin());
    m_appearance->setSelection(Model::AppSettings::rawValue(m_settings.appearance()));
    {
        // Same guard as for the weekday; a country code missing from the list shows as no
        // selection.
        const QSignalBlocker quiet(m_storefront);
        m_storefront->setCurrentIndex(m_storefront->findData(m_settings.defaultCountryCode()));
    }
}

} // namespace Velmora::Views
