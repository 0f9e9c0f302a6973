#pragma once

#include <QString>

namespace Velmora::Views {

// Inline emphasis of the tour's texts as rich text for a label: text between double asterisks
// bold, between single asterisks italic, everything else shown as written. A mark left open is
// shown as the asterisk it is.
QString inlineMarkdownToHtml(const QString &markdown);

} // namespace Velmora::Views
