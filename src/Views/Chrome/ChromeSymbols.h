#pragma once

#include <QString>

namespace Velmora::Views {

// The chrome's system-symbol names spelled the way the kit's icon lookup finds them: names whose
// nearest icon has another spelling are translated, every other name passes through unchanged.
QString chromeSymbol(const QString &symbolName);

} // namespace Velmora::Views
