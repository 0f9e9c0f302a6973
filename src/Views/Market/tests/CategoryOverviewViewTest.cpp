/*
 * Tests the table that compares all categories, and the root widget that switches between that
 * table and a single category's page. Column widths, sort order, status line, audience scale and
 * help texts are static functions, checked with made-up summaries and no widget. The live tests
 * store summaries, show the page and let its sweep fetch what is absent from a deliberately slow
 * cache service, so that the states in between can be seen. The last ones follow clicks and keys
 * through sorting, opening a row, reloading and going back.
 */
#include "MarketViewFixture.h"

#include "Services/RequestLog.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Market/CategoriesRoot.h"
#include "Views/Market/CategoryExplorerView.h"
#include "Views/Market/CategoryOverviewRow.h"
#include "Views/Market/CategoryOverviewView.h"
#include "Views/Market/OverviewHeader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Services::CategorySummary;
using SortKey = CategoryOverviewView::SortKey;

namespace {

// Reduces genres to their names, so that a failed order comparison prints something readable.
QStringList namesOf(const QList<Model::AppGenre> &genres)
{
    QStringList names;
    for (const Model::AppGenre &genre : genres)
        names.append(genre.name);
    return names;
}

// Returns a default-constructed genre when the name is unknown, so a typing error surfaces in a
// later check and not here.
Model::AppGenre genreNamed(const QString &name)
{
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.name == name)
            return genre;
    }
    return {};
}

// A summary with just the fields the ordering and scale rules read. The default of 100 apps makes
// it complete, and 99 is already enough to make it partial. The audience is left unset, so the
// scale has to derive one from the demand.
CategorySummary figures(int demand, std::optional<double> revenue, int apps = 100)
{
    CategorySummary summary;
    summary.demand = demand;
    summary.estMonthlyRevenue = revenue;
    summary.appCount = apps;
    return summary;
}

// Summaries looked up by genre name, for the ordering rules.
CategoryOverviewView::SummaryOf summariesByName(QHash<QString, CategorySummary> byName)
{
    // The map is captured by value, so the returned function can outlive the argument. Callers
    // pass ids, which are turned back into names through the genre list. A name in the map that
    // matches no genre is therefore never found, and its summary silently plays no part.
    return [byName](int id) -> std::optional<CategorySummary> {
        for (const Model::AppGenre &genre : Model::AppGenre::all()) {
            if (genre.id == id && byName.contains(genre.name))
                return byName.value(genre.name);
        }
        return std::nullopt;
    };
}

} // namespace

TEST(OverviewLayoutTest, WidthsFollowTheAvailableWidth)
{
    struct Case
    {
        double width;
        OverviewLayout expected;
    };
    // The expected widths match a scale of width / 1180, held between 1 and 1.22. At 1300 the
    // scale is about 1.10, which turns 86 into 95 and 104 into 115. At 1600 it is capped, which
    // turns 86 into 105. The last column stays at 120 throughout, and the category column takes up
    // the slack.
    const Case cases[] = {
        {930, {158, 86, 96, 90, 104, 120}},
        {1180, {276, 86, 96, 90, 104, 120}},
        {1300, {310, 95, 106, 99, 115, 120}},
        {1600, {439, 105, 117, 110, 127, 120}},
        // Narrower than the least width: the columns keep their base sizes, the category its floor.
        {600, {158, 86, 96, 90, 104, 120}},
    };
    for (const Case &c : cases) {
        const OverviewLayout layout = OverviewLayout::forWidth(c.width);
        EXPECT_EQ(layout, c.expected) << c.width << ": name " << layout.name << " ring " << layout.ring
                                      << " compared " << layout.compared << " money " << layout.money << " subs "
                                      << layout.subs;
    }
    // From 1439.6 on the fixed columns stop growing; 55 % of any more width goes to the category.
    const OverviewLayout atCap = OverviewLayout::forWidth(1439.6);
    // 200 more than the cap width, of which 55 % is 110. That is exactly the growth expected of
    // the category column, while the others stay as they were.
    const OverviewLayout wider = OverviewLayout::forWidth(1639.6);
    EXPECT_EQ(atCap.ring, wider.ring);
    EXPECT_EQ(atCap.subs, wider.subs);
    EXPECT_EQ(wider.name - atCap.name, 110);
}

TEST(CategoryOverviewOrderTest, SortRulesForEveryKeyAndDirection)
{
    // The sort functions work on this list of 24 genres, which leaves out "Overall", as it is no
    // category to compare.
    const QList<Model::AppGenre> genres = CategoryOverviewView::categories();
    ASSERT_EQ(genres.size(), 24);
    EXPECT_FALSE(namesOf(genres).contains(QStringLiteral("Overall")));

    QStringList alphabetical = namesOf(genres);
    std::sort(alphabetical.begin(), alphabetical.end());
    QStringList reversed = alphabetical;
    std::reverse(reversed.begin(), reversed.end());
    const auto none = summariesByName({});
    // Without any summary every figure column lists A to Z either way; the name column descending Z to A.
    for (const SortKey key : {SortKey::demand, SortKey::difficulty, SortKey::downloads, SortKey::mrr,
                              SortKey::subscription}) {
        // With no summaries at all, every pair of genres ties on the figure. Ties are settled by
        // name from A to Z, and that rule is not turned round with the direction, so both
        // directions give the same list.
        for (const bool ascending : {false, true})
            EXPECT_EQ(namesOf(CategoryOverviewView::ordered(genres, key, ascending, none)), alphabetical);
    }
    // The name column is the one place where the direction does apply to names, since there the
    // name is the key and not the tie-break.
    EXPECT_EQ(namesOf(CategoryOverviewView::ordered(genres, SortKey::name, false, none)), reversed);
    EXPECT_EQ(namesOf(CategoryOverviewView::ordered(genres, SortKey::name, true, none)), alphabetical);

    // Revenue first (largest first), then summaries without revenue by name, then no summary by name.
    const auto some = summariesByName({{"Music", figures(50, 900)},
                                       {"Games", figures(90, 5000)},
                                       {"Weather", figures(20, std::nullopt)},
                                       {"Books", figures(30, std::nullopt)},
                                       {"Finance", figures(60, 900)}});
    // Traced: Games leads with 5000, then Finance and Music tie at 900 and go by name, then Books
    // and Weather, which have summaries but no revenue. Everything else has no summary and follows
    // alphabetically. Books is already placed, so Business is the first of that group.
    const QStringList descending = namesOf(CategoryOverviewView::ordered(genres, SortKey::mrr, false, some));
    EXPECT_EQ(descending.mid(0, 5), (QStringList{"Games", "Finance", "Music", "Books", "Weather"}));
    EXPECT_EQ(descending.at(5), QStringLiteral("Business"));
    // Ascending: the missing revenue counts as −1 and comes first; no summary still comes last.
    const QStringList ascending = namesOf(CategoryOverviewView::ordered(genres, SortKey::mrr, true, some));
    EXPECT_EQ(ascending.mid(0, 5), (QStringList{"Books", "Weather", "Finance", "Music", "Games"}));
    EXPECT_EQ(ascending.at(5), QStringLiteral("Business"));
    // Demand, largest first.
    EXPECT_EQ(namesOf(CategoryOverviewView::ordered(genres, SortKey::demand, false, some)).mid(0, 5),
              (QStringList{"Games", "Finance", "Music", "Books", "Weather"}));
}

TEST(CategoryOverviewOrderTest, ANewColumnStartsDescendingAndTheSortedOneTurns)
{
    auto state = std::pair{SortKey::mrr, false};
    // Any newly chosen column starts descending, even the name column, which therefore shows Z to
    // A first. Only a second click on the same column turns it, and moving on to another column
    // forgets the earlier direction.
    state = CategoryOverviewView::afterClick(state.first, state.second, SortKey::name);
    EXPECT_EQ(state, std::pair(SortKey::name, false));
    state = CategoryOverviewView::afterClick(state.first, state.second, SortKey::name);
    EXPECT_EQ(state, std::pair(SortKey::name, true));
    state = CategoryOverviewView::afterClick(state.first, state.second, SortKey::demand);
    EXPECT_EQ(state, std::pair(SortKey::demand, false));
}

TEST(CategoryOverviewOrderTest, StatusAndLargestAudience)
{
    struct Case
    {
        bool refreshing;
        int refreshed;
        int complete;
        bool sweeping;
        std::optional<QString> text;
    };
    // A reload takes precedence over a sweep running at the same time, and it counts reloaded
    // categories instead of complete ones: 3, not 10. Without a reload the line needs both a
    // running sweep and a missing category, so 23 without a sweep and 24 during one both give
    // nothing.
    const Case cases[] = {
        {true, 3, 10, true, QStringLiteral("Reloading 3 of 24")},
        {false, 0, 7, true, QStringLiteral("Loading 7 of 24")},
        {false, 0, 23, true, QStringLiteral("Loading 23 of 24")},
        {false, 0, 23, false, std::nullopt},
        {false, 0, 24, true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CategoryOverviewView::statusText(c.refreshing, c.refreshed, c.complete, 24, c.sweeping), c.text);

    const QList<Model::AppGenre> genres = CategoryOverviewView::categories();
    // With no summary to measure there is no scale, and the maximum is 0. Code that divides by it
    // has to allow for that.
    EXPECT_EQ(CategoryOverviewView::maxAudience(genres, summariesByName({})), 0);
    CategorySummary counted = figures(10, 1);
    counted.audience = 5000;
    // An incomplete summary never sets the scale, however large.
    CategorySummary partial = figures(100, 1, 99);
    // The audience derived from a demand of 50: 10 to the power 4.25, less 1, which is about
    // 17782. It exceeds the 5000 counted for Games, so Music sets the scale. Books' demand of 100
    // would give far more, but with 99 apps it is left out.
    const double fromDemand = std::pow(10.0, 0.5 * 8.5) - 1;
    EXPECT_DOUBLE_EQ(CategoryOverviewView::maxAudience(
                         genres, summariesByName({{"Games", counted}, {"Music", figures(50, 1)}, {"Books", partial}})),
                     fromDemand);
    EXPECT_EQ(CategoryOverviewView::maxAudience(genres, summariesByName({{"Books", partial}})), 0);
}

TEST(CategoryOverviewRowTest, ShareTextsAndMarker)
{
    // Shares from 10 % up are rounded to whole percents, smaller ones keep one decimal, and very
    // small ones collapse into "<0.1%". The format is picked before rounding: 0.0996 is below 10
    // %, so it reads "10.0%" and not "10%".
    const std::pair<double, const char *> shares[] = {{1, "100%"},      {0.996, "100%"}, {0.994, "99%"},
                                                      {0.37, "37%"},    {0.0996, "10.0%"}, {0.05, "5.0%"},
                                                      {0.0005, "<0.1%"}};
    for (const auto &[share, text] : shares)
        EXPECT_EQ(CategoryOverviewRow::shareText(share), QString::fromLatin1(text)) << share;

    // The marker sits at 55 times the square root of the share, after the share is held between 0
    // and 1. A share of 0.25 gives 55 × 0.5 = 27.5, while 4 and −1 land on the two ends instead of
    // leaving the track.
    EXPECT_DOUBLE_EQ(AudienceScale::markerLeft(1), 55);
    EXPECT_DOUBLE_EQ(AudienceScale::markerLeft(4), 55);
    EXPECT_DOUBLE_EQ(AudienceScale::markerLeft(0.25), 27.5);
    EXPECT_DOUBLE_EQ(AudienceScale::markerLeft(0), 0);
    EXPECT_DOUBLE_EQ(AudienceScale::markerLeft(-1), 0);
    // Ticks follow the same square root but over a length of 57: 0.01 gives 57 × 0.1 = 5.7. The
    // expected values are rounded to two decimals, hence the tolerance.
    EXPECT_NEAR(AudienceScale::tickLeft(0.01), 5.7, 0.005);
    EXPECT_NEAR(AudienceScale::tickLeft(0.1), 18.02, 0.005);
    EXPECT_NEAR(AudienceScale::tickLeft(0.5), 40.31, 0.005);
    EXPECT_NEAR(AudienceScale::tickLeft(1), 57, 0.005);
}

TEST(CategoryOverviewRowTest, HelpTexts)
{
    CategorySummary largest = figures(80, 1000);
    largest.audience = 2500000;
    // A share of 1 selects the wording for the largest category, which drops the percentage and
    // the explanation of the axis. Any smaller share, such as 0.37 below, gets the long text.
    EXPECT_EQ(CategoryOverviewRow::comparedHelp(largest, 1),
              QStringLiteral("The largest category loaded: 2.5M combined ratings across its sampled top apps."));
    CategorySummary small = figures(40, 1000);
    small.audience = 92500;
    EXPECT_EQ(CategoryOverviewRow::comparedHelp(small, 0.37),
              QStringLiteral("92.5K combined ratings across this category's sampled top apps, which is 37% of the "
                             "largest category loaded. The marker sits on a square-root axis with ticks at 1%, 10%, "
                             "50% and 100%, which keeps the leaders apart without losing the small categories; the "
                             "percentage is the real share."));
    // Without a positive audience the demand stands in for it.
    small.audience = 0;
    // A demand of 40 stands for 10 to the power 3.4, less 1, or about 2511 ratings. This is the
    // same conversion the audience scale uses, so counted and derived figures can be compared with
    // each other.
    EXPECT_DOUBLE_EQ(CategoryOverviewRow::audienceFigure(small), std::pow(10.0, 0.4 * 8.5) - 1);

    struct Case
    {
        std::optional<int> priced;
        int sampled;
        const char *text;
    };
    // An unknown priced count gives the general sentence, and fewer priced than sampled gives the
    // partial one. From equality upwards the text says "all" and names the sampled number, so 25
    // priced of 20 sampled never reads "25 of 20".
    const Case cases[] = {
        {std::nullopt, 20, "Estimated new revenue for this category's sampled top apps."},
        {12, 20,
         "Covers the 12 of 20 sampled apps whose real price is known. The rest are being read now and will be "
         "included as they arrive; none of them are guessed."},
        {20, 20, "Covers all 20 sampled apps."},
        {25, 20, "Covers all 20 sampled apps."},
    };
    for (const Case &c : cases) {
        CategorySummary summary = figures(50, std::nullopt);
        summary.pricedApps = c.priced;
        summary.appsSampled = c.sampled;
        EXPECT_EQ(CategoryOverviewRow::revenueHelp(summary), QString::fromUtf8(c.text));
    }
    // Without a summary there is nothing to explain, so the help is empty instead of falling back
    // to the general sentence.
    EXPECT_EQ(CategoryOverviewRow::revenueHelp(std::nullopt), QString());
}

TEST(CategoryOverviewHeaderTest, HelpTextsOfTheColumns)
{
    EXPECT_EQ(CategoryOverviewView::helpText(SortKey::name), QStringLiteral("Sort alphabetically."));
    EXPECT_EQ(CategoryOverviewView::helpText(SortKey::subscription),
              QStringLiteral("Share of the category's top apps that sell subscriptions."));
    // Only the fragments that carry meaning are pinned for these two longer texts, so the rest of
    // the wording can change without touching the test.
    EXPECT_TRUE(CategoryOverviewView::comparedColumnHelp().contains(
        QStringLiteral("square-root axis with ticks at 1%, 10%, 50% and 100%")));
    EXPECT_TRUE(CategoryOverviewView::topAppsColumnHelp().startsWith(
        QStringLiteral("The apps this category's figures are built from")));
}

// Runs the table against the fixture's market store and fake cache service. The timing of the
// replies matters here: several tests look at states that exist only while a sweep or a reload is
// running.
class CategoryOverviewViewTest : public Testing::MarketViewFixture
{
protected:
    // Every category but Weather complete, Weather read from a slow, empty cache service.
    void keepAllButWeather()
    {
        int revenue = 1000;
        for (const Model::AppGenre &genre : CategoryOverviewView::categories()) {
            if (genre.name == QStringLiteral("Weather"))
                continue;
            // The revenue is raised before each use, so the 23 stored categories get 2000 to 24000
            // in list order, all different. The last one stored earns the most and must head the
            // table under its initial sort.
            keepSummary(genre.id, summary(30 + genre.id % 50, revenue += 1000));
        }
        Support::FakeReply slow = Support::FakeReply::json("{}", 404);
        // The delay keeps the sweep going long enough for "Loading 23 of 24" to be seen. The 404
        // then leaves Weather without a cached summary.
        slow.delay = std::chrono::milliseconds(400);
        cacheServer.route("GET", QStringLiteral("/api/cache/categories"), slow);
    }

    // Shows the page right away, which is what starts its sweep. Anything that should be stored or
    // slowed down has to be set up before this call.
    std::unique_ptr<CategoryOverviewView> makeView(std::function<void(const Model::AppGenre &)> onOpen = {})
    {
        auto view = std::make_unique<CategoryOverviewView>(workspace(), std::move(onOpen));
        view->resize(1180, 900);
        view->show();
        return view;
    }
};

TEST_F(CategoryOverviewViewTest, SweepsEveryCategoryWhileShownAndCountsTheCompleteOnes)
{
    keepAllButWeather();
    QStringList lines;
    // Collects the request log lines so that the priority of the page's reads can be checked once
    // the sweep is over.
    Services::RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->statusLabel()->isVisibleTo(view.get()); }));
    ASSERT_TRUE(waitUntil([&] { return view->statusLabel()->text() == QStringLiteral("Loading 23 of 24"); }));
    EXPECT_TRUE(market->isSweepingCategories());
    // The sweep ends with one category short: the label goes although the count stays below 24.
    ASSERT_TRUE(waitUntil([&] { return !market->isSweepingCategories(); }));
    // The label is updated in response to the end of the sweep, so the event loop gets a moment to
    // deliver that.
    settle(50);
    Services::RequestLog::setSink({});
    EXPECT_FALSE(view->statusLabel()->isVisibleTo(view.get()));
    // The page is on display: its reads (Weather's chart) go at user priority, ahead of background work.
    const QStringList weather = lines.filter(QStringLiteral("/genre=6001/"));
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // priority.
    ASSERT_FALSE(weather.isEmpty());
    for (const QString &line : weather)
        EXPECT_TRUE(line.contains(QStringLiteral(" chart user MarketStore.loadCategorySummary "))) << line.toStdString();

    // Initial sort: revenue, largest first; Weather, without a summary, last.
    const QList<Model::AppGenre> order = view->displayedOrder();
    ASSERT_EQ(order.size(), 24);
    // Developer Tools was the last category to get a summary, and so holds the highest revenue,
    // 24000.
    EXPECT_EQ(order.first().name, QStringLiteral("Developer Tools"));
    EXPECT_EQ(order.last().name, QStringLiteral("Weather"));
    EXPECT_GT(view->currentMaxAudience(), 0);
    // One sweep ran, under the storefront's key.
    EXPECT_EQ(cacheServer.requestCount("GET", QStringLiteral("/api/cache/categories")), 1);
}

TEST_F(CategoryOverviewViewTest, CellsShowFiguresSpinnersOrDashes)
{
    const Model::AppGenre games = genreNamed(QStringLiteral("Games"));
    const Model::AppGenre books = genreNamed(QStringLiteral("Books"));
    CategorySummary full = summary(80, 250000);
    full.topIcons = {QStringLiteral("http://127.0.0.1:1/a.png")};
    keepSummary(games.id, full);
    // Books: a chart cut short, no money figures, no sampled apps, no icons.
    CategorySummary partial = summary(40, std::nullopt, 60);
    partial.estDailyDownloads.reset();
    partial.appsSampled = 0;
    partial.pricedApps.reset();
    keepSummary(books.id, partial);
    Support::FakeReply slow = Support::FakeReply::json("{}", 404);
    // Long enough for the spinner to be seen during the sweep, yet short enough not to hold up the
    // checks that follow it.
    slow.delay = std::chrono::milliseconds(60);
    cacheServer.route("GET", QStringLiteral("/api/cache/categories"), slow);

    auto view = makeView();
    // Makes the page tall enough for all 24 rows. The list builds rows lazily, and rowFor can only
    // hand out a row that exists.
    view->resize(1180, 24 * 44 + 200);
    // While the sweep runs, a category without a summary shows spinners.
    ASSERT_TRUE(waitUntil([&] { return view->rowFor(genreNamed(QStringLiteral("Music")).id) != nullptr; }));
    CategoryOverviewRow *music = view->rowFor(genreNamed(QStringLiteral("Music")).id);
    ASSERT_TRUE(waitUntil([&] { return market->isSweepingCategories(); }));
    // Repaints the row from the store's present state, so the check does not depend on whether the
    // sweep's start has already reached it.
    music->refresh();
    EXPECT_EQ(music->cellState(QStringLiteral("demand")), CategoryOverviewRow::Cell::spinner);
    ASSERT_TRUE(waitUntil([&] { return !market->isSweepingCategories(); }));
    settle(50);

    CategoryOverviewRow *gamesRow = view->rowFor(games.id);
    ASSERT_NE(gamesRow, nullptr);
    EXPECT_EQ(gamesRow->cellState(QStringLiteral("demand")), CategoryOverviewRow::Cell::figure);
    // Games is the only category with a complete summary, so it sets the maximum itself and its
    // share is 1.
    EXPECT_EQ(gamesRow->cellText(QStringLiteral("compared")), QStringLiteral("100%"));
    EXPECT_EQ(gamesRow->cellText(QStringLiteral("downloads")), QStringLiteral("~12.0K"));
    EXPECT_EQ(gamesRow->cellText(QStringLiteral("revenue")), QStringLiteral("~$250.0K"));
    EXPECT_EQ(gamesRow->cellText(QStringLiteral("subscription")), QStringLiteral("25%"));
    EXPECT_EQ(gamesRow->cellState(QStringLiteral("topApps")), CategoryOverviewRow::Cell::figure);
    EXPECT_EQ(gamesRow->cellHelp(QStringLiteral("revenue")), QStringLiteral("Covers all 20 sampled apps."));
    EXPECT_TRUE(gamesRow->cellHelp(QStringLiteral("compared")).startsWith(QStringLiteral("The largest category loaded: ")));

    CategoryOverviewRow *booksRow = view->rowFor(books.id);
    ASSERT_NE(booksRow, nullptr);
    EXPECT_EQ(booksRow->cellState(QStringLiteral("demand")), CategoryOverviewRow::Cell::figure);
    // These cells show a dash and not a spinner because the sweep is over: a spinner would promise
    // a figure that is no longer on its way.
    for (const char *cell : {"compared", "downloads", "revenue", "subscription", "topApps"})
        EXPECT_EQ(booksRow->cellState(QString::fromLatin1(cell)), CategoryOverviewRow::Cell::dash) << cell;
    EXPECT_EQ(booksRow->cellHelp(QStringLiteral("revenue")),
              QStringLiteral("Estimated new revenue for this category's sampled top apps."));
    // No summary and no load: dashes everywhere.
    EXPECT_EQ(view->rowFor(genreNamed(QStringLiteral("Music")).id)->cellState(QStringLiteral("demand")),
              CategoryOverviewRow::Cell::dash);
}

TEST_F(CategoryOverviewViewTest, HeaderClicksSortAndARowOpensItsCategory)
{
    std::optional<Model::AppGenre> opened;
    // Stores a copy of the opened genre, so the value can still be checked after the click that
    // delivered it.
    auto view = makeView([&](const Model::AppGenre &genre) { opened = genre; });
    EXPECT_EQ(view->sortKey(), SortKey::mrr);
    EXPECT_FALSE(view->ascending());
    OverviewSortButton *name = static_cast<OverviewSortButton *>(view->sortButton(SortKey::name));
    QTest::mouseClick(name, Qt::LeftButton);
    // No summaries are stored here, but the name column does not need any. Its first click sorts
    // descending, which puts Weather on top.
    EXPECT_EQ(view->displayedOrder().first().name, QStringLiteral("Weather"));
    // The button is looked up again after each click instead of keeping the old pointer, so the
    // test does not rely on the header reusing its buttons.
    name = static_cast<OverviewSortButton *>(view->sortButton(SortKey::name));
    EXPECT_EQ(name->state(), OverviewSortButton::State::descending);
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_EQ(view->displayedOrder().first().name, QStringLiteral("Books"));
    EXPECT_EQ(static_cast<OverviewSortButton *>(view->sortButton(SortKey::name))->state(),
              OverviewSortButton::State::ascending);
    EXPECT_EQ(static_cast<OverviewSortButton *>(view->sortButton(SortKey::mrr))->state(), OverviewSortButton::State::none);

    CategoryOverviewRow *books = view->rowFor(genreNamed(QStringLiteral("Books")).id);
    ASSERT_NE(books, nullptr);
    // Clicks near the row's left end. Without a position the click would land in the row's centre.
    QTest::mouseClick(books, Qt::LeftButton, {}, QPoint(60, 20));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->name, QStringLiteral("Books"));
    // Return on a focused row opens it too.
    opened.reset();
    CategoryOverviewRow *business = view->rowFor(genreNamed(QStringLiteral("Business")).id);
    business->setFocus();
    // The row handles the key itself here, through its own focus. The list's handling of the same
    // key is tested separately below.
    QTest::keyClick(business, Qt::Key_Return);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->name, QStringLiteral("Business"));
    // And from the list's current row, moved with the arrow keys.
    opened.reset();
    auto *list = view->findChild<LazyRowList *>();
    ASSERT_NE(list, nullptr);
    list->setCurrentId(genreNamed(QStringLiteral("Books")).id);
    // The names are in ascending order by now, so moving down from Books reaches Business at index
    // 1. The expectation reads that index from the displayed order instead of repeating the name.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->name, view->displayedOrder().value(1).name);
}

TEST_F(CategoryOverviewViewTest, ReloadCountsEveryCategoryAndWritesNothingOnceThePageHasGone)
{
    auto view = makeView();
    QTest::mouseClick(view->reloadButton(), Qt::LeftButton);
    // The reload marks itself as running within the click, before any reply can arrive. The
    // disabled button keeps a second reload from starting on top of the first.
    EXPECT_TRUE(view->isRefreshing());
    EXPECT_FALSE(view->reloadButton()->isEnabled());
    EXPECT_TRUE(view->statusLabel()->text().startsWith(QStringLiteral("Reloading ")));
    // Waits for a count in the middle of the run, so the label is compared while it is still
    // changing and must keep step with the counter.
    ASSERT_TRUE(waitUntil([&] { return view->refreshed() >= 3; }));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Reloading %1 of 24").arg(view->refreshed()));
    ASSERT_TRUE(waitUntil([&] { return !view->isRefreshing(); }));
    // The counter reaches 24 because it counts finished loads. This test stores no summaries and
    // sets up no replies of its own, so a load that finds nothing must count as well, or the
    // reload would never end.
    EXPECT_EQ(view->refreshed(), 24);
    EXPECT_TRUE(view->reloadButton()->isEnabled());

    // A second reload outlives its page: the loads go on, the counters of the gone page are left alone.
    QTest::mouseClick(view->reloadButton(), Qt::LeftButton);
    view.reset();
    const auto requestsBefore = cacheServer.requestCount("GET", QStringLiteral("/api/cache/categories"));
    // Both conditions are needed. The 24 further requests show that the loads go on without the
    // page, and the empty key list shows that the last of them has finished, so any late write
    // into the gone page would have happened by now.
    ASSERT_TRUE(waitUntil([&] {
        return cacheServer.requestCount("GET", QStringLiteral("/api/cache/categories")) >= requestsBefore + 24
               && market->loadingCategorySummaryKeys().isEmpty();
    }));
    settle(100);
    // A page shown anew does not show the reload left running by the earlier one.
    auto again = makeView();
    // Reload state and sort choice belong to the page and not to the store, so a new page starts
    // with no reload running and sorted by revenue.
    EXPECT_FALSE(again->isRefreshing());
    EXPECT_EQ(again->sortKey(), SortKey::mrr);
}

TEST_F(CategoryOverviewViewTest, TheRootSwitchesBetweenTheTableAndAFreshExplorer)
{
    keepTerms(QStringLiteral("Books"), termsOf(2));
    keepMarket(QStringLiteral("Books"), Research::MarketSummary::of(QStringLiteral("Books"), {}, std::nullopt));
    CategoriesRoot root(workspace());
    root.resize(1180, 800);
    root.show();
    // 930 is also the smallest width at which the column layout fits without falling back on its
    // floor, so the root does not let the table become narrower.
    EXPECT_GE(root.minimumWidth(), 930);
    EXPECT_GE(root.minimumHeight(), 480);
    auto *table = qobject_cast<CategoryOverviewView *>(root.page());
    ASSERT_NE(table, nullptr);
    // Sorts by name twice: the first call gives descending, the second ascending. This brings
    // Books to the top, where its row is certain to be built, and leaves a sort that differs from
    // the default for the check at the end.
    table->sortBy(SortKey::name);
    table->sortBy(SortKey::name);
    CategoryOverviewRow *books = table->rowFor(genreNamed(QStringLiteral("Books")).id);
    ASSERT_NE(books, nullptr);
    QTest::mouseClick(books, Qt::LeftButton, {}, QPoint(60, 20));
    // The root remembers the opened category in this optional and shows the page that fits it.
    // From here on the old table pointer must not be used, since the page has been replaced.
    ASSERT_TRUE(root.drilled().has_value());
    auto *explorer = qobject_cast<CategoryExplorerView *>(root.page());
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(explorer->genre().name, QStringLiteral("Books"));
    // The button exists because the root hands the explorer a way back.
    ASSERT_NE(explorer->backButton(), nullptr);
    // The click comes from a button inside the explorer that is being left, so the explorer cannot
    // be deleted until that click has been handled.
    QTest::mouseClick(explorer->backButton(), Qt::LeftButton);
    EXPECT_FALSE(root.drilled().has_value());
    // Going back builds a new table instead of bringing back the old one. That is why the sort is
    // revenue descending again, although the earlier table was sorted by name.
    auto *fresh = qobject_cast<CategoryOverviewView *>(root.page());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->sortKey(), SortKey::mrr);
    EXPECT_FALSE(fresh->ascending());
    // The explorer that was left goes once the event loop runs; nothing it started writes into it.
    settle(100);
}
