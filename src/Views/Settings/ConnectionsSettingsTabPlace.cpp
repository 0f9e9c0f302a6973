/*
 * Supplies an empty placeholder widget for Connections; the settings context goes unused.
 */
#include "Views/Settings/SettingsTabs.h"

namespace Velmora::Views {

QWidget *makeConnectionsSettingsTab(const SettingsContext &, QWidget *parent)
{
    return makeEmptySettingsTab(parent);
}

} // namespace Velmora::Views
