#pragma once

#include <QString>
#include <QWidget>

namespace Velmora::Views {

class SettingsLabel;
class SettingsSwitch;

// A switch with a title and an explanatory subtitle under it. The title is shown as it stands; the
// subtitle renders its inline Markdown (bold, code, links). `toggled` reports the user's flips only:
// setting the state from the program is silent.
class SettingsFeatureToggle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFeatureToggle)

public:
    SettingsFeatureToggle(const QString &title, const QString &subtitle, bool isOn, QWidget *parent = nullptr);

    bool isOn() const;
    void setOn(bool on);

    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *subtitleLabel() const { return m_subtitle; }
    SettingsSwitch *toggle() const { return m_switch; }

signals:
    void toggled(bool on);

private:
    SettingsLabel *m_title;
    SettingsLabel *m_subtitle;
    SettingsSwitch *m_switch;
};

} // namespace Velmora::Views
