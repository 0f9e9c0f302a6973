/*
 * Checks the competitors page: its static text and state functions, its column width arithmetic,
 * and the live table fed by a competitor store. Lists sit in that store under a key of app id and
 * storefront, such as "41-us". A test either publishes a list under the key or lets the page start
 * a computation against the test server, where searchDelay keeps it running long enough to
 * observe. The store belongs to the workspace and not to the page, so a list or a running
 * computation outlives the page that asked for it, and a later page picks it up.
 */
#include "Views/Market/CompetitorsTableView.h"

#include "MarketTestSupport.h"

#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Market/CompetitorRow.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::RankingsViewFixture;

namespace {

// Builds a rival whose figures agree with each other: the shared keywords are as many as the
// appearances, so 3 gives "term 0" to "term 2". The fixed rating 4.66 and count 12345 are chosen
// to show rounding and digit grouping in the row.
Research::Competitor competitorOf(qint64 id, int appearances, int bestPosition = 4)
{
    Research::Competitor competitor;
    competitor.app = Store::Testing::storeApp(id, QStringLiteral("Rival %1").arg(id), 12345);
    competitor.app.averageUserRating = 4.66;
    competitor.app.primaryGenreName = QStringLiteral("Productivity");
    competitor.appearances = appearances;
    for (int index = 0; index < appearances; ++index)
        competitor.sharedKeywords.append(QStringLiteral("term %1").arg(index));
    competitor.bestPosition = bestPosition;
    return competitor;
}

TEST(CompetitorsTableTextTest, ExplanationByKeywordCount)
{
    const QString few =
        QStringLiteral("Based on the terms you rank for and your listing. Track more keywords to sharpen the match.");
    // Below three keywords the text gives no number and asks for more; three is the first count
    // that is named.
    for (int count : {0, 1, 2})
        EXPECT_EQ(CompetitorsTableView::explanation(count), few) << count;
    EXPECT_EQ(CompetitorsTableView::explanation(3), QStringLiteral("Apps ranking alongside you for the 3 keywords you track."));
    // The count is written without a thousands separator, unlike the rating count in a row's
    // tooltip.
    EXPECT_EQ(CompetitorsTableView::explanation(1200),
              QStringLiteral("Apps ranking alongside you for the 1200 keywords you track."));
    EXPECT_EQ(CompetitorColumnTitles::appHelp(QStringLiteral("Bob's Planner")),
              QStringLiteral("Apps competing with Bob's Planner."));
}

TEST(CompetitorsTableTextTest, ContentWaitsOnlyWhileAListIsDue)
{
    using Content = CompetitorsTableView::Content;
    const QList<Research::Competitor> one{competitorOf(500, 2)};
    // The first flag says a list is still due, the second argument is the list held, if any.
    // Having no list means waiting while one is due and empty otherwise, and a list with entries
    // shows the table in both cases.
    EXPECT_EQ(CompetitorsTableView::content(true, std::nullopt), Content::waiting);
    EXPECT_EQ(CompetitorsTableView::content(false, std::nullopt), Content::empty);
    EXPECT_EQ(CompetitorsTableView::content(false, QList<Research::Competitor>{}), Content::empty);
    EXPECT_EQ(CompetitorsTableView::content(false, one), Content::table);
    EXPECT_EQ(CompetitorsTableView::content(true, one), Content::table) << "an intermediate list shows the table";
    // Either flag alone lifts the actions to full opacity. The row tests below reach the same
    // values by hovering and by tracking.
    EXPECT_EQ(CompetitorRow::actionsOpacity(false, false), 0.65);
    EXPECT_EQ(CompetitorRow::actionsOpacity(true, false), 1.0);
    EXPECT_EQ(CompetitorRow::actionsOpacity(false, true), 1.0);
}

class CompetitorsTableViewTest : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        app = addApp(41);
        // App 41 has no storefront override here, so its lists are keyed "41-us" unless a test
        // sets one.
        store->setSelectedApp(app);
    }
    std::unique_ptr<CompetitorsTableView> view(Model::TrackedApp *shown)
    {
        // The callback stands in for opening the keywords of a competitor and just records the id.
        // It captures the fixture, so a view must not outlive the test that made it.
        auto made = std::make_unique<CompetitorsTableView>(workspace(), shown, [this](const Research::Competitor &c) {
            extracted.append(c.id());
        });
        // Wide enough that the table needs no sideways scrolling, which the width test below shows
        // to be so from 950 on. The view is returned unshown, since showing it is what starts a
        // load.
        made->resize(1280, 600);
        return made;
    }
    Research::CompetitorStore &competitors() { return workspace().competitors; }
    // A key counts as running while the store lists it among its loading keys. The tests wait for
    // it to leave that set to know a computation is over.
    bool running(const QString &key) { return competitors().loadingCompetitorKeys().contains(key); }

    Model::TrackedApp *app = nullptr;
    // Ids passed to the view's callback, in the order of the clicks.
    QList<qint64> extracted;
};

TEST_F(CompetitorsTableViewTest, WaitingBeforeTheFirstAttemptThenTheTableFromTheFirstIntermediateList)
{
    for (const char *term : {"daily planner", "habit log", "todo list"})
        addKeyword(app, QString::fromLatin1(term));
    // Each term's result page holds the rival ahead of our own app, so app 500 shares all three
    // keywords.
    for (const char *term : {"daily planner", "habit log", "todo list"})
        results.insert(QString::fromLatin1(term), {Testing::appRecord(500, QStringLiteral("Rival Planner")),
                                                   Testing::appRecord(41, QStringLiteral("Ours"))});
    // Set before the page is shown, so that the running state lasts long enough to be seen.
    searchDelay = std::chrono::milliseconds(150);
    auto shown = view(app);
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-us"));
    // Nothing has been started at this point, yet the page already waits: a key without any
    // attempt counts as a list still to come.
    EXPECT_EQ(shown->shownContent(), CompetitorsTableView::Content::waiting) << "not attempted yet is not empty";

    shown->show();
    EXPECT_TRUE(running(QStringLiteral("41-us")));
    EXPECT_EQ(shown->shownContent(), CompetitorsTableView::Content::waiting);

    ASSERT_TRUE(waitUntil([&] { return shown->shownContent() == CompetitorsTableView::Content::table; }));
    // The wait above may notice the table only after the last search is done. The updating state
    // is therefore checked just when the computation is in fact still running.
    if (running(QStringLiteral("41-us"))) {
        EXPECT_TRUE(shown->statusLabel()->isVisibleTo(shown.get()));
        EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("Updating competitors"));
        EXPECT_FALSE(shown->regenerateButton()->isEnabled());
    }
    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-us")); }));
    EXPECT_FALSE(shown->statusLabel()->isVisibleTo(shown.get()));
    EXPECT_TRUE(shown->regenerateButton()->isEnabled());
    EXPECT_EQ(shown->explanationLabel()->text(),
              QStringLiteral("Apps ranking alongside you for the 3 keywords you track."));
    CompetitorRow *row = shown->rowFor(500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameCell()->text(), QStringLiteral("Rival Planner"));
    EXPECT_EQ(row->sharedCell()->text(), QString::number(row->competitor().appearances));
    // The row holds the number of analysed terms, which is the divisor of its visibility figure.
    EXPECT_EQ(row->termsUsed(), competitors().competitorTerms(*app));
}

TEST_F(CompetitorsTableViewTest, AnAttemptThatFindsNobodyIsEmpty)
{
    // Publishing an empty list over 4 terms records an attempt. That is what turns the page from
    // waiting to empty.
    competitors().publishCompetitors(QStringLiteral("41-us"), {}, 4);
    auto shown = view(app);
    shown->show();
    EXPECT_EQ(shown->shownContent(), CompetitorsTableView::Content::empty);
}

TEST_F(CompetitorsTableViewTest, VisibilityIsTheShareOfAnalysedTermsRoundedHalfAwayFromZero)
{
    // Visibility is appearances over analysed terms in percent: 3 of 7 is 42.86 and gives 43, 3 of
    // 8 is 37.5 and gives 38. 23 of 40 is exactly 57.5 and must give 58, but dividing first in
    // doubles and then multiplying by 100 lands just under the half and would give 57. Zero terms
    // gives 0 instead of a division by zero.
    struct Case
    {
        int appearances;
        int terms;
        int visibility;
    };
    for (const Case c : {Case{3, 7, 43}, Case{3, 8, 38}, Case{23, 40, 58}, Case{2, 0, 0}}) {
        // Each pass replaces the list under the same key and builds a new page, so no row carries
        // over from the case before.
        competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, c.appearances)}, c.terms);
        auto shown = view(app);
        shown->show();
        CompetitorRow *row = shown->rowFor(500);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(testing::Message() << c.appearances << " of " << c.terms);
        EXPECT_EQ(row->sharedCell()->text(), QString::number(c.appearances));
        EXPECT_EQ(row->visibilityBar()->value(), c.visibility);
    }
}

TEST_F(CompetitorsTableViewTest, TheExplanationCountsTheKeywordsOfTheAppsOwnStorefront)
{
    // The app reads the British storefront while the window's storefront is the American one.
    app->setCountryOverride(QStringLiteral("gb"));
    // Three British keywords against two American ones put the two storefronts on either side of
    // the three keyword threshold, so counting the wrong one changes the whole sentence.
    for (const char *term : {"planner", "habit", "todo"})
        addKeyword(app, QString::fromLatin1(term), QStringLiteral("gb"));
    for (const char *term : {"agenda", "diary"})
        addKeyword(app, QString::fromLatin1(term), QStringLiteral("us"));
    // Guards the premise: if the window were on the British storefront as well, the test could not
    // tell the two sources apart.
    ASSERT_EQ(store->selectedCountry().code, QStringLiteral("us"));
    competitors().publishCompetitors(QStringLiteral("41-gb"), {competitorOf(500, 2)}, 3);
    auto shown = view(app);
    shown->show();
    ASSERT_EQ(shown->appKey(), QStringLiteral("41-gb"));
    EXPECT_EQ(shown->explanationLabel()->text(),
              QStringLiteral("Apps ranking alongside you for the 3 keywords you track."));

    // The same page stays open across the change, so its text has to follow the override without
    // being rebuilt.
    app->setCountryOverride(QStringLiteral("us"));
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 2)}, 3);
    EXPECT_EQ(shown->explanationLabel()->text(),
              QStringLiteral("Based on the terms you rank for and your listing. Track more keywords to sharpen the "
                             "match."))
        << "two keywords there";
}

TEST_F(CompetitorsTableViewTest, RegenerateKeepsTheRowsUnderUpdatingUntilTheNewListArrives)
{
    addKeyword(app, QStringLiteral("daily planner"));
    // Published before the page exists, so showing it finds a list and has no reason to search.
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 1), competitorOf(501, 1)}, 1);
    auto shown = view(app);
    shown->show();
    // Gives an unwanted search time to reach the server before the requests are counted.
    settle(50);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 0) << "a list held is not computed again";
    ASSERT_EQ(shown->list()->rowCount(), 2);
    EXPECT_FALSE(shown->statusLabel()->isVisibleTo(shown.get()));

    searchDelay = std::chrono::milliseconds(300);
    QTest::mouseClick(shown->regenerateButton(), Qt::LeftButton);
    // The first request proves that the regeneration is under way; the delay then holds it there
    // while the old rows are checked.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/search")) > 0; }));
    EXPECT_TRUE(running(QStringLiteral("41-us")));
    EXPECT_EQ(shown->shownContent(), CompetitorsTableView::Content::table) << "the old rows stay while it runs";
    EXPECT_EQ(shown->list()->rowCount(), 2);
    EXPECT_TRUE(shown->statusLabel()->isVisibleTo(shown.get()));
    EXPECT_FALSE(shown->regenerateButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-us")); }));
    EXPECT_FALSE(shown->statusLabel()->isVisibleTo(shown.get()));
    EXPECT_TRUE(shown->regenerateButton()->isEnabled());
}

TEST_F(CompetitorsTableViewTest, ARegenerationOutlivingThePageStillStoresItsListForTheNextPage)
{
    addKeyword(app, QStringLiteral("daily planner"));
    results.insert(QStringLiteral("daily planner"), {Testing::appRecord(777, QStringLiteral("Late Rival"))});
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 1)}, 1);
    // Long enough for the page to be destroyed at the end of the inner block while its search is
    // still unanswered.
    searchDelay = std::chrono::milliseconds(200);
    {
        auto shown = view(app);
        shown->show();
        shown->regenerate();
        ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/search")) > 0; }));
    }
    // From here the computation runs on with no page alive, and its result goes to the store under
    // the key.
    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-us")); }));
    auto later = view(app);
    later->show();
    // App 777 comes from the search result alone, as the list published earlier held just 500.
    // Finding its row shows that the late list replaced the old one.
    EXPECT_NE(later->rowFor(777), nullptr) << "the page that went took nothing with it";
}

TEST_F(CompetitorsTableViewTest, ARowShowsTheCompetitorsFiguresAndItsActionsDimUntilHovered)
{
    // Three appearances over 7 terms come out as the visibility of 43 checked below.
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 3, 2)}, 7);
    auto shown = view(app);
    shown->show();
    CompetitorRow *row = shown->rowFor(500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameCell()->text(), QStringLiteral("Rival 500"));
    EXPECT_EQ(row->sellerCell()->text(), QStringLiteral("Seller 500"));
    EXPECT_EQ(row->ratingCell()->text(), QStringLiteral("4.7"));
    EXPECT_EQ(row->ratingColumn()->toolTip(), QStringLiteral("12,345 ratings"));
    EXPECT_EQ(row->categoryCell()->text(), QStringLiteral("Productivity"));
    // The tooltip with the shared terms sits on the widget around the cell, not on the label that
    // shows the number.
    EXPECT_EQ(row->sharedCell()->parentWidget()->toolTip(), QStringLiteral("term 0, term 1, term 2"));
    EXPECT_EQ(row->visibilityBar()->value(), 43);
    EXPECT_EQ(row->height(), 52);

    EXPECT_FALSE(row->isTracked());
    EXPECT_EQ(row->actionsOpacity(), 0.65);
    EXPECT_TRUE(row->trackButton()->isVisibleTo(row));
    EXPECT_EQ(row->trackButton()->toolTip(), QStringLiteral("Track this app and add its keywords"));
    // The hover events are built and sent by hand, so the test does not depend on where the real
    // pointer is. sendEvent() delivers at once, which lets the opacity be read on the next line.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_EQ(row->actionsOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(row->actionsOpacity(), 0.65);

    QTest::mouseClick(row->keywordsButton(), Qt::LeftButton);
    EXPECT_EQ(extracted, (QList<qint64>{500}));
}

// The row's cells in the order they stand, each a direct child of the row.
QList<QWidget *> cellsInOrder(QWidget *row)
{
    QList<QWidget *> cells;
    for (int index = 0; index < row->layout()->count(); ++index) {
        // Layout items that hold no widget, such as spacers, return null and are skipped, so an
        // index in the result is a column number.
        if (QWidget *cell = row->layout()->itemAt(index)->widget())
            cells.append(cell);
    }
    return cells;
}

TEST(CompetitorColumnsTest, ANarrowRowTakesRoomFromTheAppCategorySharedAndVisibilityColumnsInThatOrder)
{
    using Widths = std::array<int, CompetitorColumns::columnCount>;
    // The seven preferred widths plus the six gaps between them: the row width at which no column
    // gives way.
    const int full = 240 + 84 + 130 + 92 + 150 + 74 + 168 + 6 * CompetitorColumns::spacing;
    // Extra room goes to the app column, and missing room is taken from one column after another,
    // each down to its least. At 150 short, app gives 90 (240 to 150), category 40 (130 to 90) and
    // shared 20 (92 to 72). Ten more come from visibility, which stops at 130. After 170 nothing
    // is left to give, so 400 short yields the same least widths and the columns are then wider
    // than the room asked for. The other three columns keep their width throughout.
    const struct
    {
        int width;
        Widths expected;
    } cases[] = {
        {full, {240, 84, 130, 92, 150, 74, 168}},
        {full + 100, {340, 84, 130, 92, 150, 74, 168}},
        {full - 60, {180, 84, 130, 92, 150, 74, 168}},
        {full - 120, {150, 84, 100, 92, 150, 74, 168}},
        {full - 150, {150, 84, 90, 72, 150, 74, 168}},
        {full - 160, {150, 84, 90, 72, 140, 74, 168}},
        {full - 400, {150, 84, 90, 72, 130, 74, 168}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompetitorColumns::widths(c.width), c.expected) << c.width;
}

TEST_F(CompetitorsTableViewTest, AtEveryPageWidthTheCellsKeepTheirColumnsAndTheTitlesStayOverThem)
{
    // Enough rows for the list's scroll bar, and a name and a seller far too long for their column.
    QList<Research::Competitor> list{competitorOf(500, 3)};
    list.first().app.trackName = QStringLiteral("Habit Tracker Pro: Daily Routine Planner, Streaks and Goals Journal");
    list.first().app.sellerName = QStringLiteral("Quietfield Productivity Software Limited Liability Company");
    // Adds 29 rivals with short names to the long one, thirty rows in all.
    for (qint64 id = 501; id < 530; ++id)
        list.append(competitorOf(id, 2));
    competitors().publishCompetitors(QStringLiteral("41-us"), list, 7);
    auto shown = view(app);
    shown->show();

    struct Case
    {
        int pageWidth;
        bool scrollsSideways;
        bool nameElided;
    };
    // A page exactly tableWidth wide still scrolls sideways, because the rows keep at least that
    // width and the list's vertical scroll bar needs room besides. The widths run from narrow to
    // wide on one page, so the elision has to be worked out anew at each resize.
    for (const Case c : {Case{CompetitorColumns::tableWidth - 40, true, true}, Case{CompetitorColumns::tableWidth, true, true},
                         Case{950, false, true}, Case{1180, false, true}, Case{1800, false, false}}) {
        SCOPED_TRACE(testing::Message() << "page width " << c.pageWidth);
        shown->resize(c.pageWidth, 600);
        settle(30);
        CompetitorRow *row = shown->rowFor(500);
        ASSERT_NE(row, nullptr);
        // What the viewport lacks of the list's width is the room taken by the vertical scroll
        // bar.
        const int bar = shown->list()->width() - shown->list()->viewport()->width();
        ASSERT_GT(bar, 0) << "thirty rows scroll";
        EXPECT_GE(row->width(), CompetitorColumns::tableWidth);
        EXPECT_EQ(shown->horizontalScroller()->horizontalScrollBar()->maximum() > 0, c.scrollsSideways);

        const QList<QWidget *> cells = cellsInOrder(row);
        const QList<QWidget *> titles = cellsInOrder(shown->columnTitles());
        ASSERT_EQ(cells.size(), 7);
        ASSERT_EQ(titles.size(), 7);
        EXPECT_GE(cells.first()->width(), CompetitorColumns::appLeast);
        // From 1180 on the category column has its full width. At 950 and below it is at its
        // least, while the app column is still too narrow for the long name.
        const bool roomForAll = c.pageWidth >= 1180;
        EXPECT_EQ(cells[2]->width(), roomForAll ? CompetitorColumns::category : CompetitorColumns::categoryLeast)
            << "the category column gives up room once the app column is at its least";
        for (int index = 0; index < cells.size(); ++index) {
            if (index + 1 < cells.size()) {
                // QRect::right() is x plus width minus one, so cells exactly one spacing apart
                // pass with a pixel to spare.
                EXPECT_LE(cells[index]->geometry().right() + CompetitorColumns::spacing, cells[index + 1]->x())
                    << "cell " << index << " runs into the next";
            }
            // The titles are laid out apart from the rows, so their positions are compared column
            // by column.
            EXPECT_EQ(titles[index]->x(), cells[index]->x()) << "title " << index;
        }
        EXPECT_LE(cells.last()->geometry().right(), row->width() - CompetitorColumns::padding);

        EXPECT_LE(row->nameCell()->geometry().right(), cells.first()->width());
        EXPECT_EQ(CompetitorRow::isElided(row->nameCell()), c.nameElided);
        // The full name is offered as a tooltip just while it is cut off; at 1800 it fits and the
        // tooltip has to be gone again.
        EXPECT_EQ(row->nameCell()->toolTip(), c.nameElided ? list.first().app.trackName : QString());
        EXPECT_EQ(row->sellerCell()->toolTip(),
                  CompetitorRow::isElided(row->sellerCell()) ? list.first().app.sellerName : QString());
        // The counterpart with a short name, which must fit at each of these widths and so carry
        // no tooltip.
        CompetitorRow *shortName = shown->rowFor(501);
        ASSERT_NE(shortName, nullptr);
        EXPECT_FALSE(CompetitorRow::isElided(shortName->nameCell()));
        EXPECT_TRUE(shortName->nameCell()->toolTip().isEmpty());
    }
    // Back to narrow after the widest case, so elision has to return as well. The loop compares
    // the seller's tooltip with whatever isElided() says; here the seller is required to be cut
    // off.
    shown->resize(950, 600);
    settle(30);
    EXPECT_TRUE(CompetitorRow::isElided(shown->rowFor(500)->sellerCell()));
    EXPECT_EQ(shown->rowFor(500)->sellerCell()->toolTip(), list.first().app.sellerName);
}

TEST_F(CompetitorsTableViewTest, TrackingACompetitorSelectsItAndItsRowsElsewhereShowAlreadyTracked)
{
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 3, 2)}, 7);
    auto shown = view(app);
    shown->show();
    CompetitorRow *row = shown->rowFor(500);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->trackButton(), Qt::LeftButton);
    // Tracking does not finish within the click, so the test waits until the store knows app 500.
    ASSERT_TRUE(waitUntil([&] { return store->trackedApp(500) != nullptr; }));
    EXPECT_EQ(store->selectedApp(), store->trackedApp(500));
    // The page was built for app 41 and keeps its rows although the selection has moved to 500, so
    // the row fetched before the click is the one that changes its mark.
    EXPECT_TRUE(row->isTracked());
    EXPECT_TRUE(row->trackedMark()->isVisibleTo(row));
    EXPECT_EQ(row->trackedMark()->toolTip(), QStringLiteral("Already tracked"));
    EXPECT_FALSE(row->trackButton()->isVisibleTo(row));
    EXPECT_EQ(row->actionsOpacity(), 1.0) << "a tracked competitor is never dimmed";
}

TEST_F(CompetitorsTableViewTest, ANewStorefrontRekeysAndStartsTheLoadForIt)
{
    addKeyword(app, QStringLiteral("daily planner"));
    // Gives the British storefront a term of its own to search for; the list published next exists
    // for the American key alone.
    addKeyword(app, QStringLiteral("agenda"), QStringLiteral("gb"));
    competitors().publishCompetitors(QStringLiteral("41-us"), {competitorOf(500, 1)}, 1);
    auto shown = view(app);
    shown->show();
    ASSERT_EQ(shown->shownContent(), CompetitorsTableView::Content::table);

    // Set ahead of the override, because changing the storefront is itself what starts the load.
    searchDelay = std::chrono::milliseconds(200);
    app->setCountryOverride(QStringLiteral("gb"));
    // Key, content and running state are read without waiting: the page has to follow the override
    // before setCountryOverride() returns.
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-gb"));
    EXPECT_EQ(shown->shownContent(), CompetitorsTableView::Content::waiting);
    EXPECT_TRUE(running(QStringLiteral("41-gb")));
    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-gb")); }));

    // Clearing the override falls back to the window's storefront. The rows come from the list
    // still stored under "41-us", which the British load left alone.
    app->setCountryOverride(std::nullopt);
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-us"));
    EXPECT_NE(shown->rowFor(500), nullptr) << "the list of the old storefront waits under its key";
}

} // namespace
