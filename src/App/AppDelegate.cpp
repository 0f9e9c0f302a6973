/*
 * Only when both flags are true does the program outlive its last window.
 */
#include "App/AppDelegate.h"

namespace Velmora::App {

bool AppDelegate::keepRunningInMenuBar = true;

bool AppDelegate::shouldTerminateAfterLastWindowClosed(bool keepRunning, bool trayAvailable)
{
    return !keepRunning || !trayAvailable;
}

} // namespace Velmora::App
