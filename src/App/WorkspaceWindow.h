#pragma once

#include <QMainWindow>
#include <QPointer>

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

    explicit WorkspaceWindow(Views::ContentView *content, QWidget *parent = nullptr);

    Views::ContentView *content() const { return m_content.data(); }
    // The command actions, for tests and shortcuts.
    QAction *sidebarAction() const { return m_sidebar; }
    QAction *assistantAction() const { return m_assistant; }
    QAction *tourAction() const { return m_tour; }
    QAction *quitAction() const { return m_quit; }

signals:
    void shown();
    void closed();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();

    QPointer<Views::ContentView> m_content;
    QAction *m_sidebar = nullptr;
    QAction *m_assistant = nullptr;
    QAction *m_tour = nullptr;
    QAction *m_quit = nullptr;
    bool m_wasShown = false;
};

} // namespace Velmora::App
