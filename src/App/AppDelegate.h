#pragma once

namespace Velmora::App {

// Process-level answers: whether closing the last window ends the program.
class AppDelegate final
{
public:
    AppDelegate() = delete;

    // The "keep running in the tray" setting as last handed over by the shell; on until the first
    // window show, so no early window event can end the process.
    static bool keepRunningInMenuBar;

    // Without a tray there is nowhere to keep running, so closing the window ends the program.
    static bool shouldTerminateAfterLastWindowClosed(bool keepRunning, bool trayAvailable);
    static bool shouldTerminateAfterLastWindowClosed(bool trayAvailable)
    {
        return shouldTerminateAfterLastWindowClosed(keepRunningInMenuBar, trayAvailable);
    }
};

} // namespace Velmora::App
