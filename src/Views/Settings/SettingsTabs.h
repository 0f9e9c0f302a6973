#pragma once

#include "Views/Settings/SettingsContext.h"

class QWidget;

namespace Velmora::Views {

// The four tabs of the settings window, each built afresh whenever the window is. Each tab's
// maker lives beside its tab.
QWidget *makeGeneralSettingsTab(const SettingsContext &context, QWidget *parent);
QWidget *makeIntelligenceSettingsTab(const SettingsContext &context, QWidget *parent);
QWidget *makeConnectionsSettingsTab(const SettingsContext &context, QWidget *parent);
QWidget *makeASASettingsTab(const SettingsContext &context, QWidget *parent);

// An empty page for a tab that is not built yet.
QWidget *makeEmptySettingsTab(QWidget *parent);

} // namespace Velmora::Views
