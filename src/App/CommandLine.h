#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::App {

// What the program's command line asks for. It is read before anything else starts (no display,
// no network), so --help and --version work anywhere, a terminal without a desktop included.
struct CommandLine
{
    // False when the program should end at once with `exitCode`, after printing `output` on
    // standard output and `errors` on standard error.
    bool run = true;
    int exitCode = 0;
    QString output;
    QString errors;
    // "--background": started by velmora-mcp for its bridge.
    bool background = false;
};

// Reads `arguments` (the program's name first). --help and --version print and end with 0; an
// unknown option or an argument the program does not take prints what went wrong and the usage on
// standard error and ends with 2. The display options of Qt (-platform, -style, -display …) are
// accepted and left for the toolkit.
CommandLine readCommandLine(const QStringList &arguments, const QString &version);

} // namespace Velmora::App
