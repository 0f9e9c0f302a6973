// Renders the first-run setup's three steps and the tour's nine steps in the light and the dark
// appearance to PNG files for review: velmora-tour-gallery [output folder] (default ./tour-gallery).
// Works offscreen on a scratch workspace.

#include "Model/AppSettings.h"
#include "Model/Country.h"
#include "Model/ModelContainer.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Kit/Theme.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/TutorialView.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Shows the widget without putting a window on screen, lets its pending work finish and writes a
// grab of it. The widget stays shown, so main() can change its step and pass it in again.
bool save(QWidget &widget, const QString &path)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    // Showing a widget posts layout and paint events; up to five passes of at most 30 ms each
    // deliver them before the grab. A pass with nothing left to do returns early.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Theme::install();
    // Grabs follow a step change after a short wait, so a running transition could be caught
    // halfway.
    Motion::setEnabled(false);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tour-gallery");
    QDir().mkpath(out);

    // Declared before the container and the store, so it is destroyed after them and the folder
    // outlives the database inside it.
    QTemporaryDir scratch;
    QString error;
    auto container = Model::ModelContainer::open(scratch.filePath(QStringLiteral("workspace.sqlite")), &error);
    if (!container) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto defaults = Model::UserDefaults::fromFile(scratch.filePath(QStringLiteral("settings.ini")));
    Model::AppSettings settings(defaults);
    Store::AppStoreEnvironment environment;
    environment.derivedCachePath = scratch.filePath(QStringLiteral("derived-cache.json"));
    // An empty handler: events passed to it are dropped, so a gallery run records nothing through
    // this hook.
    environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    Store::AppStore store(*container->mainContext(), settings, nullptr, environment);

    bool ok = true;
    for (const char *appearance : {"light", "dark"}) {
        Theme::applyAppearance(QLatin1String(appearance));
        const QString suffix = QLatin1Char('-') + QLatin1String(appearance) + QStringLiteral(".png");

        // Made anew for each appearance, after it is applied, so both passes begin at the first
        // step.
        GuidedSetupView setup(store, Model::Country::lookup(QStringLiteral("us")), [] {});
        for (int step = 0; step < GuidedSetupView::stepCount; ++step) {
            // The signal is emitted as if gb had been picked in the grid, just before setup-2 is
            // grabbed; the setup was opened with us.
            if (step == 1)
                emit setup.storefrontGrid()->selectionChanged(Model::Country::lookup(QStringLiteral("gb")));
            ok &= save(setup, out + QStringLiteral("/setup-%1").arg(step + 1) + suffix);
            // With three steps, advance() runs after setup-1 and setup-2 but not after setup-3,
            // where no step follows.
            if (step + 1 < GuidedSetupView::stepCount)
                setup.advance();
        }

        TutorialView tour({});
        for (int step = 0; step < tour.stepCount(); ++step) {
            ok &= save(tour, out + QStringLiteral("/tour-%1").arg(step + 1) + suffix);
            if (step + 1 < tour.stepCount())
                tour.next();
        }
    }
    // A failed save does not end the run; the remaining pictures are still tried and the exit code
    // becomes 1.
    return ok ? 0 : 1;
}
