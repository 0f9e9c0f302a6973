#pragma once

#include <QList>

class QWidget;

namespace Velmora::Views::Testing {

// The widgets Tab stops at, following the window's focus chain once round.
QList<QWidget *> tabChain(QWidget &window);
// One key press delivered to the widget, as the keyboard would.
void press(QWidget *target, int key);

} // namespace Velmora::Views::Testing
