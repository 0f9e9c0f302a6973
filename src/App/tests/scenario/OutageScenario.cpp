// Plays an App Store outage in the real workspace window: add the demo app and ten phrases, wait
// until they are measured, press the toolbar's refresh and stop the App Store about 8 s later.
// Then checks that every keyword the refresh could not measure kept its figures and got no new
// history point, and that the window says how many keywords could not be measured. Saves PNGs
// before the outage and after it.
//
// usage: velmora-outage-road <output folder>
// Run it on an X display (Xvfb) with the App Store addresses pointing at a local fake App Store
// whose process id is in VELMORA_FAKE_APPSTORE_PID (scripts/e2e-outage.sh starts both).
// Exits 0 when the outage was seen through as described; otherwise prints what failed and exits 1.

#include "ScenarioSupport.h"
#include "Views/Chrome/ToolbarButton.h"

#include <QHash>
#include <QLabel>

#include <csignal>
#include <sys/types.h>

using namespace Velmora;
using namespace Velmora::Scenario;

namespace {

const QStringList phrases{QStringLiteral("habit tracker"),   QStringLiteral("daily planner"),
                          QStringLiteral("morning routine"), QStringLiteral("streak counter"),
                          QStringLiteral("sleep sounds"),    QStringLiteral("mood journal"),
                          QStringLiteral("water reminder"),  QStringLiteral("focus timer"),
                          QStringLiteral("step counter"),    QStringLiteral("gratitude journal")};

struct Figures
{
    int demand = -1;
    int popularity = -1;
    int difficulty = -1;
    int position = 0;
    qsizetype history = 0;
    bool operator==(const Figures &) const = default;
};

Figures figuresOf(const Model::Keyword &keyword)
{
    return {keyword.currentDemand(), keyword.currentPopularity(), keyword.currentDifficulty(),
            keyword.currentPosition(), keyword.snapshots().size()};
}

bool idle(Store::AppStore &store)
{
    return store.refreshingKeywordIDs().isEmpty() && !store.isRefreshingApp();
}

// The texts of the visible labels of the window, to find the failure sentence.
QStringList visibleTexts(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    std::unique_ptr<App::VelmoraApp> velmora =
        startRoad(QStringLiteral("outage road"), QStringLiteral("/tmp/e2e-outage"), argc, argv);
    bool pidOk = false;
    const pid_t storePid = pid_t(qEnvironmentVariableIntValue("VELMORA_FAKE_APPSTORE_PID", &pidOk));
    if (!pidOk || storePid <= 0)
        fail(QStringLiteral("VELMORA_FAKE_APPSTORE_PID does not name the fake App Store's process"));
    Store::AppStore &store = velmora->store();
    App::WorkspaceWindow *window = velmora->window();
    Views::ContentView *content = window->content();

    Model::TrackedApp *app = addAppThroughTheSheet(content, store, QStringLiteral("calm habit tracker"));
    auto *page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace"));
    Views::AddKeywordsSheet *addKeywords = pastePhrases(page, content, phrases);
    click(addKeywords->addButton());
    waitFor(QStringLiteral("the sheet closed"), [&] { return !content->presentedSheet(); }, 5000);
    waitFor(QStringLiteral("the ten phrases are measured"), [&] {
        const QList<Model::Keyword *> keywords = liveKeywords(app);
        if (keywords.size() != phrases.size() || !idle(store))
            return false;
        for (Model::Keyword *keyword : keywords) {
            if (keyword->snapshots().isEmpty())
                return false;
        }
        return true;
    }, 300000);
    pump(1500);
    shot(QStringLiteral("outage-0-measured"), window);
    QHash<QString, Figures> before;
    for (Model::Keyword *keyword : liveKeywords(app))
        before.insert(keyword->text(), figuresOf(*keyword));

    // Refresh, and stop the App Store about 8 s into it.
    click(page->toolbar()->refreshButton());
    waitFor(QStringLiteral("the refresh started"), [&] { return !idle(store); }, 10000);
    pump(8000);
    const int measuredBeforeOutage = int(phrases.size() - store.refreshingKeywordIDs().size());
    if (::kill(storePid, SIGKILL) != 0)
        fail(QStringLiteral("stopping the fake App Store"));
    note(QStringLiteral("stopped the App Store with %1 of %2 keywords measured again")
             .arg(measuredBeforeOutage)
             .arg(phrases.size()));
    shot(QStringLiteral("outage-1-stopped"), window);
    waitFor(QStringLiteral("the refresh ended"), [&] { return idle(store); }, 300000);
    pump(1500);
    shot(QStringLiteral("outage-2-after"), window);

    // Keywords measured again have one more history point; every other keyword is as it was.
    int kept = 0;
    int remeasured = 0;
    for (Model::Keyword *keyword : liveKeywords(app)) {
        const Figures was = before.value(keyword->text());
        const Figures now = figuresOf(*keyword);
        if (now.history == was.history + 1) {
            ++remeasured;
            continue;
        }
        if (now != was)
            fail(QStringLiteral("%1 changed without a new measurement: demand %2 → %3, popularity %4 → %5, "
                                "history %6 → %7")
                     .arg(keyword->text())
                     .arg(was.demand)
                     .arg(now.demand)
                     .arg(was.popularity)
                     .arg(now.popularity)
                     .arg(was.history)
                     .arg(now.history));
        ++kept;
    }
    note(QStringLiteral("%1 keywords measured again, %2 kept their figures").arg(remeasured).arg(kept));
    if (kept == 0)
        fail(QStringLiteral("the outage came too late: every keyword was measured again"));
    const QString sentence = QStringLiteral("could not be measured");
    QStringList matching;
    for (const QString &text : visibleTexts(window)) {
        if (text.contains(sentence))
            matching.append(text);
    }
    if (matching.isEmpty())
        fail(QStringLiteral("the window does not say that keywords could not be measured"));
    note(QStringLiteral("the window says: ") + matching.join(QStringLiteral(" | ")));
    note(QStringLiteral("done"));
    velmora.reset();
    return 0;
}
