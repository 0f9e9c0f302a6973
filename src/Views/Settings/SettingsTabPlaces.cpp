/*
 * Supplies the General and Intelligence tabs with a blank page; both ignore the context they are
 * given.
 */
#include "Views/Settings/SettingsTabs.h"

namespace Velmora::Views {

QWidget *makeGeneralSettingsTab(const SettingsContext &, QWidget *parent)
{
    return makeEmptySettingsTab(parent);
}

QWidget *makeIntelligenceSettingsTab(const SettingsContext &, QWidget *parent)
{
    return makeEmptySettingsTab(parent);
}

} // namespace Velmora::Views
