#pragma once

#include <QByteArray>
#include <QStringView>

namespace Velmora::Services {

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
// For JSON text written directly rather than through a document.
void appendJsonString(QByteArray &out, QStringView text);

} // namespace Velmora::Services
