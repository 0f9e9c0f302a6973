// The "Your Space" view mode in its states: no analysis yet, an analysis running, a full analysis,
// the same while it is rebuilt (kept on screen under "Rebuilding"), and an analysis made without a
// language model (the apps only overlap, the explanation says so).

#include "RankingsGallery.h"
#include "SpaceSamples.h"

#include "Model/TrackedApp.h"
#include "Research/SpaceStore.h"
#include "Store/AppStore.h"
#include "Views/Market/AggregateView.h"

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::spaceApp;

namespace {

// Builds the richest analysis the page can be given here; the noModel state strips parts of it
// again. Dates are counted back from now, so their age on the page does not depend on the day of
// the run. Inside this function Model means the monetization enum and hides the namespace of that
// name.
Research::SpaceIntelligence fullSpace(const Gallery::Context &context, const QDateTime &now)
{
    using Model = Research::MonetizationModel;
    Research::SpaceIntelligence space;
    space.keywordCount = 8;
    space.considered = 64;
    space.matched = 31;
    space.purposeJudged = true;
    const struct
    {
        const char *name;
        double pace;
        Model model;
        // No value and zero are separate cases, and the table has both: Loop Habits has no revenue
        // figure, Tiny Wins has one of 0.
        std::optional<double> revenue;
        const char *price;
        qint64 appearances;
    } rivals[] = {
        {"Streaks Habit Tracker", 42, Model::subscription, 48200, "$4.99/mo", 7},
        {"Habitify: Daily Routine", 18, Model::subscription, 21900, "$3.99/mo", 6},
        {"Done: A Simple Habit Tracker", 11.5, Model::freemium, 8400, "IAP ~$6.99", 5},
        {"Way of Life", 6, Model::freemium, 3100, "IAP ~$4.99", 3},
        {"Loop Habits", 2.4, Model::free, std::nullopt, "", 2},
        {"Everyday Planner", 0.6, Model::paid, 900, "$2.99", 1},
        {"Tiny Wins", 0.2, Model::free, 0, "", 0},
    };
    int index = 0;
    for (const auto &rival : rivals) {
        // The ids run from 500 upwards in table order, clear of the 100 used for the own app.
        Research::SpaceApp app = spaceApp(500 + index, QString::fromUtf8(rival.name), rival.pace, rival.model,
                                          rival.revenue, rival.appearances);
        app.monetization.priceLabel = QString::fromUtf8(rival.price);
        // Steps the hue by 50 degrees per app and ends the gradient 30 further on: index 2 runs
        // from 100 to 130. The remainder keeps hues below 360 if the table grows; index 7 would
        // run from 350 to 20.
        app.monetization.iconURL = Gallery::makeIcon(context, QStringLiteral("space-%1").arg(index),
                                                     QColor::fromHsv(index * 50 % 360, 160, 240),
                                                     QColor::fromHsv((index * 50 + 30) % 360, 200, 180));
        space.apps.append(app);
        // Not reset after this loop: the next one goes on from 7 to 26, which adds 20 plain apps
        // with ids 507 to 526 and makes 27 in all.
        ++index;
    }
    // More rivals than the page lists: the rest are in "Show all".
    for (; index < 27; ++index)
        space.apps.append(spaceApp(500 + index, QStringLiteral("Habit App %1").arg(index), 0.1, Model::free,
                                   std::nullopt, 1));
    // The user's own app is stored beside the rivals, not among them. Its id and name repeat those
    // of the app that renderState() tracks.
    space.ownApp = spaceApp(100, QStringLiteral("Calm Habit"), 7, Model::subscription, std::nullopt, 8);
    space.ownApp->monetization.priceLabel = QStringLiteral("$2.99/mo");
    // Two themes carry true and one false, and the requests below have one of each, so both
    // variants get drawn.
    space.themes = {Testing::theme(QStringLiteral("Apple Watch complications"), 14, 4, true, now.addDays(-3)),
                    Testing::theme(QStringLiteral("Widgets on the home screen"), 9, 3, true, now.addDays(-21)),
                    Testing::theme(QStringLiteral("Surprise yearly renewal"), 11, 2, false, now.addDays(-1))};
    space.requests = {
        Services::FeatureRequest{QStringLiteral("I wish I could pause a streak when I'm sick without losing it."),
                                 QStringLiteral("Streaks Habit Tracker"), 4, now.addDays(-2), false},
        Services::FeatureRequest{QStringLiteral("Too many ads between every check-in."), QStringLiteral("Tiny Wins"), 2,
                                 now.addDays(-9), true},
    };
    return space;
}

enum class State { empty, analysing, full, rebuilding, noModel };

// Draws the page for one state and returns whether the image was saved. The stored analysis and
// the speed of the fake search make the state: empty and analysing store nothing, full and
// rebuilding store the whole sample, noModel a reduced one.
bool renderState(const Gallery::Context &context, State state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    // Searches that take their time keep an analysis running while the page is drawn.
    const bool running = state == State::analysing || state == State::rebuilding;
    Support::FakeReply search = Support::FakeReply::json(R"({"resultCount":0,"results":[]})");
    search.delay = std::chrono::milliseconds(running ? 1500 : 0);
    workspace->server.respond("GET", QStringLiteral("/search"), [search](const Support::RecordedRequest &) { return search; });
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Calm Habit"));
    // Only the two running states get a keyword; the finished pages rest on the stored analysis
    // alone.
    if (running)
        workspace->insertKeyword(app, QStringLiteral("habit tracker"));
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);
    const QString key = stores.space.spaceKey(*app);
    // Taken from the store's own clock, so the sample dates are relative to the time the store
    // goes by.
    const QDateTime now = stores.store.clock()->now();
    // For rebuilding, the old result has to be in the store before rebuild() is called, or there
    // would be nothing to keep on screen.
    if (state == State::full || state == State::rebuilding)
        stores.space.setSpaceAnalysis(key, fullSpace(context, now));
    // Starts from the full sample and takes away the judged parts. The counts are reset to no
    // value rather than set to 0, since 0 would read as a real result.
    if (state == State::noModel) {
        Research::SpaceIntelligence space = fullSpace(context, now);
        // Keeps the first five apps, Streaks Habit Tracker to Loop Habits, so the last one still
        // shows a missing revenue.
        space.apps = space.apps.mid(0, 5);
        space.matched.reset();
        space.considered.reset();
        space.purposeJudged = false;
        space.themes.clear();
        space.requests.clear();
        // May be dereferenced because fullSpace() sets ownApp every time.
        space.ownApp->monetization.momentum.reset();
        stores.space.setSpaceAnalysis(key, space);
    }

    AggregateView view(stores, app);
    // The full page is taken much taller so that more of its sections fit into one image.
    view.resize(1000, state == State::full ? 1700 : 900);
    if (state == State::rebuilding)
        view.rebuild();
    const bool saved = Gallery::save(&view, context, name);
    // Waits until no analysis is running for this app, for at most 200 rounds, while the view and
    // the stores still exist.
    for (int round = 0; round < 200 && stores.space.loadingSpaceKeys().contains(key); ++round)
        Gallery::settle(50);
    return saved;
}

// One registration per state; as with the competitor images, the name appears twice and must
// match.
const Gallery::Registration empty("space-1-empty", [](const Gallery::Context &c) {
    return renderState(c, State::empty, QStringLiteral("space-1-empty"));
});
const Gallery::Registration analysing("space-2-analysing", [](const Gallery::Context &c) {
    return renderState(c, State::analysing, QStringLiteral("space-2-analysing"));
});
const Gallery::Registration full("space-3-full", [](const Gallery::Context &c) {
    return renderState(c, State::full, QStringLiteral("space-3-full"));
});
const Gallery::Registration rebuilding("space-4-rebuilding", [](const Gallery::Context &c) {
    return renderState(c, State::rebuilding, QStringLiteral("space-4-rebuilding"));
});
const Gallery::Registration noModel("space-5-no-model", [](const Gallery::Context &c) {
    return renderState(c, State::noModel, QStringLiteral("space-5-no-model"));
});

} // namespace
