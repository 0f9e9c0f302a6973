/*
 * Derives the policy and the tray item's visibility from two stored facts.
 * setKeepRunningInMenuBar() only stores, so apply() must follow it; apply() emits a signal for
 * each derived value that changed, after storing it, so slots read the new state.
 */
#include "App/MenuBarController.h"

#include "App/LoginItem.h"

#include <cstdio>

namespace Velmora::App {

MenuBarController::MenuBarController(QObject *parent) : QObject(parent)
{
}

MenuBarController::Policy MenuBarController::policyFor(bool keepRunningInMenuBar, bool windowIsOpen)
{
    return keepRunningInMenuBar && !windowIsOpen ? Policy::accessory : Policy::regular;
}

bool MenuBarController::showsMenuBarExtra() const
{
    return m_keepRunningInMenuBar && !m_windowIsOpen;
}

void MenuBarController::apply()
{
    const Policy policy = policyFor(m_keepRunningInMenuBar, m_windowIsOpen);
    if (policy != m_policy) {
        m_policy = policy;
        emit policyChanged();
    }
    if (showsMenuBarExtra() != m_showsExtra) {
        m_showsExtra = showsMenuBarExtra();
        emit menuBarExtraVisibilityChanged();
    }
}

void MenuBarController::setWindowOpen(bool open)
{
    if (open != m_windowIsOpen) {
        m_windowIsOpen = open;
        emit windowIsOpenChanged();
    }
    // Runs even when the window state is unchanged, so a changed keep-running setting is also
    // picked up.
    apply();
}

bool MenuBarController::setLoginItem(bool enabled, LoginItem &item)
{
    const bool current = item.isEnabled();
    // Asking for the present state succeeds without writing anything.
    if (enabled == current)
        return true;
    QString error;
    if (item.setEnabled(enabled, &error))
        return true;
    std::fprintf(stdout, "Login item change failed: %s\n", qPrintable(error));
    std::fflush(stdout);
    return false;
}

} // namespace Velmora::App
