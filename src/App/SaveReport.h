#pragma once

#include <QByteArray>

namespace Velmora::App {

// A test hook, off by default: when the environment variable VELMORA_REPORT_FD names an open file
// descriptor, every save of the workspace is reported on it as lines ("begin +id… -id…" before the
// transaction, then "commit" or "failed"), so a crash test knows what was committed before it
// killed the program. Nothing is installed without the variable.
class SaveReport final
{
public:
    // Reads the variable and, when it names a descriptor, starts reporting saves. True when on.
    static bool installFromEnvironment();
    static bool isOn();
    // Writes one line (a newline is added); nothing while off. Safe from any thread.
    static void line(const QByteArray &text);
};

} // namespace Velmora::App
