#pragma once

#include <QAccessible>
#include <QString>
#include <functional>

class QWidget;

namespace Velmora::Views::Accessibility {

// Gives a control that paints itself a role and a name (and, for controls that show a value, the
// value) for screen readers. The texts are read when asked, so they follow the control. For a
// control of a class of its own (with Q_OBJECT, or below a toolkit button): the toolkit's own
// interfaces answer for its plain widget classes.
void describe(QWidget *widget, QAccessible::Role role, std::function<QString()> name,
              std::function<QString()> value = {});

// Makes sure the interfaces of the kit's own controls (the lazy row list, described controls) are
// the ones screen readers get. Called by those controls; harmless to call again.
void installFactory();

} // namespace Velmora::Views::Accessibility
