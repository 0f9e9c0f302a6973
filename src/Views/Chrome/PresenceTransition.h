#pragma once

#include "Views/Kit/Transition.h"

class QWidget;

namespace Velmora::Views {

// Shows or hides a widget with the kit's transition, once per change of presence. A transition
// still running is stopped first, so a quick hide-then-show ends shown (and the reverse hidden).
void setPresent(QWidget *widget, bool present, Transition::Style style);
// The presence last asked for (a widget never asked counts as present while it is not hidden).
bool isPresent(const QWidget *widget);

} // namespace Velmora::Views
