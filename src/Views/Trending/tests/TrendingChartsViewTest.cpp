/*
 * Drives the charts page with real clicks and keys against scripted chart feeds. Each test
 * registers its replies by path before showing the view, because showing starts the first load.
 * Delays on those replies hold a load open long enough to check the loading state, and loaded()
 * then waits for its end. Request counts tell a network load from a cached one, and entries in the
 * derived cache tell when the store has finished even if the view has moved on.
 */
#include "Views/Trending/TrendingChartsView.h"

#include "Views/Rankings/tests/RankingsViewFixture.h"

#include "Model/TrackedApp.h"
#include "Research/ChartStore.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Rankings/TrackTermButton.h"
#include "Views/Trending/ChartColumnTitles.h"
#include "Views/Trending/ChartKeywordRow.h"
#include "Views/Trending/GenreMenuButton.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::RankingsViewFixture;
using Content = TrendingChartsView::Content;
using Mode = TrendingChartsView::Mode;
using Section = Services::DerivedCache::Section;

namespace {

// Genre 0 stands for no genre and leaves that segment out. With genre 6014 and the default country
// the path is "/us/rss/topfreeapplications/limit=100/genre=6014/json".
QString feedPath(const QString &feed, int genre = 0, const QString &cc = QStringLiteral("us"))
{
    return genre == 0 ? QStringLiteral("/%1/rss/%2/limit=100/json").arg(cc, feed)
                      : QStringLiteral("/%1/rss/%2/limit=100/genre=%3/json").arg(cc, feed).arg(genre);
}

const QString freePath = feedPath(QStringLiteral("topfreeapplications"));
const QString paidPath = feedPath(QStringLiteral("toppaidapplications"));

// Each id becomes one entry, nested as feed, entry, id, attributes, im:id, and written as a
// string. The entries keep the order given, which is the chart order the tests compare with.
QByteArray chartFeed(const QList<qint64> &ids)
{
    QJsonArray entries;
    for (const qint64 id : ids)
        entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

// Keeps the order, so comparing the result checks the ranking as well as which apps are there.
QList<qint64> idsOf(const QList<Model::AppStoreApp> &apps)
{
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : apps)
        ids.append(app.trackId);
    return ids;
}

// The real stores over SQLite, reading charts from the fake App Store's feeds and look-ups on
// 127.0.0.1. Every charted app is a sleep tracker, so the chart's apps share "sleep" and "tracker".
class TrendingChartsViewTest : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        // Answers for whatever ids are asked, so a test only has to script its chart. A request
        // for 30,10,20 gets three records, named "Sleep Tracker 30" and so on.
        server.respond("GET", QStringLiteral("/lookup"), [](const Support::RecordedRequest &request) {
            QList<QJsonObject> found;
            // Full decoding turns an escaped comma back into a plain one before the split;
            // otherwise several ids could be read as one.
            for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(u',')) {
                QJsonObject record = Testing::appRecord(id.toLongLong(), QStringLiteral("Sleep Tracker %1").arg(id));
                record.insert("primaryGenreName", "Health & Fitness");
                // A price of zero is what the wide row later shows as "Free".
                record.insert("price", 0.0);
                found.append(record);
            }
            return Support::FakeReply::json(Testing::searchReply(found));
        });
        // Profile warm-ups search slowly, so a warm-up is still running when a test looks.
        searchDelay = std::chrono::milliseconds(400);
    }
    void TearDown() override
    {
        // The view goes before the fixture is torn down, since it was built on the fixture's
        // workspace and its destructor still stops a running warm-up there.
        shown.reset();
        RankingsViewFixture::TearDown();
    }

    // The feed at `path` answers with the ids after `delay`.
    void chart(const QString &path, const QList<qint64> &ids, std::chrono::milliseconds delay = {})
    {
        Support::FakeReply reply = Support::FakeReply::json(chartFeed(ids));
        reply.delay = delay;
        // The reply is captured by value, so every request to the path gets the same ids and
        // delay. Calling chart again for a path changes its answer from then on, which the reload
        // test relies on.
        server.respond("GET", path, [reply](const Support::RecordedRequest &) { return reply; });
    }
    TrendingChartsView &show()
    {
        // The returned reference is valid only until shown is reset or replaced, so a test that
        // closes the page must not touch its view afterwards.
        shown = std::make_unique<TrendingChartsView>(workspace(), clipboard);
        // At this width the rows take their wide form, which has a price cell.
        shown->resize(1000, 600);
        shown->show();
        return *shown;
    }
    // Looks in the derived cache, where a finished chart is stored under a key such as
    // "chart|us|topfreeapplications|0". This shows that the store is done, whatever the view did
    // with the answer.
    bool kept(const QString &key) { return store->derivedCache().entry(Section::ranked, key).has_value(); }
    bool warming() { return workspace().charts.warmupTask().has_value(); }
    // Only says that no load is running, not that one succeeded: a feed answering 503 satisfies it
    // too. It is false when the wait runs out.
    bool loaded() { return waitUntil([this] { return !shown->isLoading(); }); }

    std::unique_ptr<TrendingChartsView> shown;
};

// The key joins mode, country, feed and genre, so a change in any one of them makes a different
// load. The content state depends on loading only while there is nothing to show: with rows
// present, it is the list either way.
TEST(TrendingChartsKeyTest, KeyAndContentState)
{
    EXPECT_EQ(TrendingChartsView::loadKey(Mode::apps, QStringLiteral("us"), Model::ChartFeed::free, 0),
              QStringLiteral("Apps|us|topfreeapplications|0"));
    EXPECT_EQ(TrendingChartsView::loadKey(Mode::keywords, QStringLiteral("gb"), Model::ChartFeed::grossing, 6014),
              QStringLiteral("Keywords|gb|topgrossingapplications|6014"));
    struct Case
    {
        bool loading;
        bool empty;
        Content shown;
    };
    const Case cases[] = {
        {true, true, Content::loading},
        {true, false, Content::list},
        {false, false, Content::list},
        {false, true, Content::empty},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrendingChartsView::content(c.loading, c.empty), c.shown) << c.loading << c.empty;
}

TEST_F(TrendingChartsViewTest, TheFirstLoadAsksForTheOverallTopFreeChartOfTheStorefront)
{
    Model::TrackedApp *mine = addApp(41);
    store->setSelectedApp(mine);
    // The delay keeps the first load open while the loading state is checked, and the order 30,
    // 10, 20 is deliberately unsorted so that a sorted result would fail.
    chart(freePath, {30, 10, 20}, std::chrono::milliseconds(300));
    TrendingChartsView &view = show();
    EXPECT_EQ(view.key(), QStringLiteral("Apps|us|topfreeapplications|0"));
    EXPECT_EQ(view.genre().name, QStringLiteral("Overall"));
    EXPECT_EQ(view.genreMenu()->genre().symbol, QStringLiteral("trophy"));
    EXPECT_EQ(view.feedControl()->selection().toInt(), int(Model::ChartFeed::free));
    EXPECT_EQ(view.modeControl()->selection().toInt(), int(Mode::apps));

    // These checks run without a wait in between, so they see the state that showing the page sets
    // at once.
    EXPECT_TRUE(view.isLoading());
    EXPECT_EQ(view.shownContent(), Content::loading);
    EXPECT_EQ(view.loadingText()->text(), QStringLiteral("Loading the chart\u2026"));
    EXPECT_TRUE(view.statusLabel()->isVisible());
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Updating chart"));
    EXPECT_FALSE(view.countLabel()->isVisible());
    EXPECT_FALSE(view.refreshButton()->isEnabled());

    ASSERT_TRUE(loaded());
    // The pooled chart is asked for first (none here), then the storefront's own feed. The chart's
    // profiles may already be warming through the cache service, so its chart request is found by path.
    QUrlQuery pooled;
    // Takes the query of the last matching request. If no chart request was made, pooled stays
    // empty and the three checks after the loop fail.
    for (const Support::RecordedRequest &request : cacheServer.requests())
        if (request.path() == QStringLiteral("/api/cache/charts"))
            pooled = request.query();
    EXPECT_EQ(pooled.queryItemValue(QStringLiteral("feed")), QStringLiteral("topfreeapplications"));
    EXPECT_EQ(pooled.queryItemValue(QStringLiteral("genre")), QStringLiteral("0"));
    EXPECT_EQ(pooled.queryItemValue(QStringLiteral("cc")), QStringLiteral("us"));
    EXPECT_EQ(server.requestCount("GET", freePath), 1);

    EXPECT_EQ(idsOf(view.apps()), (QList<qint64>{30, 10, 20})) << "chart order, not the look-up's";
    EXPECT_EQ(view.shownContent(), Content::list);
    EXPECT_FALSE(view.statusLabel()->isVisible());
    EXPECT_TRUE(view.countLabel()->isVisible());
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("3 apps"));
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    EXPECT_TRUE(warming()) << "the chart's profiles warm in the background";

    RankedAppRow *first = view.appRow(30);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->app().trackName, QStringLiteral("Sleep Tracker 30"));
    EXPECT_EQ(first->targetApp(), mine);
    // The selected app has id 41 and this row shows 30, so it is not marked as the user's own.
    EXPECT_FALSE(first->isOwnApp());
    ASSERT_NE(first->priceCell(), nullptr) << "the wide row";
    EXPECT_EQ(first->priceCell()->text(), QStringLiteral("Free"));
    // Positions count from zero, so app 20, third in the chart, is at 2.
    EXPECT_EQ(view.appList()->indexOf(20), 2);

    // Another app selected: the rows follow it, nothing loads.
    Model::TrackedApp *other = addApp(42);
    // The request count at the end of the test is still 1, which shows that changing or clearing
    // the selection only updates rows already built.
    store->setSelectedApp(other);
    EXPECT_EQ(view.appRow(30)->targetApp(), other);
    store->setSelectedApp(nullptr);
    EXPECT_EQ(view.appRow(30)->targetApp(), nullptr);
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(server.requestCount("GET", freePath), 1);
}

TEST_F(TrendingChartsViewTest, ChoosingGamesReloadsWithItsGenreAndMarksIt)
{
    chart(freePath, {1, 2});
    // Both feeds are scripted up front, so the choice of genre alone decides which ids come back.
    chart(feedPath(QStringLiteral("topfreeapplications"), 6014), {7, 8, 9});
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());

    QMenu *menu = view.genreMenu()->menu();
    ASSERT_EQ(menu->actions().size(), 25);
    QAction *games = menu->actions().at(1);
    EXPECT_EQ(games->text(), QStringLiteral("Games"));
    games->trigger();
    // Genre, key and button change as soon as the action is triggered; only the list waits for the
    // reply.
    EXPECT_EQ(view.genre().id, 6014);
    EXPECT_EQ(view.key(), QStringLiteral("Apps|us|topfreeapplications|6014"));
    EXPECT_EQ(view.genreMenu()->genre().name, QStringLiteral("Games"));
    EXPECT_EQ(view.genreMenu()->genre().symbol, QStringLiteral("gamecontroller"));
    const QList<GenreMenuButton::Item> items = GenreMenuButton::menuItems(view.genre());
    EXPECT_EQ(items.at(0).symbol, QStringLiteral("trophy"));
    // In the menu the chosen genre's own symbol gives way to a check mark, while the button above
    // keeps showing "gamecontroller".
    EXPECT_EQ(items.at(1).symbol, QStringLiteral("checkmark"));

    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.requestCount("GET", feedPath(QStringLiteral("topfreeapplications"), 6014)), 1);
    EXPECT_EQ(idsOf(view.apps()), (QList<qint64>{7, 8, 9}));
    // The same genre again is no change.
    view.genreMenu()->menu()->actions().at(1)->trigger();
    // A load sets the loading state at once, so checking right after the trigger is enough to show
    // that none was started.
    EXPECT_FALSE(view.isLoading());
}

TEST_F(TrendingChartsViewTest, EachModeKeepsItsListAndTheKeywordsModeStopsTheWarmUp)
{
    chart(freePath, {1, 2, 3}, std::chrono::milliseconds(100));
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());
    // The 400 ms search delay from SetUp keeps the warm-up running here. Without it the warm-up
    // could be over already, and the check after the mode switch would prove nothing.
    ASSERT_TRUE(warming());

    // The terms are mined from the chart the store keeps, so a slow chart no longer delays them:
    // hold the computation with a forced chart instead.
    QTest::mouseClick(view.modeControl(), Qt::LeftButton, {}, view.modeControl()->segmentRect(1).center().toPoint());
    EXPECT_EQ(view.mode(), Mode::keywords);
    EXPECT_FALSE(warming()) << "the Keywords mode stops the profile warm-up";
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.key(), QStringLiteral("Keywords|us|topfreeapplications|0"));
    ASSERT_FALSE(view.keywords().isEmpty());
    EXPECT_EQ(view.keywords().first().text, QStringLiteral("sleep"));
    // All three charted titles read "Sleep Tracker" and a number, so "sleep" is counted three
    // times.
    EXPECT_EQ(view.keywords().first().frequency, 3);
    // The expected text is built from the actual number of terms, so the test does not depend on
    // how many the titles yield.
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("%1 keywords").arg(view.keywords().size()));
    EXPECT_EQ(idsOf(view.apps()), (QList<qint64>{1, 2, 3})) << "the chart stays as it was";
    EXPECT_EQ(server.requestCount("GET", freePath), 1) << "the terms come from the kept chart";

    ChartKeywordRow *row = view.keywordRow(QStringLiteral("sleep"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->rankCell()->text(), QStringLiteral("1"));
    EXPECT_EQ(row->appsCell()->text(), QStringLiteral("3 apps"));
    EXPECT_EQ(row->appsColumn()->toolTip(), QStringLiteral("3 of the top apps are built around this term"));
    EXPECT_EQ(row->trackButton(), nullptr) << "no app selected: no track button";
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The sum reaches the
    // row's full width only if the spacing, the button's place and the padding are still reserved.
    EXPECT_EQ(row->appsColumn()->geometry().right() + ChartColumns::keywordSpacing + ChartColumns::keywordButton +
                  ChartColumns::keywordPadding + 1,
              row->width())
        << "but its 26-point place stays";

    Model::TrackedApp *mine = addApp(41);
    store->setSelectedApp(mine);
    // The row pointer is the one fetched before an app was selected, so the button has to appear
    // in the existing row and not in a rebuilt one.
    ASSERT_NE(row->trackButton(), nullptr);
    QTest::mouseClick(row->trackButton()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mine->keywords().size() == 1; }));

    // Back to the apps: the kept chart shows at once while the store answers from its cache.
    view.setMode(Mode::apps);
    // Checked before waiting for the load, so the rows can only be those kept from the earlier
    // visit.
    EXPECT_EQ(view.shownContent(), Content::list);
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("3 apps"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.requestCount("GET", freePath), 1);
    EXPECT_FALSE(view.keywords().isEmpty()) << "the terms stay for the next switch";
}

TEST_F(TrendingChartsViewTest, AReloadKeepsTheRowsOnScreenWithTheCount)
{
    chart(freePath, {1, 2});
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());
    // The same path now answers differently and slowly: a third app, and the first two swapped.
    // The old two rows must stay until this arrives.
    chart(freePath, {2, 1, 5}, std::chrono::milliseconds(300));
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(view.isLoading());
    EXPECT_EQ(view.shownContent(), Content::list);
    EXPECT_TRUE(view.statusLabel()->isVisible());
    EXPECT_TRUE(view.countLabel()->isVisible());
    // Still the old count; the new chart would give "3 apps".
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("2 apps"));
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.requestCount("GET", freePath), 2) << "forced past the kept chart";
    EXPECT_EQ(idsOf(view.apps()), (QList<qint64>{2, 1, 5}));
    EXPECT_EQ(view.appRow(1)->app().trackId, 1);
    // App 1 was first and is now second, so its row has followed the new order.
    EXPECT_EQ(view.appList()->indexOf(1), 1);
    EXPECT_TRUE(view.refreshButton()->isEnabled());
}

TEST_F(TrendingChartsViewTest, OnlyTheNewestLoadWritesWarmsAndEndsTheLoadingState)
{
    struct Case
    {
        const char *what;
        // Delay of the free chart, which is asked for first and then abandoned when the feed
        // changes.
        std::chrono::milliseconds superseded;
        // Delay of the paid chart, the only one whose answer may reach the view.
        std::chrono::milliseconds newest;
    };
    const Case cases[] = {
        {"the superseded answer comes first", std::chrono::milliseconds(150), std::chrono::milliseconds(900)},
        {"the superseded answer comes last", std::chrono::milliseconds(900), std::chrono::milliseconds(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The stores outlive each round's view. Charts kept from the round before would be
        // answered from the cache, and kept() would be true before this round's replies arrive.
        store->derivedCache().removeEntry(Section::ranked, QStringLiteral("chart|us|topfreeapplications|0"));
        store->derivedCache().removeEntry(Section::ranked, QStringLiteral("chart|us|toppaidapplications|0"));
        // Otherwise a warm-up begun in the previous round could be taken for one started by the
        // superseded load.
        workspace().charts.clearWarmupTask();
        chart(freePath, {1, 2, 3}, c.superseded);
        chart(paidPath, {7, 8}, c.newest);
        TrendingChartsView &view = show();
        ASSERT_TRUE(view.isLoading());
        // Changing the feed while the free chart is pending is what makes that first load the
        // superseded one.
        view.setFeed(Model::ChartFeed::paid);

        // The free chart's reply, held open while the paid one was asked for, ends in the store.
        ASSERT_TRUE(waitUntil([&] { return kept(QStringLiteral("chart|us|topfreeapplications|0")); }));
        // Holds only for the first case: the free chart lands after about 150 ms and the paid one
        // after 900, leaving a gap in which the page must still be waiting. In the second case the
        // paid chart is long there when the free one arrives.
        if (c.superseded < c.newest) {
            EXPECT_TRUE(view.isLoading()) << "the newer load still runs";
            EXPECT_TRUE(view.apps().isEmpty());
            EXPECT_EQ(view.shownContent(), Content::loading);
            EXPECT_FALSE(view.refreshButton()->isEnabled());
            EXPECT_FALSE(warming()) << "nor warms its profiles";
        }
        ASSERT_TRUE(waitUntil([&] { return kept(QStringLiteral("chart|us|toppaidapplications|0")); }));
        // The cache entry can appear before the view has handled the answer. The pause lets that
        // happen, and gives a late free chart time to overwrite the list if it wrongly could.
        settle(100);
        EXPECT_FALSE(view.isLoading());
        EXPECT_EQ(idsOf(view.apps()), (QList<qint64>{7, 8}));
        EXPECT_EQ(view.countLabel()->text(), QStringLiteral("2 apps"));
        shown.reset();
    }
}

TEST_F(TrendingChartsViewTest, LeavingStopsTheWarmUpAndALateLoadWritesNothing)
{
    // Hidden (the page left the screen) or gone altogether: the chart still answering then lands
    // in the store only.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "hidden");
        // Without this the second round would find the first round's chart in the cache, and there
        // would be no pending load to leave.
        store->derivedCache().removeEntry(Section::ranked, QStringLiteral("chart|us|topfreeapplications|0"));
        chart(freePath, {1, 2}, std::chrono::milliseconds(300));
        TrendingChartsView &view = show();
        ASSERT_TRUE(view.isLoading());
        if (destroyed)
            shown.reset();
        else
            view.hide();
        // Waiting for the entry shows that leaving the page does not cancel the store's own
        // request.
        ASSERT_TRUE(waitUntil([&] { return kept(QStringLiteral("chart|us|topfreeapplications|0")); }));
        settle(100);
        EXPECT_FALSE(warming());
        // After a reset the reference is dangling, so only the hidden view can be asked about its
        // state.
        if (!destroyed) {
            EXPECT_TRUE(view.apps().isEmpty());
            EXPECT_FALSE(view.isLoading());
        }
        shown.reset();
    }

    // A warm-up running when the page leaves stops; so it does when the page closes on screen.
    for (const bool destroyed : {false, true}) {
        TrendingChartsView &view = show();
        ASSERT_TRUE(loaded());
        // Makes sure there is something to stop; otherwise the check after leaving would pass for
        // the wrong reason.
        ASSERT_TRUE(warming());
        if (destroyed)
            shown.reset();
        else
            view.hide();
        // No wait comes before this, so the warm-up must stop during the hide or the destructor
        // itself.
        EXPECT_FALSE(warming());
        shown.reset();
    }
}

TEST_F(TrendingChartsViewTest, AnEmptyResultShowsTheEmptyStateWithoutACount)
{
    // A failed feed ends the load like an empty one: the page shows its empty state instead of
    // staying in the loading state.
    server.route("GET", freePath, Support::FakeReply::json("{}", 503));
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.shownContent(), Content::empty);
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("No chart data"));
    EXPECT_FALSE(view.countLabel()->isVisible());

    // With no chart there is nothing to mine terms from, so this mode ends empty too, under its
    // own title.
    view.setMode(Mode::keywords);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.shownContent(), Content::empty);
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("No trending keywords"));
    EXPECT_FALSE(view.countLabel()->isVisible());
}

TEST_F(TrendingChartsViewTest, ARowClickOpensTheProfileSheetWhichMayOutliveNothing)
{
    chart(freePath, {1, 2});
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());
    RankedAppRow *row = view.appRow(2);
    ASSERT_NE(row, nullptr);
    // The click lands on the row itself, 200 pixels in and at half its height.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, row->height() / 2));
    AppKeywordProfileSheet *sheet = view.profileSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->app().trackId, 2);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(view.isLoading()) << "the sheet starts no page load";

    QTest::keyClick(sheet, Qt::Key_Escape);
    // The sheet is not gone the moment Escape is handled, so the pointer is polled until it turns
    // null.
    ASSERT_TRUE(waitUntil([&] { return view.profileSheet() == nullptr; }));

    // The page closed while its sheet checks the app's rankings.
    view.openProfile(view.apps().first());
    ASSERT_NE(view.profileSheet(), nullptr);
    // Gives the sheet a moment to begin its requests, so that closing the page finds them in
    // flight.
    settle(50);
    shown.reset();
    // Longer than the 400 ms search delay, so the late replies arrive while page and sheet are
    // gone. No check follows: the test passes if handling them does not crash.
    settle(600);
}

TEST_F(TrendingChartsViewTest, TabReachesThePagesControls)
{
    chart(freePath, {1});
    TrendingChartsView &view = show();
    ASSERT_TRUE(loaded());
    const QList<QWidget *> stops = Testing::tabStops(&view);
    // One widget of each kind the page offers, including a chart row. The class name in the
    // message tells which one Tab would miss.
    for (QWidget *control : std::initializer_list<QWidget *>{view.countryPicker(), view.refreshButton(), view.modeControl(),
                                                             view.genreMenu(), view.feedControl(), view.appRow(1)})
        EXPECT_TRUE(stops.contains(control)) << control->metaObject()->className();

    // The segmented controls move with the arrow keys, as a click on the next segment would.
    view.feedControl()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.feedControl(), Qt::Key_Right);
    // Only the free feed is scripted. The test checks the choice, which changes at once, and does
    // not wait for the charts it asks for.
    EXPECT_EQ(view.feed(), Model::ChartFeed::paid);
    QTest::keyClick(view.feedControl(), Qt::Key_Right);
    // The first of these two presses moves from paid to grossing. The second has nowhere to go and
    // must not wrap round to free.
    QTest::keyClick(view.feedControl(), Qt::Key_Right);
    EXPECT_EQ(view.feed(), Model::ChartFeed::grossing) << "the last segment stays chosen";
    QTest::keyClick(view.modeControl(), Qt::Key_Right);
    EXPECT_EQ(view.mode(), Mode::keywords);
    QTest::keyClick(view.modeControl(), Qt::Key_Left);
    EXPECT_EQ(view.mode(), Mode::apps);
    // Space on the genre menu opens it.
    view.genreMenu()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.genreMenu(), Qt::Key_Space);
    QMenu *menu = view.genreMenu()->findChild<QMenu *>();
    // The key press returns while the menu is open, so it can be examined here without a timer.
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // An open popup takes the input, so it is closed before the page is torn down.
    menu->close();
}

} // namespace
