// The "Competitors" view mode in its states (waiting for the first list, nothing found, the rows
// kept under "Updating competitors" while a new list is computed, the finished table) and the
// keyword gap sheet (checking, gaps arriving under "Still checking…", final, nothing found).

#include "RankingsGallery.h"
#include "ScriptedGaps.h"

#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Store/AppStore.h"
#include "Views/Market/CompetitorKeywordsSheet.h"
#include "Views/Market/CompetitorsTableView.h"

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// One made-up rival, kept as plain literals so that the table below stays readable;
// sampleCompetitors() turns each row into a Research::Competitor.
struct Rival
{
    qint64 id;
    const char *name;
    const char *seller;
    const char *genre;
    double rating;
    qint64 ratings;
    // Serves twice in sampleCompetitors(): as the appearance count itself and as the number of
    // shared keywords made up for the row.
    int appearances;
    int best;
    QColor from;
    QColor to;
};

// The rows run from the most appearances to the fewest and from the best position to the worst.
// Two ids are repeated by hand further down: 501, which must stay the first row because the gap
// sheet is scripted for it, and 503, which renderTable() tracks. Change them together.
const Rival rivals[] = {
    {501, "Streaks Habit Tracker", "Crunchy Bagel", "Health & Fitness", 4.8, 21480, 9, 1, QColor(255, 120, 80), QColor(220, 40, 90)},
    {502, "Habitify: Daily Routine", "Unstatic", "Productivity", 4.6, 8721, 8, 2, QColor(90, 140, 255), QColor(40, 60, 200)},
    {503, "Done: A Simple Habit Tracker", "Vinh Nguyen", "Productivity", 4.7, 12345, 6, 3, QColor(80, 200, 140), QColor(20, 120, 90)},
    {504, "Way of Life: Habit Tracker & Daily Goal Journal", "Way of Life ApS", "Lifestyle", 4.5, 3310, 5, 6, QColor(250, 200, 70), QColor(230, 130, 30)},
    {505, "Loop Habits", "Loop Labs", "Health & Fitness", 4.2, 904, 4, 9, QColor(150, 110, 240), QColor(90, 50, 190)},
    {506, "Everyday Planner", "Gabriel Co.", "Productivity", 3.9, 512, 3, 14, QColor(120, 200, 230), QColor(40, 130, 180)},
    {507, "Tiny Wins", "Tiny Labs", "Lifestyle", 4.0, 77, 2, 22, QColor(240, 150, 190), QColor(200, 60, 120)},
};

// Builds the list afresh on each call, in table order, because the icons are made through the
// given gallery context. renderTable() publishes the whole list, while renderSheet() takes only
// its first entry.
QList<Research::Competitor> sampleCompetitors(const Gallery::Context &context)
{
    QList<Research::Competitor> list;
    for (const Rival &rival : rivals) {
        Research::Competitor competitor;
        competitor.app.trackId = rival.id;
        competitor.app.trackName = QString::fromUtf8(rival.name);
        competitor.app.sellerName = QString::fromUtf8(rival.seller);
        competitor.app.primaryGenreName = QString::fromUtf8(rival.genre);
        competitor.app.averageUserRating = rival.rating;
        competitor.app.userRatingCount = rival.ratings;
        competitor.app.artworkUrl100 = Gallery::makeIcon(context, QStringLiteral("rival-%1").arg(rival.id), rival.from, rival.to);
        competitor.appearances = rival.appearances;
        // Keeps the keyword list as long as the appearance count: rival 504 with 5 appearances
        // gets "habit term 1" to "habit term 5".
        for (int index = 0; index < rival.appearances; ++index)
            competitor.sharedKeywords.append(QStringLiteral("habit term %1").arg(index + 1));
        competitor.bestPosition = rival.best;
        list.append(competitor);
    }
    return list;
}

enum class TableState { waiting, empty, updating, full, narrow };

// Fills a workspace for one state, draws the table into an image called name and returns whether
// saving it worked. What the store holds before the view is built makes the state: nothing for
// waiting, an empty list for empty, the seven rivals for the other three.
bool renderTable(const Gallery::Context &context, TableState state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    // Searches that take their time keep a load running while the page is drawn.
    const bool running = state == TableState::waiting || state == TableState::updating;
    Support::FakeReply search = Support::FakeReply::json(R"({"resultCount":0,"results":[]})");
    // Only the two states with a load in progress get the slow answer; the others get theirs with
    // no delay, so nothing holds up the end of the run.
    search.delay = std::chrono::milliseconds(running ? 1500 : 0);
    // The handler holds its own copy of the reply, delay included, so the delay must be set before
    // this line.
    workspace->server.respond("GET", QStringLiteral("/search"), [search](const Support::RecordedRequest &) { return search; });
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Calm Habit"));
    for (const char *term : {"habit tracker", "daily routine", "streak", "habit builder"})
        workspace->insertKeyword(app, QString::fromLatin1(term));
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);
    // The same key files the published list and, at the end, tells whether a load for this app is
    // still running.
    const QString key = stores.store.appKey(*app);
    // An empty list that was published differs from no list at all: the waiting state skips this
    // call and so has no result to show.
    if (state == TableState::empty)
        stores.competitors.publishCompetitors(key, {}, 4);
    if (state == TableState::updating || state == TableState::full || state == TableState::narrow) {
        stores.competitors.publishCompetitors(key, sampleCompetitors(context), 12);
        // One of them is tracked already: its row shows the check mark.
        Model::AppStoreApp tracked;
        // Must equal the id of a row in rivals, otherwise no row would count as tracked.
        tracked.trackId = 503;
        tracked.trackName = QStringLiteral("Done: A Simple Habit Tracker");
        stores.store.insertApp(tracked);
        // Selects Calm Habit again, so that the page is drawn for it whatever inserting another
        // app does to the selection.
        stores.store.setSelectedApp(app);
    }

    CompetitorsTableView view(stores, app, {});
    // The narrow page is the workspace's at the window's least width: the table scrolls sideways.
    view.resize(state == TableState::narrow ? 950 : 1280, 520);
    // Runs after the rows were published, so the new computation starts with a list already on
    // screen.
    if (state == TableState::updating)
        view.regenerate();
    // The result is kept rather than returned at once, because the wait below has to come before
    // the view and the workspace are destroyed.
    const bool saved = Gallery::save(&view, context, name);
    // The App Store client may not go while a request of it is still out.
    for (int round = 0; round < 100 && stores.competitors.loadingCompetitorKeys().contains(key); ++round)
        Gallery::settle(50);
    return saved;
}

enum class SheetState { verifying, partial, full, nothing };

// Draws the gap sheet for the first rival with scripted search results instead of the fake server.
// Gates decide how far the check has come when the image is taken: all closed for verifying, three
// of seven opened for partial, none set for the other two.
bool renderSheet(const Gallery::Context &context, SheetState state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Calm Habit"));
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);
    // Declared before the store that uses its sources, so it is destroyed after that store.
    Testing::ScriptedGaps gaps;
    const QList<std::pair<QString, int>> terms = {
        {QStringLiteral("habit tracker app"), 1}, {QStringLiteral("daily habits"), 2}, {QStringLiteral("streak counter"), 4},
        {QStringLiteral("routine planner"), 7},   {QStringLiteral("goal tracker"), 11}, {QStringLiteral("self care checklist"), 18},
        {QStringLiteral("morning routine"), 23},
    };
    // The id is that of the first row in rivals, the one the sheet is opened for. In the nothing
    // state that rival gets a single candidate term, and no position is scripted for it.
    if (state != SheetState::nothing)
        gaps.script(501, terms);
    else
        gaps.candidates[501] = {QStringLiteral("habit tracker")};
    // Same order as terms, so an index into this list names the same term in both.
    QStringList gated;
    for (const auto &[term, position] : terms)
        gated.append(term);
    if (state == SheetState::verifying || state == SheetState::partial)
        gaps.gate(gated);
    // A separate store fed by the script; the sheet reaches it through the workspace made on the
    // next line, not through stores.
    Research::CompetitorStore competitors(stores.store, gaps.sources());
    auto scripted = Testing::withCompetitors(stores, competitors);
    const Research::Competitor rival = sampleCompetitors(context).first();

    // Lives outside the block below, since the sheet is destroyed at its closing brace and the
    // result is still needed after that.
    bool saved = false;
    {
        CompetitorKeywordsSheet sheet(*scripted, app, rival);
        if (state == SheetState::partial) {
            // The sheet is shown before any gate opens, so the three results arrive while it is
            // already up.
            sheet.show();
            // Releases "habit tracker app", "daily habits" and "streak counter"; the other four
            // stay held, which keeps the check unfinished.
            for (int index = 0; index < 3; ++index)
                gaps.release(gated.at(index));
            Gallery::settle(50);
            // Toggles "daily habits", one of the three terms released above; the settling before
            // it gives that result time to arrive.
            sheet.toggle(gated.at(1));
        }
        saved = Gallery::save(&sheet, context, name);
    }
    // Opens the gates that are still closed once the sheet is gone, then lets the held checks run
    // out before the stores and the script are destroyed.
    gaps.releaseAll();
    Gallery::settle(20);
    return saved;
}

// Each constant below registers one image when the program starts. The name is written twice, once
// for the registration and once for the saved image, and the two have to be kept equal by hand.
const Gallery::Registration tableWaiting("competitors-1-waiting", [](const Gallery::Context &c) {
    return renderTable(c, TableState::waiting, QStringLiteral("competitors-1-waiting"));
});
const Gallery::Registration tableEmpty("competitors-2-empty", [](const Gallery::Context &c) {
    return renderTable(c, TableState::empty, QStringLiteral("competitors-2-empty"));
});
const Gallery::Registration tableUpdating("competitors-3-updating", [](const Gallery::Context &c) {
    return renderTable(c, TableState::updating, QStringLiteral("competitors-3-updating"));
});
const Gallery::Registration tableFull("competitors-4-full", [](const Gallery::Context &c) {
    return renderTable(c, TableState::full, QStringLiteral("competitors-4-full"));
});
const Gallery::Registration tableNarrow("competitors-5-narrow", [](const Gallery::Context &c) {
    return renderTable(c, TableState::narrow, QStringLiteral("competitors-5-narrow"));
});
const Gallery::Registration sheetVerifying("competitor-gaps-1-verifying", [](const Gallery::Context &c) {
    return renderSheet(c, SheetState::verifying, QStringLiteral("competitor-gaps-1-verifying"));
});
const Gallery::Registration sheetPartial("competitor-gaps-2-partial", [](const Gallery::Context &c) {
    return renderSheet(c, SheetState::partial, QStringLiteral("competitor-gaps-2-partial"));
});
const Gallery::Registration sheetFull("competitor-gaps-3-full", [](const Gallery::Context &c) {
    return renderSheet(c, SheetState::full, QStringLiteral("competitor-gaps-3-full"));
});
const Gallery::Registration sheetNothing("competitor-gaps-4-nothing", [](const Gallery::Context &c) {
    return renderSheet(c, SheetState::nothing, QStringLiteral("competitor-gaps-4-nothing"));
});

} // namespace
