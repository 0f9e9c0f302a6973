// Plays a first launch in the real workspace window from an empty HOME: the guided setup appears,
// a storefront is chosen on its second step, "Add My App" opens the add-app sheet, an app is
// added, and the tour appears once and is paged through to "Done" with the Return key. Then the
// sidebar's "Trending" shows the top charts in both modes and an app's keyword profile, and the
// "Trending" view mode lists the app's related searches and opens a term's ranking sheet. Saves a
// PNG of the screen (and of the window) after each step.
//
// usage: velmora-first-run-road <output folder>
// Run it as scripts/e2e-first-run.sh does: on Xvfb, against the local fake App Store, with a
// temporary HOME. Exits 0 when every step was seen through; otherwise prints the step that failed.

#include "ScenarioSupport.h"
#include "Model/AppSettings.h"
#include "Model/UserDefaults.h"
#include "Views/Kit/StorefrontCell.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Chrome/AppSidebarRow.h"
#include "Views/Chrome/GlobalPageRow.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/Rankings/TermRankingSheet.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/TutorialView.h"
#include "Views/Trending/TrendingChartsView.h"
#include "Views/Trending/TrendingKeywordRow.h"
#include "Views/Trending/TrendingView.h"

#include <QMenu>
#include <QPushButton>

using namespace Velmora;
using namespace Velmora::Scenario;

namespace {

const QString chosenStorefront = QStringLiteral("gb");

// The sidebar's "Trending": the chart of the chosen storefront, an app's keyword profile, then the
// terms the chart's apps share.
void playTopCharts(Views::ContentView *content, Store::AppStore &store, QWidget *window)
{
    auto *sidebar = content->findChild<Views::AppSidebar *>();
    Views::GlobalPageRow *trending = nullptr;
    for (Views::GlobalPageRow *row : sidebar->pageRows())
        if (row->page() == Store::AppStore::GlobalPage::trending)
            trending = row;
    click(trending);
    Views::TrendingChartsView *charts = nullptr;
    waitFor(QStringLiteral("the top charts page is on screen"), [&] {
        charts = findVisible<Views::TrendingChartsView>(content);
        return charts != nullptr;
    }, 5000);
    if (charts->key() != QStringLiteral("Apps|%1|topfreeapplications|0").arg(store.selectedCountry().code))
        fail(QStringLiteral("the page starts at the overall Top Free apps of the storefront"));
    waitFor(QStringLiteral("the chart is listed"),
            [&] { return charts->shownContent() == Views::TrendingChartsView::Content::list; }, 30000);
    pump(1500); // the app icons
    shot(QStringLiteral("7-top-charts-apps"), window);

    const qint64 firstApp = charts->apps().first().trackId;
    click(charts->appRow(firstApp));
    Views::AppKeywordProfileSheet *profile = nullptr;
    waitFor(QStringLiteral("the app's keyword profile is open"), [&] {
        profile = charts->profileSheet();
        return profile && profile->isVisible();
    }, 5000);
    waitFor(QStringLiteral("the profile has found terms"), [&] { return !profile->ranks().isEmpty(); }, 60000);
    shot(QStringLiteral("8-top-charts-profile"), window);
    key(profile, Qt::Key_Escape);
    waitFor(QStringLiteral("the profile closed"), [&] { return !charts->profileSheet(); }, 5000);

    charts->setMode(Views::TrendingChartsView::Mode::keywords);
    waitFor(QStringLiteral("the chart's terms are listed"),
            [&] { return charts->shownContent() == Views::TrendingChartsView::Content::list && !charts->isLoading(); },
            30000);
    shot(QStringLiteral("9-top-charts-keywords"), window);
}

// The workspace's "Trending" view mode for the added app, and the ranking sheet of its first term.
void playTrendingViewMode(Views::ContentView *content, QWidget *window)
{
    auto *sidebar = content->findChild<Views::AppSidebar *>();
    click(sidebar->appRows().value(0));
    App::WorkspacePage *page = nullptr;
    waitFor(QStringLiteral("the keyword workspace is back"), [&] {
        page = findVisible<App::WorkspacePage>(content);
        return page != nullptr;
    }, 5000);
    // The related searches grow from the app's keywords: give it two.
    Views::AddKeywordsSheet *addKeywords =
        pastePhrases(page, content, {QStringLiteral("habit tracker"), QStringLiteral("daily planner")});
    click(addKeywords->addButton());
    waitFor(QStringLiteral("the keywords are added"), [&] { return !content->presentedSheet(); }, 5000);
    QAction *mode = nullptr;
    for (QAction *action : page->toolbar()->viewModeMenu()->actions())
        if (action->text() == QStringLiteral("Trending"))
            mode = action;
    if (!mode)
        fail(QStringLiteral("finding the Trending view mode"));
    mode->trigger();
    Views::TrendingView *trending = nullptr;
    waitFor(QStringLiteral("the app's related searches are listed"), [&] {
        trending = findVisible<Views::TrendingView>(content);
        return trending && trending->shownContent() != Views::TrendingView::Content::loading;
    }, 120000);
    if (trending->shownContent() != Views::TrendingView::Content::table) {
        shot(QStringLiteral("10-trending-view-mode"), window);
        fail(QStringLiteral("the Trending view mode found no related searches"));
    }
    shot(QStringLiteral("10-trending-view-mode"), window);

    auto *row = static_cast<Views::TrendingKeywordRow *>(trending->list()->rowWidget(0));
    const QPoint at(60, row->height() / 2);
    mouse(row, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(row, QEvent::MouseButtonRelease, at, Qt::NoButton);
    waitFor(QStringLiteral("the term's ranking sheet is open"),
            [&] { return trending->rankingSheet() && trending->rankingSheet()->isVisible(); }, 5000);
    Views::RankedAppsList *ranking = trending->rankingSheet()->list();
    waitFor(QStringLiteral("the term's ranking apps are listed"),
            [&] { return !ranking->isLoading() && !ranking->apps().isEmpty(); }, 60000);
    pump(1500); // their icons
    shot(QStringLiteral("11-term-ranking-sheet"), window);
    key(trending->rankingSheet(), Qt::Key_Escape);
    waitFor(QStringLiteral("the ranking sheet closed"), [&] { return !trending->rankingSheet(); }, 5000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    std::unique_ptr<App::VelmoraApp> velmora =
        startRoad(QStringLiteral("first run"), QStringLiteral("/tmp/e2e-first-run"), argc, argv, true);
    Store::AppStore &store = velmora->store();
    App::WorkspaceWindow *window = velmora->window();
    Views::ContentView *content = window->content();
    std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::standard();

    Views::GuidedSetupView *setup = nullptr;
    waitFor(QStringLiteral("the guided setup is on screen"),
            [&] { return (setup = findVisible<Views::GuidedSetupView>(window)) != nullptr; }, 5000);
    shot(QStringLiteral("0-setup-introduction"), window);
    click(setup->primaryButton());
    shot(QStringLiteral("1-setup-storefront"), window);

    Views::StorefrontCell *cell = nullptr;
    for (Views::StorefrontCell *candidate : setup->storefrontGrid()->cells())
        if (candidate->isVisible() && candidate->country().code == chosenStorefront)
            cell = candidate;
    click(cell);
    if (setup->country().code != chosenStorefront)
        fail(QStringLiteral("choosing the storefront in the grid"));
    if (defaults->contains(QStringLiteral("settings.defaultCountryCode")))
        fail(QStringLiteral("the setup wrote the storefront before finishing"));
    shot(QStringLiteral("2-setup-storefront-chosen"), window);
    click(setup->primaryButton());
    shot(QStringLiteral("3-setup-first-app"), window);
    click(setup->primaryButton());

    waitFor(QStringLiteral("the setup closed"), [&] { return !content->showingGuidedSetup(); }, 5000);
    if (store.settings().defaultCountryCode() != chosenStorefront || store.selectedCountry().code != chosenStorefront)
        fail(QStringLiteral("finishing saved the chosen storefront"));
    Model::TrackedApp *app = addAppInTheSheet(content, store, QStringLiteral("calm habit tracker"),
                                              [&] { shot(QStringLiteral("4-add-app-sheet"), window); });
    if (!app)
        fail(QStringLiteral("adding the app"));

    Views::TutorialView *tour = nullptr;
    waitFor(QStringLiteral("the tour is on screen"),
            [&] { return (tour = findVisible<Views::TutorialView>(window)) != nullptr; }, 5000);
    for (int step = 1; step <= tour->stepCount(); ++step) {
        shot(QStringLiteral("5-tour-step-%1").arg(step), window);
        if (tour->index() != step - 1)
            fail(QStringLiteral("paging the tour with Return"));
        key(tour->nextButton(), Qt::Key_Return);
    }
    waitFor(QStringLiteral("the tour closed and is remembered"),
            [&] { return !content->showingTutorial() && defaults->boolValue(Views::ContentView::tutorialSeenKey) == true; },
            5000);
    pump(1500);
    if (findVisible<Views::TutorialView>(window))
        fail(QStringLiteral("the tour appeared a second time"));
    shot(QStringLiteral("6-workspace"), window);
    playTopCharts(content, store, window);
    playTrendingViewMode(content, window);
    // The application is torn down when the road returns: let the measuring and the app's
    // background warm-up that the new keywords started come to an end first.
    waitFor(QStringLiteral("the keywords are measured"), [&] { return store.refreshingKeywordIDs().isEmpty(); }, 240000);
    pump(8000);
    note(QStringLiteral("done"));
    return 0;
}
