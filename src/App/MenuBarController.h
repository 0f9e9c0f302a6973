#pragma once

#include <QObject>

namespace Velmora::App {

class LoginItem;

// Whether the program shows itself as a window or lives on as a tray item, from two facts:
// the workspace window is open, and the user wants the program kept running in the tray.
class MenuBarController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarController)

public:
    // regular: a window program; accessory: only the tray item is left.
    enum class Policy { regular, accessory };

    explicit MenuBarController(QObject *parent = nullptr);

    bool windowIsOpen() const { return m_windowIsOpen; }
    bool keepRunningInMenuBar() const { return m_keepRunningInMenuBar; }
    // Refreshed by the shell before each apply().
    void setKeepRunningInMenuBar(bool keep) { m_keepRunningInMenuBar = keep; }

    Policy policy() const { return m_policy; }
    // The tray item is shown while the setting is on and the window is closed.
    bool showsMenuBarExtra() const;

    // Recomputes the policy; announces it only when it changes.
    void apply();
    void setWindowOpen(bool open);

    // Registers or removes the login item. A refused change prints one line beginning
    // "Login item change failed: " on standard output and returns false.
    static bool setLoginItem(bool enabled, LoginItem &item);

    static Policy policyFor(bool keepRunningInMenuBar, bool windowIsOpen);

signals:
    void windowIsOpenChanged();
    void policyChanged();
    void menuBarExtraVisibilityChanged();

private:
    bool m_windowIsOpen = true;
    bool m_keepRunningInMenuBar = true;
    Policy m_policy = Policy::regular;
    bool m_showsExtra = false;
};

} // namespace Velmora::App
