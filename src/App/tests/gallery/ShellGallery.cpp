// Renders the shell's own surfaces to PNG files for review: the tray panel (idle, refreshing,
// light and dark), the update notices and the portable copy's install question, and the workspace
// frame with the keyword detail card over it.
// usage: velmora-shell-gallery <output-dir>
#include "App/MenuBarContent.h"
#include "App/MenuBarController.h"
#include "App/SelfInstaller.h"
#include "App/UpdateNotice.h"
#include "App/WorkspaceParts.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/testing/TestWorkspace.h"
#include "Views/Shell/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Velmora;

namespace {

// Draws the widget into a pixmap with grab(), so no screen capture is involved. A failed write
// only prints to stderr and the run carries on: the remaining images are still made and the exit
// code does not change.
void save(QWidget &widget, const QString &path)
{
    // Polishing applies the style and its fonts first, so that adjustSize() measures the widget as
    // it will be drawn.
    widget.ensurePolished();
    widget.adjustSize();
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Every answer of a check for updates and every question and failure of a portable copy.
void saveMessages(const QDir &out, const QString &appearance)
{
    // One answer is reused for the four kinds, so what one pass of the loop changes is still there
    // in the next.
    App::UpdateAnswer answer;
    answer.currentVersion = QStringLiteral("0.1.0");
    answer.release = App::UpdateRelease{QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://velmora.example/releases/0.2.0"))};
    const QList<std::pair<App::UpdateAnswer::Kind, QString>> kinds{
        {App::UpdateAnswer::Kind::available, QStringLiteral("available")},
        {App::UpdateAnswer::Kind::upToDate, QStringLiteral("up-to-date")},
        {App::UpdateAnswer::Kind::noFeed, QStringLiteral("no-feed")},
        {App::UpdateAnswer::Kind::failed, QStringLiteral("failed")},
    };
    for (const auto &[kind, name] : kinds) {
        answer.kind = kind;
        answer.detail = QStringLiteral("The update feed answered with status 503.");
        // An up-to-date answer names the running version, so 0.2.0 becomes 0.1.0 here. The change
        // lasts: noFeed and failed come later in the list and also carry 0.1.0, while available
        // must come before this to offer 0.2.0.
        if (kind == App::UpdateAnswer::Kind::upToDate)
            answer.release->version = answer.currentVersion;
        std::unique_ptr<QMessageBox> notice(App::makeUpdateNotice(answer, {}));
        // The unique_ptr owns the box. If Qt also deleted it on close, it would be freed twice.
        notice->setAttribute(Qt::WA_DeleteOnClose, false);
        // show() returns at once, where exec() would wait for a click that never comes.
        notice->show();
        save(*notice, out.filePath(QStringLiteral("update-%1-%2.png").arg(name, appearance)));
    }
    // The boxes are all built up front without a parent, so nothing else deletes them; each is
    // owned by the loop below from the moment its turn comes.
    const QList<std::pair<QMessageBox *, QString>> questions{
        {App::SelfInstaller::makeQuestion(App::SelfInstaller::Question::install, QStringLiteral("~/.local/bin"), nullptr),
         QStringLiteral("install-question")},
        {App::SelfInstaller::makeQuestion(App::SelfInstaller::Question::update, QStringLiteral("~/.local/bin"), nullptr),
         QStringLiteral("update-question")},
        {App::SelfInstaller::makeFailure(QStringLiteral("~/.local/bin"),
                                         QStringLiteral("/home/ana/.local/bin/velmora is already there and is not part "
                                                        "of an installed Velmora; it was left as it is."),
                                         nullptr),
         QStringLiteral("install-failed")},
    };
    for (const auto &[box, name] : questions) {
        std::unique_ptr<QMessageBox> owned(box);
        owned->show();
        save(*owned, out.filePath(QStringLiteral("%1-%2.png").arg(name, appearance)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets and pixmaps need a QApplication, so it is created before anything else, even the
    // argument check.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-shell-gallery <output-dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(VELMORA_ICON_FILE)));
    Views::Theme::install();
    // Each image is a single grab, which could otherwise catch an animation halfway.
    Views::Motion::setEnabled(false);

    // Holds the database, settings and derived cache, and is removed with its contents on
    // destruction. Being declared before the container and the store, it is destroyed after them.
    QTemporaryDir dir;
    QString error;
    auto container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
    if (!container) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
    // Both flags are set before the settings and views that receive these defaults are built.
    defaults->setValue(QStringLiteral("onboarding.completed"), true);
    defaults->setValue(QStringLiteral("tutorial.seen"), true);
    Model::AppSettings settings(defaults);
    Model::ModelContext &context = *container->mainContext();
    // The context takes the object over and hands back a plain pointer, which is used below to
    // link the keyword to this app.
    auto *first = context.insert(std::make_unique<Model::TrackedApp>(1000000001, QStringLiteral("Tidewater Habits")));
    context.insert(std::make_unique<Model::TrackedApp>(1000000002, QStringLiteral("Pocket Ledger")))->setSortIndex(1);
    auto *keyword = context.insert(std::make_unique<Model::Keyword>(QStringLiteral("habit tracker"), QStringLiteral("us")));
    keyword->setApp(first);
    context.save();

    Store::AppStoreEnvironment environment;
    environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
    environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    // The keyword workspace measures its stale keywords when shown: its App Store is a closed
    // local port, so nothing leaves the machine and the keywords stay as the fixture made them.
    Services::AppStoreClient offline(Support::HttpClient::shared(), Support::Clock::system(),
                                     Services::AppStoreEndpoints::allAt(QUrl(QStringLiteral("http://127.0.0.1:9"))),
                                     nullptr);
    // Only a pointer is stored, so the client is declared before the store and therefore outlives
    // it.
    environment.appStoreClient = &offline;
    Store::AppStore store(context, settings, nullptr, environment);
    Views::Testing::TestWorkspace stores(store, {&offline, nullptr, nullptr, nullptr, defaults});
    Store::Workspace &workspace = stores.workspace();
    App::MenuBarController menuBar;

    // The theme is applied before the widgets of each pass are built, and its name ends up in the
    // file names, as in tray-panel-idle-dark.png.
    for (const char *appearance : {"light", "dark"}) {
        Views::Theme::applyAppearance(QString::fromLatin1(appearance));
        {
            App::MenuBarContent panel(workspace, menuBar, [] {}, [] {});
            save(panel, out.filePath(QStringLiteral("tray-panel-idle-%1.png").arg(appearance)));
        }
        // Four ids begin and one ends, so the next panel is drawn with 102, 103 and 104 still in
        // progress.
        store.beginRefresh({101, 102, 103, 104});
        store.endRefresh({101});
        {
            App::MenuBarContent panel(workspace, menuBar, [] {}, [] {});
            save(panel, out.filePath(QStringLiteral("tray-panel-refreshing-%1.png").arg(appearance)));
        }
        // Ends the remaining three, so the dark pass starts idle again and its first panel matches
        // its file name.
        store.endRefresh({102, 103, 104});
        saveMessages(out, QString::fromLatin1(appearance));
    }

    // The loop ends in dark, so light has to be applied again for the frame.
    Views::Theme::applyAppearance(QStringLiteral("light"));
    Views::ContentView::Parts parts;
    parts.defaults = defaults;
    // The parts must be filled in before the frame is built, because they are moved into it.
    App::WorkspaceParts::configure(parts, workspace);
    Views::ContentView frame(workspace, std::move(parts));
    frame.resize(1180, 760);
    frame.show();
    // app.exec() is never called, so pending events run only when asked for. This lets the frame
    // settle at 1180 by 760 before the card opens over it; the second call does the same for the
    // card before the grab.
    QApplication::processEvents();
    frame.setDetailKeyword(keyword);
    QApplication::processEvents();
    if (frame.grab().save(out.filePath(QStringLiteral("frame-detail-overlay.png"))))
        std::printf("%s\n", qPrintable(out.filePath(QStringLiteral("frame-detail-overlay.png"))));
    frame.setDetailKeyword(nullptr);
    return 0;
}
