// Plays the main road in the real workspace window, as a user would, with synthetic mouse and key
// events: add an app through the add-app sheet, paste five phrases into the add-keywords sheet,
// wait until they are measured, refresh once more from the toolbar, and open one keyword's
// detail. Saves a PNG of the screen (and of the window) after each step.
//
// usage: velmora-main-road <output folder>
// Run it on an X display (Xvfb) with VELMORA_ITUNES_URL, VELMORA_HINTS_URL and VELMORA_APPS_URL
// pointing at a local fake App Store, and with a temporary HOME/XDG folders (scripts/e2e-screenshot.sh).
// Exits 0 when every step was seen through; otherwise prints the step that failed and exits 1.

#include "ScenarioSupport.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"

using namespace Velmora;
using namespace Velmora::Scenario;

namespace {

const QString appQuery = QStringLiteral("calm habit tracker");
const QStringList phrases{QStringLiteral("habit tracker"), QStringLiteral("daily planner"),
                          QStringLiteral("morning routine"), QStringLiteral("streak counter"),
                          QStringLiteral("sleep sounds")};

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
    std::unique_ptr<App::VelmoraApp> velmora =
        startRoad(QStringLiteral("main road"), QStringLiteral("/tmp/e2e-shots"), argc, argv);
    Store::AppStore &store = velmora->store();
    App::WorkspaceWindow *window = velmora->window();
    Views::ContentView *content = window->content();
    shot(QStringLiteral("0-start"), window);

    // Add the app: the sidebar's Add App button, "Search the App Store…", type, Return, Add.
    Model::TrackedApp *app = addAppThroughTheSheet(content, store, appQuery,
                                                   [&] { shot(QStringLiteral("1-add-app-search"), window); });
    pump(1000);
    shot(QStringLiteral("2-app-added"), window);

    // Paste the five phrases into the add-keywords sheet opened from the toolbar, and add them.
    auto *page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace"));
    Views::AddKeywordsSheet *addKeywords = pastePhrases(page, content, phrases);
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
