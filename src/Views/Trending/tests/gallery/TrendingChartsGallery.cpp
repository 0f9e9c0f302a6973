// The top charts page in both modes and four states: loading before the first list, the empty
// state, a list, and a list being reloaded (kept on screen under the header's loading label).

#include "RankingsGallery.h"

#include "Research/ChartStore.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Views/Trending/TrendingChartsView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

using Mode = TrendingChartsView::Mode;

// The stores must ask for exactly this path to get the sample chart. The cache key dropped in
// renderState names the same country and feed, so the two have to change together.
const QString feedPath = QStringLiteral("/us/rss/topfreeapplications/limit=100/json");

struct SampleApp
{
    // The ids tie the two fake replies together: the chart feed carries only ids, and the lookup
    // reply gives the details for the same ids.
    qint64 id;
    const char *name;
    const char *seller;
    const char *genre;
    double price;
    double rating;
    int ratings;
    QColor from;
    QColor to;
};

const QList<SampleApp> &sampleApps()
{
    static const QList<SampleApp> apps{
        {101, "Hush - Sleep Sounds", "Quiet Hours Ltd", "Health & Fitness", 0, 4.8, 182340, QColor(40, 60, 160), QColor(120, 80, 220)},
        {102, "Drift: Sleep Tracker", "Drift Labs", "Health & Fitness", 0, 4.6, 54012, QColor(20, 120, 140), QColor(60, 200, 180)},
        {103, "Pocket Planner", "Tidy Apps", "Productivity", 0, 4.7, 9021, QColor(230, 120, 40), QColor(250, 190, 60)},
        {104, "Rain Sounds & Sleep Timer", "Nimbus Audio", "Health & Fitness", 2.99, 4.4, 3120, QColor(60, 90, 120), QColor(120, 160, 200)},
        {105, "Budget Buddy", "Ledger Works", "Finance", 0, 4.5, 26877, QColor(30, 150, 80), QColor(120, 210, 120)},
        {106, "Calm Sleep Stories", "Story Cove", "Health & Fitness", 0, 4.9, 402113, QColor(90, 40, 140), QColor(200, 90, 200)},
        {107, "Habit Planner & Tracker", "Loop Studio", "Productivity", 4.99, 4.3, 812, QColor(200, 50, 70), QColor(250, 120, 120)},
        {108, "White Noise Sleep Machine", "Nimbus Audio", "Health & Fitness", 0, 0, 0, QColor(90, 90, 90), QColor(180, 180, 180)},
    };
    return apps;
}

// Nests each id the way the feed does, as feed, entry, id, attributes, im:id, with the number
// written as a string. The entries keep the order of sampleApps, so moving a row there moves the
// app in the chart.
QByteArray chartFeed()
{
    QJsonArray entries;
    for (const SampleApp &app : sampleApps())
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(app.id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

QByteArray lookupReply(const Gallery::Context &context)
{
    QJsonArray results;
    for (const SampleApp &app : sampleApps()) {
        results.append(QJsonObject{
            {"trackId", double(app.id)},
            {"trackName", QString::fromUtf8(app.name)},
            {"sellerName", QString::fromUtf8(app.seller)},
            {"primaryGenreName", QString::fromUtf8(app.genre)},
            {"price", app.price},
            {"formattedPrice", app.price > 0 ? QStringLiteral("$%1").arg(app.price, 0, 'f', 2) : QStringLiteral("Free")},
            {"averageUserRating", app.rating},
            {"userRatingCount", app.ratings},
            {"description", QStringLiteral("Fall asleep faster with sleep sounds, a sleep timer and a planner for calm nights.")},
            {"artworkUrl100", Gallery::makeIcon(context, QStringLiteral("chart-%1").arg(app.id), app.from, app.to)},
            {"kind", "software"},
        });
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

enum class State { loading, empty, listed, reloading };

bool renderState(const Gallery::Context &context, Mode mode, State state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    // The feed answers at once the first time; a slow answer keeps a load running while the page is drawn.
    auto asked = std::make_shared<int>(0);
    const bool slowFirst = state == State::loading;
    // The handler shares the counter through the pointer, so copies of the handler still count the
    // same requests. In the empty state each feed request gets a 503.
    workspace->server.respond("GET", feedPath, [asked, slowFirst, state](const Support::RecordedRequest &) {
        Support::FakeReply reply = state == State::empty ? Support::FakeReply::json("{}", 503)
                                                         : Support::FakeReply::json(chartFeed());
        // When reloading, the first request finds the counter at 0 and is answered at once. The
        // next finds 1 and waits 1500 ms. In the loading state the very first answer is already
        // slow.
        const bool slow = slowFirst || (state == State::reloading && *asked > 0);
        reply.delay = std::chrono::milliseconds(slow ? 1500 : 0);
        ++*asked;
        return reply;
    });
    // Built once up front, since it draws the icons. The lookup handler then returns this same
    // reply whatever ids are asked for.
    const QByteArray lookup = lookupReply(context);
    workspace->server.respond("GET", QStringLiteral("/lookup"),
                              [lookup](const Support::RecordedRequest &) { return Support::FakeReply::json(lookup); });
    // The tracked app has id 100, which is not among the chart's ids 101 to 108, although it
    // shares its name with 101.
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Hush - Sleep Sounds"));
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);

    bool saved = false;
    {
        TrendingChartsView view(stores, nullptr);
        view.resize(1000, 560);
        view.setMode(mode);
        // A reload needs a list to keep, so the first load has to finish before the second starts.
        // The attribute lets the view count as shown without a window appearing on the screen.
        if (state == State::reloading) {
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            Gallery::settleUntil([&view] { return !view.isLoading(); }, 10000);
            // The terms are mined from the kept chart: forget it, so their reload reads the slow feed.
            stores.store.derivedCache().removeEntry(Services::DerivedCache::Section::ranked,
                                                    QStringLiteral("chart|us|topfreeapplications|0"));
            // Nothing waits for this load: the picture has to be taken while the delayed answer is
            // still out.
            view.load(true);
        }
        // Saving comes before the wait below. The other way round, the loading and reloading pages
        // would be drawn after their load had ended.
        saved = Gallery::save(&view, context, name);
        // The App Store client may not go while a request of it is still out.
        Gallery::settleUntil([&view] { return !view.isLoading(); }, 10000);
        stores.charts.clearWarmupTask();
    }
    // The view is gone by now, but the workspace is still alive for whatever remains to be
    // handled.
    Gallery::settle(50);
    return saved;
}

struct Page
{
    const char *name;
    Mode mode;
    State state;
};

// Two modes times four states. Each name is handed to Gallery::save with its page, so a new row
// needs a name of its own.
const Page pages[] = {
    {"trending-charts-apps-1-loading", Mode::apps, State::loading},
    {"trending-charts-apps-2-empty", Mode::apps, State::empty},
    {"trending-charts-apps-3-listed", Mode::apps, State::listed},
    {"trending-charts-apps-4-reloading", Mode::apps, State::reloading},
    {"trending-charts-keywords-1-loading", Mode::keywords, State::loading},
    {"trending-charts-keywords-2-empty", Mode::keywords, State::empty},
    {"trending-charts-keywords-3-listed", Mode::keywords, State::listed},
    {"trending-charts-keywords-4-reloading", Mode::keywords, State::reloading},
};

// One registration draws the whole table. renderState stands left of the && so that it runs for
// each page even after one has failed; with ok first, the first failure would skip the rest.
const Gallery::Registration registration("trending-charts", [](const Gallery::Context &c) {
    bool ok = true;
    for (const Page &page : pages)
        ok = renderState(c, page.mode, page.state, QString::fromLatin1(page.name)) && ok;
    return ok;
});

} // namespace
