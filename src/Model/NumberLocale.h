#pragma once

#include <QLocale>

namespace Velmora::Model {

// The locale every number text is written in, whatever the user's own: "12,500" and "4.5" read alike
// in one sentence and on every screen.
const QLocale &numberLocale();

} // namespace Velmora::Model
