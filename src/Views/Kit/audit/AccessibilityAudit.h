#pragma once

#include "Views/Kit/audit/ScreenAudit.h"

#include <QStringList>

namespace Velmora::Views::ScreenAudit {

// What a screen reader gets, read through QAccessible as a reader would:
// unnamed control (a shown, enabled control that takes the keyboard or a click but has no accessible
// name, or one that takes the keyboard and is only a bare panel: no role of its own and nothing
// inside it for a reader to go to),
QList<Finding> unnamedControls(QWidget *root, const QString &screen);
// unreachable text (one of texts that no cell or list item under root carries; a lazy list counts
// its rows whether they are built or not).
QList<Finding> unreachableTexts(QWidget *root, const QStringList &texts, const QString &screen);

} // namespace Velmora::Views::ScreenAudit
