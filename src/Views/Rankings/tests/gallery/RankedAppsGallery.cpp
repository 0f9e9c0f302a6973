// The ranked-app family in its states: rows in both forms, the live ranking list loading, empty
// and full, the keyword profile sheet's four states and its form without a selected app, the app
// roster and the term ranking sheet.

#include "RankingsGallery.h"

#include "Store/KeywordClipboard.h"
#include "Support/Wakeup.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/AppRosterSheet.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/Rankings/TermRankingSheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Renders the ranked-app widgets to PNG files from invented listings. One listing builder feeds
// every page: directly as rows and roster entries, or turned into a JSON search reply that a fake
// server route returns to the widgets that load for themselves. The profile sheet instead gets a
// scripted coroutine that can be held at a gate while the picture is taken. Pages that need stores
// build a workspace first, then the widget, so the widget is destroyed before the stores it refers
// to. Static registrations at the end enter the pages.
class NoClipboard final : public Store::KeywordClipboard
{
public:
    void setPlainText(const QString &) override {}
};

const QStringList names{"Habit Flow",  "Streaks Daily", "Tidy Habits", "Goal Ladder", "Momentum Log",
                        "Routine Pro", "Daily Ticks",   "Focus Loop",  "Do It Now",   "Tiny Wins"};

// The index decides everything that the caller does not pass, so the same index gives the same app
// on each page. Index 0 is track id 500 and index 2 is 502, the ids that the pages below add as
// tracked apps; changing the base of 500 would break that match.
Model::AppStoreApp listing(const Gallery::Context &context, int index, double price = 0, qint64 ratings = 0)
{
    Model::AppStoreApp app;
    app.trackId = 500 + index;
    // Names repeat after ten, and repeats get their index as a suffix: index 2 is "Tidy Habits",
    // index 12 is "Tidy Habits 12".
    app.trackName = names.at(index % names.size()) + (index >= names.size() ? QStringLiteral(" %1").arg(index) : QString());
    app.sellerName = QStringLiteral("Studio %1").arg(index + 1);
    app.primaryGenreName = QStringLiteral("Productivity");
    app.price = price;
    app.formattedPrice = price > 0 ? QStringLiteral("$%1").arg(price, 0, 'f', 2) : QStringLiteral("Free");
    app.userRatingCount = ratings;
    // Rated apps get 4.2 to 4.8 in steps of 0.1, starting over every seven indexes; an app without
    // ratings keeps an average of 0.
    app.averageUserRating = ratings > 0 ? 4.2 + (index % 7) / 10.0 : 0;
    // Hues step by 37 degrees and wrap at 360, so neighbours differ clearly: index 10 runs from
    // hue 10 to hue 50. The icon file is named after the index, so building the same listing again
    // on a page writes the same file.
    app.artworkUrl100 = Gallery::makeIcon(context, QStringLiteral("app%1").arg(index),
                                          QColor::fromHsv((index * 37) % 360, 160, 230), QColor::fromHsv((index * 37 + 40) % 360, 200, 160));
    return app;
}

// Builds a search reply of `count` apps in listing order, so the app with id 502 comes third
// whenever there are at least three.
QByteArray searchReply(const Gallery::Context &context, int count)
{
    QJsonArray results;
    for (int index = 0; index < count; ++index) {
        // Index 5 is the one app without ratings, to show such a row among rated ones; the others
        // grow by 1200 each, from 1200 at index 0 to 12000 at index 9.
        const Model::AppStoreApp app = listing(context, index, index == 3 ? 2.99 : 0, index == 5 ? 0 : 1200 * (index + 1));
        results.append(QJsonObject{{"trackId", double(app.trackId)},
                                   {"trackName", app.trackName},
                                   {"sellerName", app.sellerName},
                                   {"artworkUrl100", app.artworkUrl100},
                                   {"userRatingCount", double(app.userRatingCount)},
                                   {"averageUserRating", app.averageUserRating},
                                   {"kind", "software"}});
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// The panel has no parent, so the caller owns it; the callers here put it straight into a
// unique_ptr.
QWidget *panel(int width)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    // Only the width is fixed; the height follows from the rows that the layout holds.
    page->setFixedWidth(width);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    return page;
}

bool renderRows(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *own = workspace->addApp(500, QStringLiteral("Habit Flow"));
    workspace->addApp(502, QStringLiteral("Tidy Habits"));
    // This creates the store as well, so it must run before workspace->store is used on the next
    // line.
    Store::Workspace &stores = workspace->makeWorkspace();
    workspace->store->setSelectedApp(own);
    auto clipboard = std::make_shared<NoClipboard>();
    std::unique_ptr<QWidget> page(panel(620));
    // The page becomes the parent of each row and deletes it, so nobody needs to keep the returned
    // pointer.
    auto add = [&](RankedAppRow::Config config) {
        auto *row = new RankedAppRow(stores, clipboard, std::move(config), page.get());
        page->layout()->addWidget(row);
        return row;
    };
    const auto open = [](const Model::AppStoreApp &) {};
    // Listing 0 has track id 500, the same as the selected app, so this row shows the user's own
    // app. Listing 2 below has id 502, which is tracked but not selected; listings 1 and 5 are not
    // tracked at all.
    add({1, listing(context, 0, 0, 48210), own, true, false, open});
    add({2, listing(context, 1, 0, 920), own, false, false, open});
    add({3, listing(context, 2, 0, 15), own, false, false, open});
    add({4, listing(context, 5, 0, 0), own, false, false, open});
    // The other form of the row starts here, with the numbering back at 1. The last two rows come
    // without an own app and with an empty open handler, and the rating counts range from 0 to
    // 2350000 to try short and long figures.
    add({1, listing(context, 3, 2.99, 1830), own, false, true, open});
    add({2, listing(context, 4, 1.99, 0), nullptr, false, true, {}});
    add({3, listing(context, 6, 0, 2350000), nullptr, false, true, {}});
    return Gallery::save(page.get(), context, QStringLiteral("ranked-app-rows"));
}

// A negative `results` leaves the search without a route, so the read fails at once; zero or more
// serves that many apps.
bool renderList(const Gallery::Context &context, const QString &name, int results, bool slow)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *own = workspace->addApp(502, QStringLiteral("Tidy Habits"));
    Store::Workspace &stores = workspace->makeWorkspace();
    if (results >= 0) {
        Support::FakeReply reply = Support::FakeReply::json(searchReply(context, results));
        // Three seconds is ten times the 300 ms that save() waits by default, so the picture is
        // taken while the list still waits for its reply.
        if (slow)
            reply.delay = std::chrono::milliseconds(3000);
        workspace->server.route("GET", QStringLiteral("/search"), reply);
    }
    std::unique_ptr<QWidget> page(panel(600));
    // The route is set before the list exists, so that its first request already finds it. The
    // list belongs to the page, and the page goes before the workspace because it was declared
    // later.
    page->layout()->addWidget(new RankedAppsList(stores, std::make_shared<NoClipboard>(), QStringLiteral("habit tracker"),
                                                 QStringLiteral("us"), own, page.get()));
    return Gallery::save(page.get(), context, name);
}

// A profile load the page controls: it reports `progress` at once, then ends only when the page
// fires the gate (never, for the checking states).
QCoro::Task<AppKeywordProfileSheet::Profile> scriptedProfile(std::shared_ptr<Support::Wakeup> gate,
                                                              AppKeywordProfileSheet::Profile progress,
                                                              AppKeywordProfileSheet::Profile result, bool finishes,
                                                              AppKeywordProfileSheet::ProfileUpdate onUpdate)
{
    // Empty progress is not reported at all, which gives the checking state without any terms.
    if (!progress.isEmpty())
        onUpdate(progress);
    // With `finishes` set the coroutine never suspends, so its result is ready as soon as the call
    // returns. Otherwise it stops here; its parameters are taken by value and live in the
    // coroutine frame, so they outlast the call that started it.
    if (!finishes)
        co_await gate->wait();
    co_return result;
}

AppKeywordProfileSheet::Profile profileTerms()
{
    // Each row is term, position, popularity, difficulty. Positions rise from 1 to 24 and so are
    // already in rank order.
    const QList<std::tuple<QString, int, int, int>> rows{
        {"habit tracker", 1, 72, 64}, {"daily habits", 2, 55, 41}, {"routine planner", 3, 38, 30},
        {"streak counter", 6, 44, 52}, {"goal tracker", 11, 67, 78}, {"self care app", 19, 30, 22},
        {"morning routine", 24, 51, 47}};
    AppKeywordProfileSheet::Profile profile;
    for (const auto &[term, position, popularity, difficulty] : rows)
        profile.append(Model::AppKeywordRank{term, position, popularity, difficulty, {}, 120});
    return profile;
}

// `progress` is what the load reports early and `result` what it ends with. `finishes` decides
// whether it ends before the picture, `selectApp` whether an app is selected, and `tracked`
// whether the sheet's own app is among the tracked ones.
bool renderProfile(const Gallery::Context &context, const QString &name, AppKeywordProfileSheet::Profile progress,
                   AppKeywordProfileSheet::Profile result, bool finishes, bool selectApp, bool tracked)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *mine = workspace->addApp(42, QStringLiteral("Tidy Habits"));
    if (tracked)
        workspace->addApp(500, QStringLiteral("Habit Flow"));
    Store::Workspace &stores = workspace->makeWorkspace();
    workspace->store->setSelectedApp(selectApp ? mine : nullptr);
    // "daily habits" also occurs in profileTerms(), so with a selected app one row of the profile
    // is a keyword that app already has.
    if (selectApp) {
        workspace->insertKeyword(mine, QStringLiteral("daily habits"));
        workspace->context().save();
    }
    auto gate = std::make_shared<Support::Wakeup>();
    // Listing 0 has id 500, the id added above when `tracked` is set. The lambda copies what it
    // captures, including the shared gate, so each load holds its own script.
    AppKeywordProfileSheet sheet(stores, listing(context, 0), [=](Model::AppStoreApp, AppKeywordProfileSheet::ProfileUpdate update) {
        return scriptedProfile(gate, progress, result, finishes, std::move(update));
    });
    const bool ok = Gallery::save(&sheet, context, name);
    // Fired only after the picture: earlier, a checking state would turn into a finished one. It
    // lets a waiting load go past its gate instead of leaving it suspended.
    gate->fire();
    return ok;
}

bool renderProfiles(const Gallery::Context &context)
{
    const AppKeywordProfileSheet::Profile all = profileTerms();
    bool ok = renderProfile(context, QStringLiteral("app-keyword-profile-checking"), {}, {}, false, true, false);
    // Three of the seven terms have been reported while the load still waits.
    ok = renderProfile(context, QStringLiteral("app-keyword-profile-checking-with-terms"), all.mid(0, 3), {}, false, true,
                       false) && ok;
    ok = renderProfile(context, QStringLiteral("app-keyword-profile-finished"), {}, all, true, true, false) && ok;
    ok = renderProfile(context, QStringLiteral("app-keyword-profile-nothing-found"), {}, {}, true, true, true) && ok;
    ok = renderProfile(context, QStringLiteral("app-keyword-profile-no-selected-app"), {}, all, true, false, true) && ok;
    return ok;
}

bool renderRosters(const Gallery::Context &context)
{
    QList<RosterEntry> apps;
    // Fourteen entries go past the ten names, so the last four carry a number, such as "Habit Flow
    // 10".
    for (int index = 0; index < 14; ++index) {
        const Model::AppStoreApp app = listing(context, index);
        // Gaps are spread on purpose over the entries: 1, 4, 7, 10 and 13 have no subtitle, while
        // 2, 6 and 10 have no rate, so entry 10 lacks both. The rates fall from ~40/day at index 0
        // to ~14/day at index 13.
        apps.append({app.trackId, app.trackName, index % 3 == 1 ? QString() : QStringLiteral("Productivity · Studio %1").arg(index + 1),
                     app.artworkUrl100, index % 4 == 2 ? QString() : QStringLiteral("~%1/day").arg(40 - index * 2)});
    }
    AppRosterSheet full(QStringLiteral("Apps in your space"),
                        QStringLiteral("The apps that do the same job as yours, fastest growing first."), apps);
    bool ok = Gallery::save(&full, context, QStringLiteral("app-roster"));
    AppRosterSheet empty(QStringLiteral("Top grossing in Games"), QStringLiteral("No apps to show."), {});
    ok = Gallery::save(&empty, context, QStringLiteral("app-roster-empty")) && ok;
    return ok;
}

bool renderTermRanking(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *own = workspace->addApp(502, QStringLiteral("Tidy Habits"));
    Store::Workspace &stores = workspace->makeWorkspace();
    // The route must be in place before the sheet is built. With 40 results the own app, id 502,
    // is the third entry.
    workspace->server.route("GET", QStringLiteral("/search"), Support::FakeReply::json(searchReply(context, 40)));
    TermRankingSheet sheet(stores, std::make_shared<NoClipboard>(), QStringLiteral("habit tracker"), own);
    return Gallery::save(&sheet, context, QStringLiteral("term-ranking"));
}

const Gallery::Registration rows("ranked-app-rows", renderRows);
// renderList() takes more than a context, so each state is wrapped in a lambda. Having its own
// registration lets a single state be picked by name on the command line.
const Gallery::Registration listLoading("ranked-apps-list-loading", [](const Gallery::Context &c) {
    return renderList(c, QStringLiteral("ranked-apps-list-loading"), 10, true);
});
// -1 means no route: the empty state comes from a read that fails, not from a reply with zero
// apps.
const Gallery::Registration listEmpty("ranked-apps-list-empty", [](const Gallery::Context &c) {
    return renderList(c, QStringLiteral("ranked-apps-list-empty"), -1, false);
});
const Gallery::Registration listTen("ranked-apps-list-10", [](const Gallery::Context &c) {
    return renderList(c, QStringLiteral("ranked-apps-list-10"), 10, false);
});
const Gallery::Registration listSixty("ranked-apps-list-60", [](const Gallery::Context &c) {
    return renderList(c, QStringLiteral("ranked-apps-list-60"), 60, false);
});
const Gallery::Registration profiles("app-keyword-profile", renderProfiles);
const Gallery::Registration rosters("app-roster", renderRosters);
const Gallery::Registration termRanking("term-ranking", renderTermRanking);

} // namespace
