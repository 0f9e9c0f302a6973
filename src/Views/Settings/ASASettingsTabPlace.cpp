/*
 * Supplies an empty settings tab, ignoring the context it receives.
 */
#include "Views/Settings/SettingsTabs.h"

namespace Velmora::Views {

QWidget *makeASASettingsTab(const SettingsContext &, QWidget *parent)
{
    return makeEmptySettingsTab(parent);
}

} // namespace Velmora::Views
