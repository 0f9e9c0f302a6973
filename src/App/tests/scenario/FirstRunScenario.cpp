// Plays a first launch in the real workspace window from an empty HOME: the guided setup appears,
// a storefront is chosen on its second step, "Add My App" opens the add-app sheet, an app is
// added, and the tour appears once and is paged through to "Done" with the Return key. Saves a PNG
// of the screen (and of the window) after each step.
//
// usage: velmora-first-run-road <output folder>
// Run it as scripts/e2e-first-run.sh does: on Xvfb, against the local fake App Store, with a
// temporary HOME. Exits 0 when every step was seen through; otherwise prints the step that failed.

#include "ScenarioSupport.h"
#include "Model/AppSettings.h"
#include "Model/UserDefaults.h"
#include "Views/Kit/StorefrontCell.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/TutorialView.h"

#include <QPushButton>

using namespace Velmora;
using namespace Velmora::Scenario;

namespace {

const QString chosenStorefront = QStringLiteral("gb");

template<typename Sheet>
Sheet *visibleSheet(QWidget *window)
{
    for (Sheet *sheet : window->findChildren<Sheet *>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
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
            [&] { return (setup = visibleSheet<Views::GuidedSetupView>(window)) != nullptr; }, 5000);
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
            [&] { return (tour = visibleSheet<Views::TutorialView>(window)) != nullptr; }, 5000);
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
    if (visibleSheet<Views::TutorialView>(window))
        fail(QStringLiteral("the tour appeared a second time"));
    shot(QStringLiteral("6-workspace"), window);
    note(QStringLiteral("done"));
    return 0;
}
