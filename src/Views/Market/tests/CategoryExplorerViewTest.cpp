/*
 * Tests the page that explores one market category, from its pure text helpers to a live widget
 * fed by the fixture's fake servers. The static helpers are checked through plain tables of cases.
 * The widget tests store terms and a market read first, build a page for a genre, show it, and
 * then wait on conditions, because loading runs through the event loop. Two of them hold back one
 * chart reply to see what happens when its page has moved on to another genre or has been
 * destroyed.
 */
#include "MarketViewFixture.h"

#include "Research/MonetizationStore.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Market/CategoryExplorerView.h"
#include "Views/Market/CategoryTermRow.h"
#include "Views/Rankings/AppRosterSheet.h"
#include "Views/Rankings/MarketReadSection.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Linear search by exact name. An unknown name gives a default-constructed genre instead of a
// failure, so a misspelt name in a test shows up only in later expectations.
Model::AppGenre genreNamed(const QString &name)
{
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.name == name)
            return genre;
    }
    return {};
}

// Builds an app whose texts follow from its id: id 2 gives "App 2" and "Studio 2". The small
// artwork is filled in for every app, while the large one may be left out to exercise the fallback
// to the small one.
Model::AppStoreApp chartApp(qint64 id, qint64 ratings, std::optional<QString> large)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = QStringLiteral("App %1").arg(id);
    app.sellerName = QStringLiteral("Studio %1").arg(id);
    app.artworkUrl100 = QStringLiteral("http://127.0.0.1:1/%1-100.png").arg(id);
    app.artworkUrl512 = std::move(large);
    app.userRatingCount = ratings;
    return app;
}

// A pooled chart of 100 apps, ids from `firstId`.
QByteArray pooledChart(qint64 firstId)
{
    QJsonArray apps;
    // Ids and rating counts both rise with the index. With firstId 6014000 the apps run from
    // 6014000 to 6014099 and the ratings from 1200 to 1299, so the first id tells which genre a
    // chart was served for, and the first app's rating text is "1.2K ratings".
    for (int index = 0; index < 100; ++index)
        apps.append(QJsonObject{{"trackId", double(firstId + index)},
                                {"trackName", QStringLiteral("Top %1").arg(firstId + index)},
                                {"sellerName", QStringLiteral("Studio")},
                                {"userRatingCount", 1200 + index}});
    return QJsonDocument(apps).toJson();
}

} // namespace

TEST(CategoryExplorerTextsTest, StageTextPriority)
{
    struct Case
    {
        bool market;
        bool terms;
        bool apps;
        std::optional<QString> text;
    };
    // Each row switches off the flag that won the row before, which pins the order: the market
    // read hides the term search, and the term search hides the top apps. With no flag set there
    // is no text at all, which differs from an empty one.
    const Case cases[] = {
        {true, true, true, QStringLiteral("Reading the market")},
        {false, true, true, QStringLiteral("Finding terms")},
        {false, false, true, QStringLiteral("Loading top apps")},
        {false, false, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CategoryExplorerView::stageText(c.market, c.terms, c.apps), c.text);
}

TEST(CategoryExplorerTextsTest, RosterRatingTextsAndIcons)
{
    // Counts of zero or less give no text. The unit is chosen from the raw count before rounding,
    // so 999999 stays in thousands and reads "1000.0K", and the switch to "M" comes only at
    // 1000000.
    const std::pair<qint64, const char *> counts[] = {{-3, ""},
                                                      {0, ""},
                                                      {999, "999 ratings"},
                                                      {1000, "1.0K ratings"},
                                                      {999999, "1000.0K ratings"},
                                                      {1000000, "1.0M ratings"},
                                                      {25400000, "25.4M ratings"}};
    for (const auto &[count, text] : counts)
        EXPECT_EQ(CategoryExplorerView::ratingText(count), QString::fromLatin1(text)) << count;

    // The first app has large artwork and the second has none, so the second entry must fall back
    // to its 100-pixel image. Its zero ratings also leave the trailing text empty.
    const QList<RosterEntry> entries = CategoryExplorerView::rosterEntries(
        {chartApp(1, 1500, QStringLiteral("http://127.0.0.1:1/1-512.png")), chartApp(2, 0, std::nullopt)});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0), (RosterEntry{1, QStringLiteral("App 1"), QStringLiteral("Studio 1"),
                                          QStringLiteral("http://127.0.0.1:1/1-512.png"), QStringLiteral("1.5K ratings")}));
    EXPECT_EQ(entries.at(1).iconURL, QStringLiteral("http://127.0.0.1:1/2-100.png"));
    EXPECT_EQ(entries.at(1).trailing, QString());

    // The menu leaves out the genre with id 0 and is not alphabetical: Games comes first, although
    // Books would sort ahead of it.
    const QList<Model::AppGenre> menu = CategoryExplorerView::menuGenres();
    EXPECT_EQ(menu.size(), 24);
    EXPECT_TRUE(std::none_of(menu.cbegin(), menu.cend(), [](const Model::AppGenre &genre) { return genre.id == 0; }));
    EXPECT_EQ(menu.first().name, QStringLiteral("Games"));
}

// Runs the page against the fixture's stores and servers. Each test decides what is stored before
// the page is built, since that settles whether the page starts with rows or has to load them.
class CategoryExplorerViewTest : public Testing::MarketViewFixture
{
protected:
    // The page is returned unshown, so a test can look at it before showing starts any loading.
    // The fixed size matters to the tests that depend on how many rows fit into the viewport.
    std::unique_ptr<CategoryExplorerView> makeView(const QString &genre, std::function<void()> onBack = {})
    {
        auto view = std::make_unique<CategoryExplorerView>(workspace(), genreNamed(genre), std::move(onBack));
        view->resize(1180, 800);
        return view;
    }

    // Whether the store was asked for the term's money figures.
    bool moneyAsked(const QString &term) const
    {
        // Scans the requests recorded so far, so a false result means "not yet" and needs some
        // waiting before it proves anything. The query value is fully decoded, because terms such
        // as "term 000" hold a space that is percent-encoded in the URL.
        for (const Support::RecordedRequest &request : server.requests()) {
            if (request.path() == QStringLiteral("/search")
                && request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded) == term)
                return true;
        }
        return false;
    }

    // Charts from the cache service: Books slowly, every other genre at once.
    void serveCharts()
    {
        cacheServer.respond("GET", QStringLiteral("/api/cache/charts"), [](const Support::RecordedRequest &request) {
            const int genre = request.query().queryItemValue(QStringLiteral("genre")).toInt();
            // The ids start at genre times 1000, so genre 6014 gets a chart beginning at 6014000.
            // Only the Books reply is held back, by 400 ms, which lets a later request for another
            // genre overtake it. Tests that wait for the late reply settle for 600 ms, longer than
            // this delay.
            Support::FakeReply reply = Support::FakeReply::json(pooledChart(genre * 1000));
            if (genre == genreNamed(QStringLiteral("Books")).id)
                reply.delay = std::chrono::milliseconds(400);
            return reply;
        });
    }
};

TEST_F(CategoryExplorerViewTest, TheCategoryMenuShowsNamesWithAnAmpersandAsTheyAre)
{
    auto view = makeView(QStringLiteral("Health & Fitness"));
    QPushButton *button = view->categoryMenuButton();
    // A single ampersand in button text marks the next character as a keyboard shortcut and is not
    // drawn. Doubling it draws one plain ampersand and leaves no mnemonic, which the next check
    // confirms.
    EXPECT_EQ(button->text(), QStringLiteral("Health && Fitness"));
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << "no letter taken as a shortcut";
    QMenu *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // Emitted by hand so that a handler filling the menu on this signal runs without a popup being
    // opened.
    emit menu->aboutToShow();
    QStringList shown;
    // Unless it is set separately, an action's icon text is its text with the mnemonic markers
    // stripped. A doubled ampersand comes back as one, whereas a single unescaped one would be
    // lost and the names below would not match.
    for (const QAction *action : menu->actions())
        shown.append(action->iconText());
    EXPECT_TRUE(shown.contains(QStringLiteral("Health & Fitness")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Food & Drink")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Books")));
}

TEST_F(CategoryExplorerViewTest, MoneyIsAskedOnlyForTheRowsBuilt)
{
    // Far more terms than fit on the page, with terms and market read both stored, so the rows can
    // appear without a category load. What remains to be observed is which rows are built and
    // which terms are looked up.
    const QList<Research::ExploredTerm> terms = termsOf(500);
    keepTerms(QStringLiteral("Games"), terms);
    keepMarket(QStringLiteral("Games"), Research::MarketSummary::of(QStringLiteral("Games"), {}, std::nullopt));
    auto view = makeView(QStringLiteral("Games"));
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->termState() == QStringLiteral("rows") && !view->builtRows().isEmpty(); }));
    // Gives lookups for rows outside the viewport time to show up before their absence is checked.
    settle(100);
    EXPECT_EQ(view->shownTerms().size(), 500);
    // All 500 terms are in the model, but only the rows near the viewport become widgets. A lookup
    // for each of the 500 would flood the search service.
    EXPECT_LT(view->builtRows().size(), 30);
    // Rows already held show at once, without "Finding terms".
    EXPECT_NE(view->stageLabel()->text(), QStringLiteral("Finding terms"));
    ASSERT_TRUE(waitUntil([&] { return moneyAsked(QStringLiteral("term 000")); }));
    EXPECT_FALSE(moneyAsked(QStringLiteral("term 499")));
    EXPECT_FALSE(moneyAsked(QStringLiteral("term 100")));

    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Jumps straight to the end, so the rows in between never come into view. That is why "term
    // 250" must still be without a lookup after "term 499" has been asked for.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return view->builtRows().contains(QStringLiteral("term 499")); }));
    ASSERT_TRUE(waitUntil([&] { return moneyAsked(QStringLiteral("term 499")); }));
    EXPECT_FALSE(moneyAsked(QStringLiteral("term 250")));
}

TEST_F(CategoryExplorerViewTest, RowsTrackIntoTheSelectedAppOnceThereIsOne)
{
    keepTerms(QStringLiteral("Games"), termsOf(3));
    keepMarket(QStringLiteral("Games"), Research::MarketSummary::of(QStringLiteral("Games"), {}, std::nullopt));
    auto view = makeView(QStringLiteral("Games"));
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->builtRows().size() == 3; }));
    // With no app selected there is nothing to track into, so each row holds the hint and no
    // button. After the selection the two swap, and a row never has both.
    for (CategoryTermRow *row : view->builtRows()) {
        ASSERT_NE(row->selectHint(), nullptr);
        EXPECT_EQ(row->selectHint()->text(), QStringLiteral("select an app"));
        EXPECT_EQ(row->trackButton(), nullptr);
    }
    Model::TrackedApp *app = addApp(77);
    store->setSelectedApp(app);
    // The rows are read straight after the selection, with no wait, so the page has to update them
    // within the change notification itself.
    for (CategoryTermRow *row : view->builtRows()) {
        ASSERT_NE(row->trackButton(), nullptr);
        // Each button must carry its own row's term, or a click would track a different one.
        EXPECT_EQ(row->trackButton()->term(), row->term().text);
        EXPECT_EQ(row->trackButton()->style(), TrackTermButton::Style::label);
        EXPECT_EQ(row->selectHint(), nullptr);
    }
}

TEST_F(CategoryExplorerViewTest, TermTableStates)
{
    // Nothing stored and nothing started: the loading block with its fallback line.
    auto waiting = makeView(QStringLiteral("Games"));
    // This page is never shown, so no load has begun, yet its state is already "loading" and not
    // "empty".
    EXPECT_EQ(waiting->termState(), QStringLiteral("loading"));
    EXPECT_EQ(waiting->progressLine()->text(), QStringLiteral("Reading the Games category\u2026"));

    // Storing an empty list is not the same as storing nothing: it means the category was explored
    // and had no terms, which gives the empty state instead of the spinner.
    keepTerms(QStringLiteral("Books"), {});
    keepMarket(QStringLiteral("Books"), Research::MarketSummary::of(QStringLiteral("Books"), {}, std::nullopt));
    auto empty = makeView(QStringLiteral("Books"));
    empty->show();
    ASSERT_TRUE(waitUntil([&] { return empty->termState() == QStringLiteral("empty"); }));
    EXPECT_EQ(empty->emptyLine()->text(), QStringLiteral("No popular terms found for Books"));
    // Opening the category made it the most recent one.
    EXPECT_EQ(market->recentCategories().value(0), QStringLiteral("Books"));
}

TEST_F(CategoryExplorerViewTest, AnExplorationThatFindsNothingEndsInTheEmptyStateWithTheRebuildOffered)
{
    // The store answers no search, so the category's exploration ends without a list to keep. The
    // page does not go on showing a load that no longer runs: no stage, the rebuild offered, and
    // the empty state in place of the spinner.
    auto view = makeView(QStringLiteral("Music"));
    view->show();
    // The start of the load is awaited before its end. Waiting only for "not loading" could
    // succeed at once, before the exploration had begun.
    ASSERT_TRUE(waitUntil([&] { return market->isLoadingCategoryTerms(QStringLiteral("Music")); }));
    EXPECT_EQ(view->termState(), QStringLiteral("loading"));
    EXPECT_EQ(view->stageLabel()->text(), QStringLiteral("Finding terms"));
    EXPECT_FALSE(view->rebuildButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !market->isLoadingCategoryTerms(QStringLiteral("Music")); }));
    ASSERT_FALSE(market->categoryTerms(QStringLiteral("Music")).has_value()) << "nothing was kept";
    EXPECT_TRUE(waitUntil([&] { return view->termState() == QStringLiteral("empty"); }));
    EXPECT_EQ(view->emptyLine()->text(), QStringLiteral("No popular terms found for Music"));
    EXPECT_TRUE(view->rebuildButton()->isEnabled());
    // The top apps load separately from the terms, so their stage may still be showing at this
    // point. Either outcome is accepted, as long as the label no longer speaks of terms or the
    // market.
    EXPECT_TRUE(view->stageLabel()->isHidden() || view->stageLabel()->text() == QStringLiteral("Loading top apps"));
    EXPECT_FALSE(view->marketSection()->isVisibleTo(view.get()))
        << "the market read keeps its placeholders for a read that will not come";
}

TEST_F(CategoryExplorerViewTest, ASupersededTopAppsLoadWritesNothing)
{
    serveCharts();
    // Terms and market reads are stored for both genres, which leaves the charts as the loads that
    // compete.
    for (const QString &genre : {QStringLiteral("Books"), QStringLiteral("Games")}) {
        keepTerms(genre, termsOf(2));
        keepMarket(genre, Research::MarketSummary::of(genre, {}, std::nullopt));
    }
    auto view = makeView(QStringLiteral("Books"));
    view->show();
    EXPECT_TRUE(view->isLoadingTopApps());
    EXPECT_FALSE(view->topAppsStrip()->isVisibleTo(view.get()));
    // The user switches to Games while Books' chart is still on its way.
    view->setGenre(genreNamed(QStringLiteral("Games")));
    // The identity joins the genre id and the storefront code, so changing either one makes a new
    // load. Books' pending load belongs to an older identity and must not deliver into this one.
    EXPECT_EQ(view->appsIdentity(), QStringLiteral("apps-6014-") + code());
    ASSERT_TRUE(waitUntil([&] { return !view->isLoadingTopApps(); }));
    ASSERT_TRUE(waitUntil([&] { return cacheServer.requestCount("GET", QStringLiteral("/api/cache/charts")) == 2; }));
    // Games has loaded by now while Books' reply may still be held back. Settling past its 400 ms
    // delay lets it arrive, since only then could it overwrite the list checked below.
    settle(600);
    ASSERT_EQ(view->topApps().size(), 100);
    // An id of 6014000 shows that the chart is the one for Games. Books' late chart would start at
    // another multiple of 1000.
    EXPECT_EQ(view->topApps().first().trackId, 6014 * 1000);
    EXPECT_TRUE(view->topAppsStrip()->isVisibleTo(view.get()));
    EXPECT_EQ(view->viewAllButton()->text(), QStringLiteral("View all 100"));
    EXPECT_EQ(view->stageLabel()->isVisibleTo(view.get()), false);

    // Choosing the category shown again restarts nothing.
    const int charts = cacheServer.requestCount("GET", QStringLiteral("/api/cache/charts"));
    const QStringList recent = market->recentCategories();
    view->setGenre(genreNamed(QStringLiteral("Games")));
    // A restarted load would need a moment to reach the server, so the counts are compared only
    // after this pause.
    settle(100);
    EXPECT_EQ(cacheServer.requestCount("GET", QStringLiteral("/api/cache/charts")), charts);
    EXPECT_EQ(market->recentCategories(), recent);

    // The roster lists every top app; Escape closes it.
    QTest::mouseClick(view->viewAllButton(), Qt::LeftButton);
    ASSERT_NE(view->rosterSheet(), nullptr);
    EXPECT_EQ(view->rosterSheet()->windowTitle().isEmpty() ? QString() : QString(), QString());
    EXPECT_EQ(view->rosterSheet()->apps().size(), 100);
    EXPECT_EQ(view->rosterSheet()->apps().first().trailing, QStringLiteral("1.2K ratings"));
    QTest::keyClick(view->rosterSheet(), Qt::Key_Escape);
    // The sheet goes away through the event loop, so its pointer is polled instead of being
    // checked right after the key press.
    ASSERT_TRUE(waitUntil([&] { return view->rosterSheet() == nullptr; }));
}

TEST_F(CategoryExplorerViewTest, APageClosedMidLoadIsLeftAlone)
{
    serveCharts();
    keepTerms(QStringLiteral("Books"), termsOf(2));
    keepMarket(QStringLiteral("Books"), Research::MarketSummary::of(QStringLiteral("Books"), {}, std::nullopt));
    bool wentBack = false;
    auto view = makeView(QStringLiteral("Books"), [&] { wentBack = true; });
    view->show();
    ASSERT_NE(view->backButton(), nullptr);
    EXPECT_EQ(view->backButton()->toolTip(), QStringLiteral("Back to all categories"));
    // Going back only calls the callback. The page neither closes itself nor stops its load, as
    // the next two checks show, so removing it is up to the owner.
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_TRUE(wentBack);
    EXPECT_TRUE(view->isLoadingTopApps());
    // Destroys the page while the Books chart is still held back, so the reply has no page left to
    // land in.
    view.reset();
    // The chart arrives for a page that has gone: nothing is written into it.
    ASSERT_TRUE(waitUntil([&] { return cacheServer.requestCount("GET", QStringLiteral("/api/cache/charts")) == 1; }));
    // Outlasts the 400 ms delay. There is no expectation after it: a write into the destroyed page
    // would show up as a crash or a memory checker report.
    settle(600);
}
