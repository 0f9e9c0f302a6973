#include "App/WorkspaceWindow.h"

#include "Views/Shell/ContentView.h"
#include "Views/Shell/NotificationCenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

namespace Velmora::App {

using Views::NotificationCenter;

WorkspaceWindow::WorkspaceWindow(Views::ContentView *content, QWidget *parent) : QMainWindow(parent), m_content(content)
{
    setObjectName(QStringLiteral("workspace"));
    setWindowTitle(QStringLiteral("Velmora"));
    resize(defaultSize);
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(content);
    buildMenus();
}

void WorkspaceWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *close = file->addAction(tr("Close Window"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    file->addSeparator();
    m_quit = file->addAction(tr("Quit Velmora"));
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, &WorkspaceWindow::quitRequested);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    m_sidebar = view->addAction(tr("Hide Sidebar"));
    m_sidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(m_sidebar, &QAction::triggered, this, [this] {
        if (m_content)
            m_content->toggleSidebar();
    });
    connect(view, &QMenu::aboutToShow, this, [this] {
        const bool visible = m_content && m_content->sidebarVisible();
        m_sidebar->setText(visible ? tr("Hide Sidebar") : tr("Show Sidebar"));
    });
    view->addSeparator();
    m_assistant = view->addAction(tr("Assistant"));
    m_assistant->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    connect(m_assistant, &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(NotificationCenter::toggleAssistant); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    m_tour = help->addAction(tr("Velmora Tour"));
    // Shift-/ arrives as "?" on most layouts.
    m_tour->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash), QKeySequence(Qt::CTRL | Qt::Key_Question),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question)});
    connect(m_tour, &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(NotificationCenter::showTutorial); });
}

void WorkspaceWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_wasShown) {
        m_wasShown = true;
        emit shown();
    }
}

void WorkspaceWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace Velmora::App
