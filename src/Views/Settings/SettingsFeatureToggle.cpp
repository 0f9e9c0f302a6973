#include "Views/Settings/SettingsFeatureToggle.h"

#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsSwitch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Velmora::Views {

SettingsFeatureToggle::SettingsFeatureToggle(const QString &title, const QString &subtitle, bool isOn, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new SettingsLabel(title, 13, QFont::Medium, PaletteRole::primary, this);
    m_subtitle = new SettingsLabel(subtitle, 11, QFont::Normal, PaletteRole::secondary, this,
                                   SettingsLabel::Format::markdown);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_switch = new SettingsSwitch(this);
    m_switch->setAccessibleName(title);
    m_switch->setChecked(isOn);
    row->addWidget(m_switch, 0, Qt::AlignTop);
    // clicked() comes from the user (mouse or Space), never from setChecked().
    connect(m_switch, &QAbstractButton::clicked, this, &SettingsFeatureToggle::toggled);
}

bool SettingsFeatureToggle::isOn() const
{
    return m_switch->isChecked();
}

void SettingsFeatureToggle::setOn(bool on)
{
    m_switch->setChecked(on);
}

} // namespace Velmora::Views
