/*
 * Owns the tray icon, its context menu and the popup panel. The controller's visibility signal
 * shows or hides the icon, and hiding it also closes the panel. Both the menu and the panel end in
 * the same two callbacks and in MenuBarContent::refreshNow(). m_panel is a QPointer because the
 * popup deletes itself on closing, after which the next click builds a new one.
 */
#include "App/MenuBarExtra.h"

#include "App/MenuBarContent.h"
#include "App/MenuBarController.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace Velmora::App {

MenuBarExtra::MenuBarExtra(Store::Workspace &workspace, MenuBarController &menuBar, std::function<void()> openWindow,
                           std::function<void()> quit, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_store(workspace.store), m_menuBar(menuBar),
      m_openWindow(std::move(openWindow)), m_quit(std::move(quit))
{
    // setContextMenu() does not take ownership, so the menu is held here.
    m_menu = std::make_unique<QMenu>();
    QAction *open = m_menu->addAction(QStringLiteral("Open Velmora"));
    QAction *refresh = m_menu->addAction(QStringLiteral("Refresh Now"));
    m_menu->addSeparator();
    QAction *quitAction = m_menu->addAction(QStringLiteral("Quit Velmora"));
    connect(open, &QAction::triggered, this, [this] { m_openWindow(); });
    connect(refresh, &QAction::triggered, this, [this] { MenuBarContent::refreshNow(m_store); });
    connect(quitAction, &QAction::triggered, this, [this] { m_quit(); });
    // The entry's state is worked out just before the menu opens, not tracked by signals.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this, refresh] {
        refresh->setEnabled(MenuBarContent::canRefresh(m_store));
    });

    m_icon = new QSystemTrayIcon(this);
    // The brand green reads on light and dark panels alike.
    const QImage symbol = Views::Symbols::image(QStringLiteral("chart.line.uptrend.xyaxis"), 22,
                                                Views::Palette::accent(QPalette()), 2.0);
    m_icon->setIcon(QIcon(QPixmap::fromImage(symbol)));
    m_icon->setToolTip(QStringLiteral("Velmora"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showPanel();
    });
    connect(&m_menuBar, &MenuBarController::menuBarExtraVisibilityChanged, this, &MenuBarExtra::updateVisibility);
    // The signal reports changes only; this call applies the state that already holds.
    updateVisibility();
}

MenuBarExtra::~MenuBarExtra()
{
    // The popup has no parent to delete it; after it has closed and gone the pointer is null and
    // nothing happens.
    delete m_panel.data();
}

bool MenuBarExtra::isVisible() const
{
    return m_icon->isVisible();
}

MenuBarContent *MenuBarExtra::createPanel(QWidget *parent)
{
    // Choosing a row closes the popup first.
    auto closing = [this](const std::function<void()> &action) {
        return [this, action] {
            // close() on a delete-on-close widget defers the deletion to the event loop, so the
            // row whose click is running still exists when action() is called. Only showPanel()
            // sets m_panel, so it may be null here.
            if (m_panel)
                m_panel->close();
            action();
        };
    };
    return new MenuBarContent(m_workspace, m_menuBar, closing(m_openWindow), closing(m_quit), parent);
}

void MenuBarExtra::updateVisibility()
{
    const bool show = m_menuBar.showsMenuBarExtra();
    m_icon->setVisible(show);
    if (!show && m_panel)
        m_panel->close();
}

void MenuBarExtra::showPanel()
{
    if (!m_panel) {
        m_panel = createPanel();
        m_panel->setWindowFlags(Qt::Popup);
        m_panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_panel->adjustSize();
    // Beside the tray icon when its place is known, else at the pointer; always on screen.
    QPoint anchor = m_icon->geometry().isValid() ? m_icon->geometry().bottomLeft() : QCursor::pos();
    if (const QScreen *screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919 with a panel 258 wide, an anchor at 1900 moves left to 1661.
        anchor.setX(qBound(area.left(), anchor.x(), area.right() - m_panel->width()));
        anchor.setY(qBound(area.top(), anchor.y(), area.bottom() - m_panel->height()));
    }
    m_panel->move(anchor);
    m_panel->show();
}

} // namespace Velmora::App
