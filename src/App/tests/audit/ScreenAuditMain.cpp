// The screen audit: opens every page of the real workspace window, its sheets, the settings window
// and the tray panel on a workspace measured against the invented App Store (in this process, on
// 127.0.0.1), at 1180×760, 1280×800 and 1920×1080 (each window filling a screen of its size, as a
// maximised window does), in Light, in Dark and after a live switch each way, and fails on cut
// text, overlapping controls, missing symbols, unreadable colours, popups off their screen and
// sideways scrolling at the default size. Each finding names the screen, the widget's object path
// and its text.
//
// usage: velmora-screen-audit [--save DIR] [--known FILE]
//   --save DIR    writes a PNG of every screen it judged into DIR.
//   --known FILE  findings still open, one per line as printed (without what follows the dash); they
//                 are reported but do not fail the run. A listed finding that no longer occurs is
//                 named, to be taken off the list.
// Without a display it runs on the offscreen platform with the three screens above.

#include "../scenario/ScenarioSupport.h"

#include "Views/Chrome/ToolbarButton.h"

#include "FakeAppStoreServer.h"
#include "App/MenuBarContent.h"
#include "App/MenuBarController.h"
#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/SymbolAudit.h"
#include "Views/Kit/audit/AccessibilityAudit.h"
#include "Views/Kit/audit/ScreenAudit.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/WorkspaceSheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Velmora;
using namespace Velmora::Scenario;
namespace Audit = Velmora::Views::ScreenAudit;

namespace {

struct Size {
    const char *name;
    QRect screen;
};
// Side by side, so each window fills a screen of its own size.
const Size sizes[] = {
    {"1180x760", {0, 0, 1180, 760}},
    {"1280x800", {1180, 0, 1280, 800}},
    {"1920x1080", {2460, 0, 1920, 1080}},
};

// One the app ranks for near the top, one further down, one it does not rank for.
const QStringList phrases{QStringLiteral("habit tracker"), QStringLiteral("daily planner"),
                          QStringLiteral("sleep sounds")};

QString saveDir;
QList<Audit::Finding> findings;
int screensJudged = 0;

// A screen for the offscreen platform for each size, when no platform was chosen.
void useAuditScreens(const QString &folder)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    QString screens;
    for (const Size &size : sizes) {
        if (!screens.isEmpty())
            screens += QLatin1Char(',');
        screens += QStringLiteral("{\"name\":\"%1\",\"x\":%2,\"y\":%3,\"width\":%4,\"height\":%5,"
                                  "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}")
                       .arg(QLatin1String(size.name))
                       .arg(size.screen.x())
                       .arg(size.screen.y())
                       .arg(size.screen.width())
                       .arg(size.screen.height());
    }
    const QString path = folder + QStringLiteral("/screens.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("writing ") + path);
    file.write(QStringLiteral("{\"synchronousWindowSystemEvents\":false,\"windowFrameMargins\":false,\"screens\":[%1]}")
                   .arg(screens)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

QString fileName(const QString &screen)
{
    QString name = screen;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    return name;
}

void judge(QWidget *root, const QString &screen, bool sidewaysScroll)
{
    pump(40);
    QImage picture;
    findings += Audit::auditScreen(root, screen, sidewaysScroll, &picture);
    // What a screen reader gets: every control named, every keyword of a shown table as a cell.
    findings += Audit::unnamedControls(root, screen);
    if (const auto *table = root->findChild<Views::KeywordTableView *>(); table && table->isVisible())
        findings += Audit::unreachableTexts(root, phrases, screen);
    ++screensJudged;
    if (!saveDir.isEmpty())
        picture.save(QDir(saveDir).filePath(fileName(screen) + QStringLiteral(".png")));
    Views::SymbolAudit::forgetMissingSymbols();
}

void setAppearance(Model::AppSettings &settings, bool dark)
{
    settings.setAppearance(dark ? Model::AppSettings::Appearance::dark : Model::AppSettings::Appearance::light);
    pump(150);
}

struct Page {
    const char *name;
    std::optional<Store::AppStore::ViewMode> mode;
    std::optional<Store::AppStore::GlobalPage> global;
};
const Page pages[] = {
    {"keywords", Store::AppStore::ViewMode::keywords, {}},
    {"ranking for", Store::AppStore::ViewMode::ranking, {}},
    {"your space", Store::AppStore::ViewMode::aggregate, {}},
    {"competitors", Store::AppStore::ViewMode::competitors, {}},
    {"trending", Store::AppStore::ViewMode::trending, {}},
    {"app rating", Store::AppStore::ViewMode::rating, {}},
    {"top charts", {}, Store::AppStore::GlobalPage::trending},
    {"categories", {}, Store::AppStore::GlobalPage::categories},
    {"search ads", {}, Store::AppStore::GlobalPage::searchAds},
};

const std::pair<const char *, Views::WorkspaceSheet> sheets[] = {
    {"add app", Views::WorkspaceSheet::addApp},         {"add keywords", Views::WorkspaceSheet::addKeywords},
    {"suggestions", Views::WorkspaceSheet::suggestions}, {"explore", Views::WorkspaceSheet::explore},
    {"idea lab", Views::WorkspaceSheet::ideaLab},       {"create test app", Views::WorkspaceSheet::createTestApp},
};

// Every page and sheet of the window at every size, in the appearance as it is now.
void auditWindow(App::VelmoraApp &velmora, const QString &appearance)
{
    Store::AppStore &store = velmora.store();
    App::WorkspaceWindow *window = velmora.window();
    Views::ContentView *content = window->content();
    for (const Size &size : sizes) {
        window->showNormal();
        window->setGeometry(size.screen);
        pump(200);
        const QString at = appearance + QLatin1Char(' ') + QLatin1String(size.name) + QLatin1Char(' ');
        const bool defaultSize = &size == &sizes[0];
        // The window takes the size asked for: its least width fits the default size.
        if (window->geometry() != size.screen)
            findings.append({QStringLiteral("off screen"), at + QStringLiteral("window"), Audit::objectPath(window), QString(),
                             QStringLiteral("asked for %1×%2, is %3×%4")
                                 .arg(size.screen.width())
                                 .arg(size.screen.height())
                                 .arg(window->width())
                                 .arg(window->height())});
        for (const Page &page : pages) {
            store.setGlobalPage(page.global);
            if (page.mode)
                store.setViewMode(*page.mode);
            pump(80);
            judge(window, at + QLatin1String(page.name), defaultSize);
        }
        store.setGlobalPage(std::nullopt);
        store.setViewMode(Store::AppStore::ViewMode::keywords);
        for (const auto &[name, sheet] : sheets) {
            content->setActiveSheet(sheet);
            pump(120);
            QDialog *dialog = content->presentedSheet();
            if (!dialog) {
                findings.append({QStringLiteral("not shown"), at + QLatin1String(name), QString(), QString(),
                                 QStringLiteral("the sheet did not open")});
                continue;
            }
            findings += Audit::placement(dialog, true, at + QLatin1String(name));
            judge(dialog, at + QLatin1String(name), false);
            content->setActiveSheet(std::nullopt);
            pump(100);
        }
        // The keyword detail over the window.
        if (Model::TrackedApp *app = store.selectedApp(); app && !liveKeywords(app).isEmpty()) {
            content->setDetailKeyword(liveKeywords(app).first());
            pump(400);
            judge(window, at + QStringLiteral("keyword detail"), false);
            content->setDetailKeyword(nullptr);
            pump(200);
        }
    }
}

void auditSettings(App::VelmoraApp &velmora, const QString &appearance)
{
    Views::SettingsWindow &settings = velmora.settingsWindow();
    settings.show();
    pump(300);
    QWidget *window = settings.window();
    auto *tabs = window ? window->findChild<QTabWidget *>() : nullptr;
    if (!tabs) {
        findings.append({QStringLiteral("not shown"), appearance + QStringLiteral(" settings"), QString(), QString(),
                         QStringLiteral("the settings window did not open")});
        return;
    }
    findings += Audit::placement(window, false, appearance + QStringLiteral(" settings"));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        judge(window, appearance + QStringLiteral(" settings ") + tabs->tabText(tab), true);
    }
    tabs->setCurrentIndex(0);
}

void auditTray(App::VelmoraApp &velmora, const QString &appearance)
{
    App::MenuBarController controller;
    App::MenuBarContent panel(velmora.workspace(), controller, [] {}, [] {});
    panel.show();
    pump(200);
    judge(&panel, appearance + QStringLiteral(" tray panel"), false);
}

void everything(App::VelmoraApp &velmora, const QString &appearance)
{
    auditWindow(velmora, appearance);
    auditSettings(velmora, appearance);
    auditTray(velmora, appearance);
}

bool measured(Store::AppStore &store, Model::TrackedApp *app)
{
    const QList<Model::Keyword *> keywords = liveKeywords(app);
    if (keywords.size() != phrases.size() || !store.refreshingKeywordIDs().isEmpty() || store.isRefreshingApp())
        return false;
    return std::all_of(keywords.begin(), keywords.end(),
                       [](Model::Keyword *keyword) { return !keyword->snapshots().isEmpty(); });
}

QString key(const Audit::Finding &finding)
{
    return finding.toString().section(QStringLiteral(" — "), 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QString knownFile;
    for (int at = 1; at + 1 < argc; ++at) {
        if (qstrcmp(argv[at], "--save") == 0)
            saveDir = QString::fromLocal8Bit(argv[++at]);
        else if (qstrcmp(argv[at], "--known") == 0)
            knownFile = QString::fromLocal8Bit(argv[++at]);
    }
    // A home of its own: the workspace, the settings and the first-run flags start empty.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    qputenv("HOME", home.path().toLocal8Bit());
    useAuditScreens(home.path());
    QApplication application(argc, argv);
    QElapsedTimer elapsed;
    elapsed.start();
    roadName = QStringLiteral("screen audit");
    prepareOfflineRoad();
    Views::Motion::setEnabled(false);
    Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>());
    if (!saveDir.isEmpty())
        QDir().mkpath(saveDir);

    Demo::FakeAppStoreServer fakeStore;
    QString error;
    if (!fakeStore.listen({}, &error))
        fail(QStringLiteral("starting the invented App Store: ") + error);
    // The App Store is the invented one (the client keeps its own pace between requests, so the
    // research loads go on at a user's speed while the screens are judged); the cache service is off.
    const QByteArray base = fakeStore.baseUrl().toString().toUtf8();
    for (const char *name : {"VELMORA_ITUNES_URL", "VELMORA_HINTS_URL", "VELMORA_APPS_URL"})
        qputenv(name, base);

    std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::standard();
    defaults->setValue(Views::ContentView::onboardingCompletedKey, true);
    defaults->setValue(Views::ContentView::tutorialSeenKey, true);
    App::VelmoraApp::Environment environment;
    environment.configureParts = &App::WorkspaceParts::configure;
    environment.configureAdsParts = &App::WorkspaceParts::configureAds;
    environment.trayAvailable = false;
    environment.quit = [] {};
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora)
        fail(error);
    Model::AppSettings &settings = velmora->settings();
    setAppearance(settings, false);
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->setGeometry(sizes[0].screen);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, 10000);
    pump(500);

    // The fixture: the invented store's app with five phrases, measured.
    Views::ContentView *content = window->content();
    Model::TrackedApp *app = addAppThroughTheSheet(content, velmora->store(), QStringLiteral("calm habit tracker"));
    auto *page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace"));
    Views::AddKeywordsSheet *addKeywords = pastePhrases(page, content, phrases);
    click(addKeywords->addButton());
    waitFor(QStringLiteral("the phrases are measured"), [&] { return measured(velmora->store(), app); }, 240000);
    pump(1000);
    note(QStringLiteral("fixture ready after %1 s").arg(elapsed.elapsed() / 1000.0, 0, 'f', 1));

    // The toolbar while a refresh runs (its spinner and progress strip take room) at the default size.
    Views::SymbolAudit::forgetMissingSymbols();
    click(page->toolbar()->refreshButton());
    waitFor(QStringLiteral("the refresh shows its progress"),
            [&] { return velmora->store().refreshProgress().has_value(); }, 20000);
    judge(window, QStringLiteral("light 1180x760 keywords during a refresh"), true);
    waitFor(QStringLiteral("the refresh ended"), [&] { return measured(velmora->store(), app); }, 240000);
    pump(300);

    // Light, then switched live to Dark; a window opened in Dark, then switched live to Light.
    everything(*velmora, QStringLiteral("light"));
    setAppearance(settings, true);
    everything(*velmora, QStringLiteral("light→dark"));
    window->close();
    pump(300);
    velmora->openWorkspaceWindow();
    window = velmora->window();
    waitFor(QStringLiteral("the workspace window is on screen again"), [&] { return window->isVisible(); }, 10000);
    pump(500);
    everything(*velmora, QStringLiteral("dark"));
    setAppearance(settings, false);
    everything(*velmora, QStringLiteral("dark→light"));

    // The report: every finding, then which of them were known to be open.
    QSet<QString> known;
    if (!knownFile.isEmpty()) {
        QFile file(knownFile);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                    known.insert(line);
            }
        }
    }
    QSet<QString> seen;
    int unexpected = 0;
    for (const Audit::Finding &finding : findings) {
        const QString line = key(finding);
        if (seen.contains(line))
            continue;
        seen.insert(line);
        const bool isKnown = known.contains(line);
        unexpected += isKnown ? 0 : 1;
        std::printf("%s%s\n", isKnown ? "known: " : "", qPrintable(finding.toString()));
    }
    int fixed = 0;
    for (const QString &line : known) {
        if (!seen.contains(line)) {
            std::printf("no longer found (take it off the list): %s\n", qPrintable(line));
            ++fixed;
        }
    }
    note(QStringLiteral("%1 screens judged in %2 s; %3 findings, %4 not known, %5 known ones gone")
             .arg(screensJudged)
             .arg(elapsed.elapsed() / 1000.0, 0, 'f', 1)
             .arg(seen.size())
             .arg(unexpected)
             .arg(fixed));
    velmora.reset();
    return unexpected == 0 ? 0 : 1;
}
