// Plays the main road in the real workspace window, as a user would, with synthetic mouse and key
// events: add an app through the add-app sheet, paste five phrases into the add-keywords sheet,
// wait until they are measured, refresh once more from the toolbar, and open one keyword's
// detail. Saves a PNG of the screen (and of the window) after each step.
//
// usage: velmora-main-road <output folder>
// Run it on an X display (Xvfb) with VELMORA_ITUNES_URL, VELMORA_HINTS_URL and VELMORA_APPS_URL
// pointing at a local fake App Store, and with a temporary HOME/XDG folders (scripts/e2e-screenshot.sh).
// Exits 0 when every step was seen through; otherwise prints the step that failed and exits 1.

#include "App/VelmoraApp.h"
#include "App/WorkspacePage.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSearchResultRow.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Kit/Theme.h"
#include "Views/Shell/ContentView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace Velmora;

namespace {

const QString appQuery = QStringLiteral("calm habit tracker");
const QStringList phrases{QStringLiteral("habit tracker"), QStringLiteral("daily planner"),
                          QStringLiteral("morning routine"), QStringLiteral("streak counter"),
                          QStringLiteral("sleep sounds")};

QString outputDir;

[[noreturn]] void fail(const QString &step)
{
    std::fprintf(stderr, "main road: FAILED at: %s\n", qPrintable(step));
    std::exit(1);
}

void note(const QString &text)
{
    std::printf("main road: %s\n", qPrintable(text));
    std::fflush(stdout);
}

// Lets the event loop run (network replies, timers, coroutines) for about `ms`.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitFor(const QString &step, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            fail(step + QStringLiteral(" (timed out after %1 s)").arg(timeoutMs / 1000));
        pump(40);
    }
    note(step + QStringLiteral(" (%1 ms)").arg(timer.elapsed()));
}

void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void click(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        fail(QStringLiteral("a control to click is not on screen"));
    const QPoint centre = widget->rect().center();
    mouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    pump(50);
}

void doubleClick(QWidget *widget)
{
    const QPoint at(widget->width() / 4, widget->height() / 2);
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    pump(50);
}

void key(QWidget *widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const int code = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        key(widget, code, Qt::NoModifier, QString(c));
        pump(15);
    }
}

// The whole screen (sheets are windows of their own) and the workspace window alone.
void shot(const QString &name, QWidget *window)
{
    pump(400); // let transitions settle and pictures arrive
    const QString screenPath = QDir(outputDir).filePath(name + QStringLiteral(".png"));
    const QString windowPath = QDir(outputDir).filePath(name + QStringLiteral("-window.png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(screenPath))
        fail(QStringLiteral("saving ") + screenPath);
    if (!window->grab().save(windowPath))
        fail(QStringLiteral("saving ") + windowPath);
    note(QStringLiteral("saved ") + screenPath + QStringLiteral(" and ") + windowPath);
}

QList<Model::Keyword *> liveKeywords(Model::TrackedApp *app)
{
    QList<Model::Keyword *> keywords;
    if (!app)
        return keywords;
    for (Model::Keyword *keyword : app->keywords()) {
        if (!keyword->isDeleted())
            keywords.append(keyword);
    }
    return keywords;
}

// Every phrase is tracked and measured at least `count` times, and no refresh runs.
bool measured(Store::AppStore &store, Model::TrackedApp *app, int count)
{
    const QList<Model::Keyword *> keywords = liveKeywords(app);
    if (keywords.size() != phrases.size() || !store.refreshingKeywordIDs().isEmpty() || store.isRefreshingApp())
        return false;
    for (Model::Keyword *keyword : keywords) {
        if (keyword->snapshots().size() < count)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    Views::Theme::install();
    QApplication::setQuitOnLastWindowClosed(false);
    outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/e2e-shots");
    QDir().mkpath(outputDir);
    if (qEnvironmentVariableIsEmpty("VELMORA_ITUNES_URL"))
        fail(QStringLiteral("VELMORA_ITUNES_URL is not set: the road runs against a local fake App Store only"));

    App::VelmoraApp::Environment environment;
    environment.configureParts = &App::WorkspaceParts::configure;
    environment.trayAvailable = false;
    environment.quit = [] {};
    QString error;
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora)
        fail(error);
    Store::AppStore &store = velmora->store();
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->move(0, 0);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, 10000);
    Views::ContentView *content = window->content();
    pump(800);
    shot(QStringLiteral("0-start"), window);

    // Add the app: the sidebar's Add App button, "Search the App Store…", type, Return, Add.
    auto *sidebar = content->findChild<Views::AppSidebar *>();
    if (!sidebar)
        fail(QStringLiteral("finding the sidebar"));
    click(sidebar->addAppButton());
    waitFor(QStringLiteral("the add options are open"), [&] { return sidebar->isShowingAddOptions(); }, 5000);
    click(sidebar->addPopover()->buttons().value(0));
    Views::AddAppSheet *addApp = nullptr;
    waitFor(QStringLiteral("the add-app sheet is open"), [&] {
        addApp = qobject_cast<Views::AddAppSheet *>(content->presentedSheet());
        return addApp && addApp->isVisible();
    }, 5000);
    addApp->queryField()->setFocus();
    type(addApp->queryField(), appQuery);
    key(addApp->queryField(), Qt::Key_Return);
    waitFor(QStringLiteral("the App Store search answered"),
            [&] { return !addApp->isSearching() && !addApp->resultRows().isEmpty(); }, 30000);
    pump(1500); // the result icons
    shot(QStringLiteral("1-add-app-search"), window);
    const QString appName = addApp->results().first().trackName;
    click(addApp->resultRows().first()->addButton());
    waitFor(QStringLiteral("the app is added and selected"),
            [&] { return store.selectedApp() && !content->presentedSheet(); }, 10000);
    Model::TrackedApp *app = store.selectedApp();
    note(QStringLiteral("tracking ") + appName);
    pump(1000);
    shot(QStringLiteral("2-app-added"), window);

    // Paste the five phrases into the add-keywords sheet opened from the toolbar, and add them.
    auto *page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace"));
    click(page->toolbar()->addKeywordsButton());
    Views::AddKeywordsSheet *addKeywords = nullptr;
    waitFor(QStringLiteral("the add-keywords sheet is open"), [&] {
        addKeywords = qobject_cast<Views::AddKeywordsSheet *>(content->presentedSheet());
        return addKeywords && addKeywords->isVisible();
    }, 5000);
    QGuiApplication::clipboard()->setText(phrases.join(u'\n'));
    addKeywords->editor()->setFocus();
    key(addKeywords->editor(), Qt::Key_V, Qt::ControlModifier);
    pump(200);
    if (addKeywords->phraseCount() != phrases.size())
        fail(QStringLiteral("pasting the phrases (the sheet counts %1)").arg(addKeywords->phraseCount()));
    shot(QStringLiteral("3-add-keywords"), window);
    click(addKeywords->addButton());
    waitFor(QStringLiteral("the sheet closed"), [&] { return !content->presentedSheet(); }, 5000);
    waitFor(QStringLiteral("measuring started"), [&] { return !store.refreshingKeywordIDs().isEmpty(); }, 5000);
    shot(QStringLiteral("4-measuring"), window);
    waitFor(QStringLiteral("the five phrases are measured"), [&] { return measured(store, app, 1); }, 240000);
    pump(1500);
    shot(QStringLiteral("5-measured"), window);

    // Measure once more with the toolbar's refresh, so every keyword has a history.
    click(page->toolbar()->refreshButton());
    waitFor(QStringLiteral("the refresh started"),
            [&] { return store.isRefreshingApp() || !store.refreshingKeywordIDs().isEmpty() || measured(store, app, 2); },
            10000);
    waitFor(QStringLiteral("the refresh measured every phrase again"), [&] { return measured(store, app, 2); }, 240000);
    pump(1500);
    shot(QStringLiteral("6-refreshed"), window);

    // Open the detail of the first phrase with a double click on its row.
    Model::Keyword *first = nullptr;
    for (Model::Keyword *keyword : liveKeywords(app)) {
        if (keyword->text() == phrases.first())
            first = keyword;
    }
    Views::KeywordRow *row = first ? page->workspace()->table()->rowFor(first) : nullptr;
    if (!row)
        fail(QStringLiteral("finding the row of ") + phrases.first());
    doubleClick(row);
    waitFor(QStringLiteral("the keyword detail is open"), [&] { return content->detailOverlay() != nullptr; }, 5000);
    pump(1200);
    shot(QStringLiteral("7-keyword-detail"), window);

    for (Model::Keyword *keyword : liveKeywords(app)) {
        note(QStringLiteral("%1: demand %2, difficulty %3, %4 measurements")
                 .arg(keyword->text())
                 .arg(keyword->currentDemand())
                 .arg(keyword->currentDifficulty())
                 .arg(keyword->snapshots().size()));
    }
    note(QStringLiteral("done"));
    velmora.reset();
    return 0;
}
