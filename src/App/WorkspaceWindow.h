#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace Velmora::Model {
class UserDefaults;
}

namespace Velmora::Views {
class ContentView;
}

namespace Velmora::App {

// The workspace window: the frame as its content, the menus and their commands. A new window
// (and so a new frame) is built each time the workspace is opened.
class WorkspaceWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkspaceWindow)

public:
    static constexpr QSize defaultSize{1180, 760};
    // Where the window's size and place are kept between runs.
    static inline const QString geometryKey = QStringLiteral("window.workspace.geometry");

    // With `defaults`, the window comes back where it was last closed, moved or resized.
    explicit WorkspaceWindow(Views::ContentView *content, std::shared_ptr<Model::UserDefaults> defaults = {},
                             QWidget *parent = nullptr);

    Views::ContentView *content() const { return m_content.data(); }
    // The command actions, for tests and shortcuts.
    QAction *sidebarAction() const { return m_sidebar; }
    QAction *assistantAction() const { return m_assistant; }
    QAction *tourAction() const { return m_tour; }
    QAction *quitAction() const { return m_quit; }
    QAction *findAction() const { return m_find; }
    QAction *settingsAction() const { return m_settings; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

signals:
    void shown();
    void closed();
    void quitRequested();
    void settingsRequested();
    void checkForUpdatesRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void findKeywords();
    void restorePlacement();
    void savePlacement();
    void fitFrameOnScreen();

    QPointer<Views::ContentView> m_content;
    QAction *m_sidebar = nullptr;
    QAction *m_assistant = nullptr;
    QAction *m_tour = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_find = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_checkForUpdates = nullptr;
    bool m_wasShown = false;
    // No remembered place: the first show centres the window on its screen.
    bool m_placeOnShow = false;
    // Placed by us on show, before the window manager framed it: once its frame is known, the
    // frame is kept on the screen too.
    bool m_fitFrame = false;
    std::shared_ptr<Model::UserDefaults> m_defaults;
    // Moves and resizes come in bursts; the placement is written once the burst ends.
    QTimer m_placementSave;
};

} // namespace Velmora::App
