#pragma once

// Shared by the scenarios that play the real workspace window with synthetic input under Xvfb:
// waiting on the event loop, clicks and keys delivered to widgets, screenshots, and the two steps
// every road starts with (add the demo app through the add-app sheet, paste phrases into the
// add-keywords sheet).

#include "App/VelmoraApp.h"
#include "App/WorkspacePage.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSearchResultRow.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Theme.h"
#include "Views/Shell/ContentView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace Velmora::Scenario {

// The road's name in its log lines, and the folder its screenshots go to.
inline QString roadName = QStringLiteral("road");
inline QString outputDir;

[[noreturn]] inline void fail(const QString &step)
{
    std::fprintf(stderr, "%s: FAILED at: %s\n", qPrintable(roadName), qPrintable(step));
    std::exit(1);
}

inline void note(const QString &text)
{
    std::printf("%s: %s\n", qPrintable(roadName), qPrintable(text));
    std::fflush(stdout);
}

// Lets the event loop run (network replies, timers, coroutines) for about `ms`.
inline void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline void waitFor(const QString &step, const std::function<bool()> &done, int timeoutMs)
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

inline void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void click(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        fail(QStringLiteral("a control to click is not on screen"));
    const QPoint centre = widget->rect().center();
    mouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    pump(50);
}

inline void doubleClick(QWidget *widget)
{
    const QPoint at(widget->width() / 4, widget->height() / 2);
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    pump(50);
}

inline void key(QWidget *widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

inline void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const int code = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        key(widget, code, Qt::NoModifier, QString(c));
        pump(15);
    }
}

// The whole screen (sheets are windows of their own) and the workspace window alone.
inline void shot(const QString &name, QWidget *window)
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

// The first of root's children of the class that is on screen: widgets left behind go only once
// the event loop comes round to them.
template<class T>
T *findVisible(QWidget *root)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->isVisible())
            return widget;
    return nullptr;
}

inline QList<Model::Keyword *> liveKeywords(Model::TrackedApp *app)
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

// Searches the add-app sheet the window shows for the query and adds the first result; returns the
// added (and selected) app. `afterSearch` runs while the results show.
inline Model::TrackedApp *addAppInTheSheet(Views::ContentView *content, Store::AppStore &store, const QString &query,
                                           const std::function<void()> &afterSearch = {})
{
    Views::AddAppSheet *addApp = nullptr;
    waitFor(QStringLiteral("the add-app sheet is open"), [&] {
        addApp = qobject_cast<Views::AddAppSheet *>(content->presentedSheet());
        return addApp && addApp->isVisible();
    }, 5000);
    addApp->queryField()->setFocus();
    type(addApp->queryField(), query);
    key(addApp->queryField(), Qt::Key_Return);
    waitFor(QStringLiteral("the App Store search answered"),
            [&] { return !addApp->isSearching() && !addApp->resultRows().isEmpty(); }, 30000);
    pump(1500); // the result icons
    if (afterSearch)
        afterSearch();
    const QString appName = addApp->results().first().trackName;
    click(addApp->resultRows().first()->addButton());
    waitFor(QStringLiteral("the app is added and selected"),
            [&] { return store.selectedApp() && !content->presentedSheet(); }, 10000);
    note(QStringLiteral("tracking ") + appName);
    return store.selectedApp();
}

// The sidebar's Add App button, "Search the App Store…", then the sheet as above.
inline Model::TrackedApp *addAppThroughTheSheet(Views::ContentView *content, Store::AppStore &store,
                                                const QString &query, const std::function<void()> &afterSearch = {})
{
    auto *sidebar = content->findChild<Views::AppSidebar *>();
    if (!sidebar)
        fail(QStringLiteral("finding the sidebar"));
    click(sidebar->addAppButton());
    waitFor(QStringLiteral("the add options are open"), [&] { return sidebar->isShowingAddOptions(); }, 5000);
    click(sidebar->addPopover()->buttons().value(0));
    return addAppInTheSheet(content, store, query, afterSearch);
}

// Opens the add-keywords sheet from the toolbar and pastes the phrases into it, one per line;
// returns the open sheet.
inline Views::AddKeywordsSheet *pastePhrases(App::WorkspacePage *page, Views::ContentView *content,
                                             const QStringList &phrases)
{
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
    return addKeywords;
}

// Names the program as the application does, installs the theme, and keeps the program running
// when its last window closes (the roads close sheets and windows as they go).
inline void nameAndTheme()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    Views::Theme::install();
    QApplication::setQuitOnLastWindowClosed(false);
}

// For roads that build their own workspace against fake servers: names and theme as above,
// English number and date formats, and every App Store service pointed at a closed local port so
// nothing leaves this machine.
inline void prepareOfflineRoad()
{
    nameAndTheme();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char *name : {"VELMORA_ITUNES_URL", "VELMORA_HINTS_URL", "VELMORA_APPS_URL", "VELMORA_CACHE_URL"})
        qputenv(name, "http://127.0.0.1:9");
}

// What every road does first, after making the QApplication: names the program, installs the
// theme, takes the output folder from the arguments (else `defaultOutput`), refuses to run
// without a local App Store, and opens the real workspace window at the screen's corner.
// A road that does not play the first-run setup and the tour starts past them.
inline std::unique_ptr<App::VelmoraApp> startRoad(const QString &name, const QString &defaultOutput, int argc,
                                                  char **argv, bool playsFirstRun = false)
{
    nameAndTheme();
    if (!playsFirstRun) {
        std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::standard();
        defaults->setValue(Views::ContentView::onboardingCompletedKey, true);
        defaults->setValue(Views::ContentView::tutorialSeenKey, true);
    }
    roadName = name;
    outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultOutput;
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
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->move(0, 0);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, 10000);
    pump(800);
    return velmora;
}

} // namespace Velmora::Scenario
