#pragma once

#include "Store/Workspace.h"
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::App {

class MenuBarContent;
class MenuBarController;

// The tray item: shown while the program runs without its window. A click opens the panel; its
// context menu offers the panel's three actions.
class MenuBarExtra final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarExtra)

public:
    MenuBarExtra(Store::Workspace &workspace, MenuBarController &menuBar, std::function<void()> openWindow,
                 std::function<void()> quit, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    bool isVisible() const;
    // Builds a panel (owned by the caller's parent or the caller).
    MenuBarContent *createPanel(QWidget *parent = nullptr);
    QMenu *contextMenu() const { return m_menu.get(); }

private:
    void updateVisibility();
    void showPanel();

    Store::Workspace &m_workspace;
    Store::AppStore &m_store;
    MenuBarController &m_menuBar;
    std::function<void()> m_openWindow;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    QPointer<MenuBarContent> m_panel;
};

} // namespace Velmora::App
