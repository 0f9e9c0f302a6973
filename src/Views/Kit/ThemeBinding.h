#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace Velmora::Views {

// The one way a view gives a widget a colour of its own. The colour is resolved now against the
// palette the widget inherits and again whenever that palette or the application's changes, so
// a switch of appearance reaches every bound widget at once. Binding the same role again
// replaces its colour. Without alsoDisabled the disabled state keeps the appearance's own colour.
void bindColour(QWidget *widget, QPalette::ColorRole role, ThemeColor colour, bool alsoDisabled = true);
// Text in the colour: the window-text, text and button-text roles together (a label draws with
// the text role inside an editor's viewport, a button with button text).
void bindTextColour(QWidget *widget, ThemeColor colour);
// Text in the colour a rule gives for the palette the widget inherits, worked out again as above:
// for a colour that depends on more than one role (a hue made readable on its own tint).
using TextColourRule = std::function<QColor(const QPalette &inherited)>;
void bindTextColour(QWidget *widget, TextColourRule rule);

// The named colour a concrete colour was taken from, when it equals one of the appearance's
// roles in that palette; otherwise the colour itself. Lets callers that hand over a colour read
// from the palette keep following the appearance.
ThemeColor themeColourOf(const QColor &colour, const QPalette &palette);

// The palette a bound colour is resolved against: the parent's, or the application's for a window.
QPalette inheritedPalette(const QWidget *widget);

} // namespace Velmora::Views
