/*
 * Maps some symbol names to other icon names through a constant table that is built once, on the
 * first call, and reused afterwards.
 */
#include "Views/Chrome/ChromeSymbols.h"

#include <QHash>

namespace Velmora::Views {

QString chromeSymbol(const QString &symbolName)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("stack")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("grid-fill")},
        {QStringLiteral("iphone"), QStringLiteral("phone")},
        {QStringLiteral("app.dashed"), QStringLiteral("app")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("arrow-down-up")},
        {QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("binoculars")},
    };
    // A name without an entry comes back unchanged: "trash" stays "trash".
    return names.value(symbolName, symbolName);
}

} // namespace Velmora::Views
