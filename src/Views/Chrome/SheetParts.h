#pragma once

#include <QString>

class QFrame;
class QWidget;

namespace Velmora::Views {

// The hairline between a sheet's header, body and buttons, in the primary colour faintly.
QFrame *sheetDivider(QWidget *parent);

// Spaces and tabs removed from both ends; line breaks stay, as the sheets' fields expect.
QString trimSpacesAndTabs(const QString &text);

} // namespace Velmora::Views
