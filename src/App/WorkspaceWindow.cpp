/*
 * Builds the workspace window around a given content view, turns its menu commands into signals,
 * notifications or calls on that content, and keeps its size and place between runs. The
 * constructor restores a stored placement or leaves the choice to the first show. Move and resize
 * events then check that the window manager's frame fits the screen, and restart a short timer
 * that saves the placement; closing saves at once. Nothing is saved before the first show, which
 * m_wasShown records.
 */
#include "App/WorkspaceWindow.h"

#include "App/WorkspacePage.h"
#include "Model/UserDefaults.h"
#include "Views/Kit/Placement.h"
#include "Views/Shell/ContentView.h"
#include "Views/Shell/NotificationCenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

namespace Velmora::App {

using Views::NotificationCenter;

// setCentralWidget makes the window the owner of `content`, and both go after an accepted close,
// so neither pointer may be used past closed().
WorkspaceWindow::WorkspaceWindow(Views::ContentView *content, std::shared_ptr<Model::UserDefaults> defaults,
                                 QWidget *parent)
    : QMainWindow(parent), m_content(content), m_defaults(std::move(defaults))
{
    setObjectName(QStringLiteral("workspace"));
    setWindowTitle(QStringLiteral("Velmora"));
    resize(defaultSize);
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(content);
    buildMenus();
    // Each move or resize starts the timer afresh: events at 0, 100 and 250 ms lead to one write
    // at about 650 ms.
    m_placementSave.setSingleShot(true);
    m_placementSave.setInterval(400);
    connect(&m_placementSave, &QTimer::timeout, this, &WorkspaceWindow::savePlacement);
    restorePlacement();
}

// Without defaults, a stored value or readable data, m_placeOnShow is set and showEvent chooses
// the place.
void WorkspaceWindow::restorePlacement()
{
    const std::optional<QString> stored = m_defaults ? m_defaults->stringValue(geometryKey) : std::nullopt;
    // restoreGeometry keeps the window on a screen that exists now; unreadable data is ignored.
    m_placeOnShow = !(stored && restoreGeometry(QByteArray::fromBase64(stored->toLatin1())));
    if (m_placeOnShow)
        resize(defaultSize);
}

void WorkspaceWindow::savePlacement()
{
    // A close can come while the timer still runs; stopping it avoids a second write of the same
    // placement.
    m_placementSave.stop();
    if (m_defaults && m_wasShown)
        m_defaults->setValue(geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void WorkspaceWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    fitFrameOnScreen();
    if (m_wasShown)
        m_placementSave.start();
}

void WorkspaceWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitFrameOnScreen();
    if (m_wasShown)
        m_placementSave.start();
}

// Called for moves and resizes alike, since either may be the first to bring the real frame. It
// acts once per placing done by showEvent.
void WorkspaceWindow::fitFrameOnScreen()
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The window manager tells the frame's size only once it has framed the window.
    if (!m_fitFrame || frame == inner)
        return;
    // Cleared before setGeometry, whose own events come back into this method, and cleared even
    // when the frame fits, so the user can later drag the window partly off the screen.
    m_fitFrame = false;
    const QRect available = Views::availableArea(this);
    if (available.isEmpty() || available.contains(frame))
        return;
    // setGeometry places the inner area, so the frame's widths go along. An inner corner at (100,
    // 100) in a frame at (92, 70) gives a left margin of 8 and a top one of 30.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    setGeometry(Views::windowPlacement(defaultSize, minimumSizeHint().expandedTo(minimumSize()), available, margins));
}

void WorkspaceWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *close = file->addAction(tr("Close Window"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    file->addSeparator();
    m_settings = file->addAction(tr("Settings…"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, &WorkspaceWindow::settingsRequested);
    file->addSeparator();
    m_quit = file->addAction(tr("Quit Velmora"));
    // Spelled out: some platform themes bind no keys to the standard Quit.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, &WorkspaceWindow::quitRequested);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    m_find = edit->addAction(tr("Find Keywords"));
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_find, &QAction::triggered, this, &WorkspaceWindow::findKeywords);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    m_sidebar = view->addAction(tr("Hide Sidebar"));
    m_sidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(m_sidebar, &QAction::triggered, this, [this] {
        if (m_content)
            m_content->toggleSidebar();
    });
    // The text is brought up to date as the menu opens, so a toggle by shortcut needs no update of
    // its own. With the content gone it reads "Show Sidebar".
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
    help->addSeparator();
    m_checkForUpdates = help->addAction(tr("Check for Updates…"));
    connect(m_checkForUpdates, &QAction::triggered, this, &WorkspaceWindow::checkForUpdatesRequested);
}

void WorkspaceWindow::findKeywords()
{
    // Not behind an open keyword card; a global page has no keyword search.
    if (!m_content || m_content->detailKeyword())
        return;
    if (auto *page = m_content->findChild<WorkspacePage *>())
        page->focusSearchField();
}

void WorkspaceWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placeOnShow) {
        // Placed here rather than by the window manager, which may put it anywhere, even partly
        // off the screen. The show event comes before the window is mapped, with its layout and
        // so its least size known.
        m_placeOnShow = false;
        // Set before setGeometry, so the events that call causes already find it.
        m_fitFrame = true;
        setGeometry(Views::windowPlacement(size(), minimumSizeHint().expandedTo(minimumSize()),
                                           Views::availableArea(this)));
    }
    // Still false during the placing above, so its events start no save. A later show emits
    // nothing.
    if (!m_wasShown) {
        m_wasShown = true;
        emit shown();
    }
}

void WorkspaceWindow::closeEvent(QCloseEvent *event)
{
    // Saved before the event is decided, so the placement is written even if the close is refused;
    // closed() follows acceptance only.
    savePlacement();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace Velmora::App
