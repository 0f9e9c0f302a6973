// "Ranking For" in each of its states: before a sweep, waiting in the queue, the demo sweep with its
// first term and filling the list, finished (a row hovered; scrolled to the pinned second section),
// failed, and nothing found (a real app and a test app).

#include "RankingsGallery.h"

#include "FakeAppStoreCatalog.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Support/AsyncGate.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Rankings/RankingForView.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QEnterEvent>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Renders the "Ranking For" view to PNG files while real sweeps run against fake stores. Each
// state gets a workspace of its own: apps are added, the stores are made, the view is shown, and
// the event loop runs until the scan store reports the wanted state. The scan store and the view
// share the tracked app as their key. The sweep gate is shared by the whole program, so the page
// that holds it must empty the queue and give the turn back before it goes on.
constexpr qint64 demoId = Demo::FakeAppStoreCatalog::demoAppId;
constexpr QSize screen(1180, 640);

// Adds an app with the texts and three keywords that a sweep can start from. Call it before the
// stores are made, as the pages here do; another trackId gives a separate app with the same
// content.
Model::TrackedApp *demoApp(Gallery::Workspace &workspace, qint64 trackId = demoId)
{
    Model::TrackedApp *app = workspace.addApp(trackId, QStringLiteral("Calm Habit Tracker"));
    app->setGenre(QStringLiteral("Health & Fitness"));
    app->setAppDescription(QStringLiteral("Tick off a habit in one tap and keep your streak going."));
    for (const char *phrase : {"habit tracker", "morning routine", "sleep sounds"})
        workspace.insertKeyword(app, QString::fromLatin1(phrase));
    workspace.context().save();
    return app;
}

// The view is laid out and gets its show event without appearing on screen. The pages below count
// on this to set off the app's sweep, since most of them never start one themselves. The caller
// owns the view and must drop it before the workspace.
std::unique_ptr<RankingForView> showView(Gallery::Workspace &workspace, Model::TrackedApp *app)
{
    auto view = std::make_unique<RankingForView>(workspace.stores(), app, [](Model::Keyword *) {});
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(screen);
    view->show();
    return view;
}

// Takes the sweeps' turn, so every sweep started meanwhile waits in the queue.
QCoro::Task<> holdGate(std::shared_ptr<Support::GateSlot> into)
{
    // The coroutine keeps its own share of `into`, so the place for the slot exists even if the
    // turn comes after the caller has moved on.
    auto acquiring = Services::ConcurrencyGate::rankingSweepGate().acquire();
    *into = co_await acquiring;
}

bool renderStates(const Gallery::Context &context)
{
    bool ok = true;
    {
        auto workspace = Gallery::makeWorkspace();
        Model::TrackedApp *app = demoApp(*workspace);
        workspace->makeStore();
        auto view = showView(*workspace, app);
        // Stopped before it had begun: only the column titles, "Preparing".
        workspace->stores().rankingScans.cancelRankingScan(*app);
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-not-started")) && ok;
    }
    {
        auto workspace = Gallery::makeWorkspace();
        QList<Model::TrackedApp *> apps;
        // Three different ids make three separate apps, each with its own sweep.
        for (qint64 id : {demoId + 1, demoId + 2, demoId + 3})
            apps.append(demoApp(*workspace, id));
        workspace->makeStore();
        auto slot = std::make_shared<Support::GateSlot>();
        holdGate(slot);
        // holdGate() may finish later than its call, so wait until the slot is really held;
        // otherwise the first sweep could take the turn and run instead of queueing.
        Gallery::settleUntil([&] { return slot->isHeld(); });
        Research::RankingScanStore &scans = workspace->stores().rankingScans;
        // Two sweeps stand in line before the view opens for the third app, so its picture shows a
        // place behind others.
        scans.startRankingScan(apps[0], false);
        scans.startRankingScan(apps[1], false);
        auto view = showView(*workspace, apps[2]);
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-queued")) && ok;
        // Cancel before releasing the slot: the other way round, the freed turn would go to one of
        // these sweeps.
        for (Model::TrackedApp *app : apps)
            scans.cancelRankingScan(*app);
        slot->release();
        // Wait for the queue to empty, because the gate outlives this workspace and a leftover
        // waiter would hold up the sweeps of later states.
        Gallery::settleUntil([] { return Services::ConcurrencyGate::rankingSweepGate().waiting() == 0; });
    }
    {
        // The App Store cannot be reached (no routes): every look-up fails.
        auto workspace = Gallery::makeWorkspace();
        Model::TrackedApp *app = demoApp(*workspace);
        workspace->makeStore();
        auto view = showView(*workspace, app);
        // With every look-up failing the sweep ends by itself; the wait is for that end, at most
        // the default 60 seconds.
        Gallery::settleUntil([&] { return !workspace->stores().rankingScans.rankingScanState(*app).isRunning; });
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-failed")) && ok;
    }
    {
        auto workspace = Gallery::makeWorkspace();
        Model::TrackedApp *app = demoApp(*workspace);
        Model::TrackedApp *test = workspace->addApp(-1, QStringLiteral("Idea Pad"));
        workspace->makeStore();
        // A result from yesterday with nothing in it.
        const QString key = workspace->stores().rankingScans.rankingScanKey(*app);
        // Stored under the app's scan key before the view opens, so the view finds a finished,
        // empty result in the cache.
        workspace->store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, key,
                                                  Research::encodeRanks({}));
        auto view = showView(*workspace, app);
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-nothing-found")) && ok;
        auto testView = showView(*workspace, test);
        ok = Gallery::save(testView.get(), context, QStringLiteral("ranking-for-test-app")) && ok;
    }
    return ok;
}

bool renderSweep(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    // Must come before makeStore(), which decides there which App Store client the stores will
    // use.
    workspace->serveDemoStore();
    Model::TrackedApp *app = demoApp(*workspace);
    workspace->makeStore();
    Research::RankingScanStore &scans = workspace->stores().rankingScans;
    auto view = showView(*workspace, app);
    bool ok = true;
    // The wait also ends when the sweep is over, so that a fast sweep does not use up the whole
    // time limit. The second isRunning check then skips the picture, which would otherwise show a
    // finished list under this name; a skipped picture leaves `ok` as it was.
    if (Gallery::settleUntil([&] {
            const Research::RankingScanState state = scans.rankingScanState(*app);
            return !state.isRunning || (state.found.isEmpty() && !state.stage && state.total > 3);
        }) && scans.rankingScanState(*app).isRunning)
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-first-found")) && ok;
    if (Gallery::settleUntil([&] {
            const Research::RankingScanState state = scans.rankingScanState(*app);
            return !state.isRunning || state.found.size() >= 2;
        }) && scans.rankingScanState(*app).isRunning)
        ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-filling")) && ok;
    // The whole sweep may take longer than the default minute, so this wait allows four.
    Gallery::settleUntil([&] { return !scans.rankingScanState(*app).isRunning; }, 240000);
    // Let the money of the listed terms arrive.
    Gallery::settleUntil([&] { return !workspace->store->isLoadInFlight(QStringLiteral("rankmoney|") + view->sweepKey()); });
    // The second row is hovered. value(1) gives a default id when the list is shorter, and the row
    // is used only if a widget for it exists.
    if (QWidget *row = view->list()->rowWidget(view->list()->rowIds().value(1))) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // No mouse is over a view that is off screen, so the enter event is sent by hand to bring
        // out the hover look.
        QApplication::sendEvent(row, &enter);
    }
    ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-finished")) && ok;
    const Research::RankingScanState done = scans.rankingScanState(*app);
    // The target lies past the found terms, at their count plus one: five found terms give row 6.
    // The state is read after the sweep has ended, so the count no longer changes.
    view->list()->scrollToRow(int(done.found.size() + 1));
    ok = Gallery::save(view.get(), context, QStringLiteral("ranking-for-scrolled")) && ok;
    return ok;
}

const Gallery::Registration states("ranking-for-states", renderStates);
const Gallery::Registration sweep("ranking-for-sweep", renderSweep);

} // namespace
