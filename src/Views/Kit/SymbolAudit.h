#pragma once

#include <QStringList>

namespace Velmora::Views::SymbolAudit {

// Every symbol name drawn since the last forget that had no icon and was drawn as the placeholder
// circle, sorted. For the checks that look at whole screens.
QStringList missingSymbols();
void forgetMissingSymbols();

} // namespace Velmora::Views::SymbolAudit
