/*
 * Checks the trending page in two layers. Table-driven tests cover the plain functions behind a
 * row's signal, its help texts and the page's content state; the fixture tests then show a real
 * view over the stores. There, publishTrendingProgress puts a list under a key such as "41-us"
 * without an analysis, and requests to the hints path reveal whether one ran. The hints reply is
 * always empty, so an analysis that runs to its end replaces a seeded list with an empty one.
 */
#include "Views/Trending/TrendingView.h"

#include "Views/Rankings/tests/RankingsViewFixture.h"

#include "Model/TrackedApp.h"
#include "Research/TrendingStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Rankings/TermRankingSheet.h"
#include "Views/Rankings/TrackTermButton.h"
#include "Views/Trending/TrendingKeywordRow.h"

#include <QAccessible>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Research::TrendingKeyword;
using Velmora::Views::Testing::RankingsViewFixture;

namespace {

const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");

// Only text, demand and relevance vary; the other fields get fixed values, which the help test
// overwrites where it needs others.
TrendingKeyword term(const QString &text, int demand, int relevance)
{
    return TrendingKeyword{text, demand, relevance, 1, Model::DemandSource::autocomplete, 0};
}

TEST(LiveSignalTest, ScoreWordSymbolAndColour)
{
    struct Case
    {
        int demand;
        int relevance;
        int score;
        const char *word;
        const char *symbol;
        // Colour does not follow the word: "Strong" is fair at 47 but good at 50, and "Weak" is
        // fair at 20 but poor at 19. Each is therefore listed on its own.
        PaletteRole colour;
    };
    // The expected scores match weights of 0.65 for demand and 0.35 for relevance. For 70 and 69
    // that is 45.5 + 24.15 = 69.65, shown as 70. The first three rows all fall just short of a
    // whole number, so cutting off the fraction instead of rounding would fail them.
    const Case cases[] = {
        {70, 69, 70, "Hot", "flame.fill", PaletteRole::good},
        {45, 44, 45, "Strong", "bolt.fill", PaletteRole::fair},
        {25, 24, 25, "Focused", "scope", PaletteRole::fair},
        {0, 0, 0, "Weak", "scope", PaletteRole::poor},
        // Exact halves round away from zero.
        {0, 70, 25, "Focused", "scope", PaletteRole::fair},
        {30, 0, 20, "Weak", "scope", PaletteRole::fair},
        // 1.95 + 18.55 is 20.4999… in binary; the half still rounds up.
        {3, 53, 21, "Weak", "scope", PaletteRole::fair},
        {22, 22, 22, "Weak", "scope", PaletteRole::fair},
        {47, 47, 47, "Strong", "bolt.fill", PaletteRole::fair},
        {50, 50, 50, "Strong", "bolt.fill", PaletteRole::good},
        {19, 19, 19, "Weak", "scope", PaletteRole::poor},
        {100, 100, 100, "Hot", "flame.fill", PaletteRole::good},
    };
    for (const Case &c : cases) {
        const LiveSignal signal = LiveSignal::of(c.demand, c.relevance);
        SCOPED_TRACE(testing::Message() << c.demand << "/" << c.relevance);
        EXPECT_EQ(signal.score, c.score);
        EXPECT_EQ(signal.word, QString::fromLatin1(c.word));
        EXPECT_EQ(signal.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(signal.colour, c.colour);
    }
}

TEST(TrendingSourceHelpTest, SourceLabelAndGroupedImpressions)
{
    // Fixes the grouping, so 1234 reads "1,234" on any machine. The default locale belongs to the
    // whole process and stays set after this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        Model::DemandSource source;
        int impressions;
        QString help;
    };
    // With no impressions the second sentence is left out altogether. A count of 1 keeps the
    // plural wording.
    const Case cases[] = {
        {Model::DemandSource::autocomplete, 0, QStringLiteral("Source: Live search data.")},
        {Model::DemandSource::autocomplete, 1234,
         QStringLiteral("Source: Live search data. Includes 1,234 exact-term Apple Ads impressions from the last 30 days.")},
        {Model::DemandSource::appleAdsObserved, 1,
         QStringLiteral("Source: Apple Ads calibrated. Includes 1 exact-term Apple Ads impressions from the last 30 days.")},
        {Model::DemandSource::applePopularity, 0, QStringLiteral("Source: Apple search popularity.")},
        {Model::DemandSource::competitionProxy, 0, QStringLiteral("Source: Estimated from competition.")},
    };
    for (const Case &c : cases) {
        TrendingKeyword keyword = term(QStringLiteral("sleep sounds"), 40, 40);
        keyword.source = c.source;
        keyword.adsImpressions = c.impressions;
        EXPECT_EQ(TrendingKeywordRow::sourceHelp(keyword), c.help);
    }
    EXPECT_EQ(TrendingKeywordRow::rowHelp(QStringLiteral("sleep sounds")),
              QStringLiteral("See the apps ranking for \u201csleep sounds\u201d"));
}

TEST(TrendingContentTest, LoadingUntilAttemptedThenTableOrEmpty)
{
    using Content = TrendingView::Content;
    const QList<TrendingKeyword> one{term(QStringLiteral("white noise"), 50, 50)};
    struct Case
    {
        bool due;
        std::optional<QList<TrendingKeyword>> list;
        Content shown;
    };
    // Once nothing is due, a null list and an empty one both give the empty state; only a list
    // with a term in it gives the table.
    const Case cases[] = {
        {true, std::nullopt, Content::loading},
        {false, std::nullopt, Content::empty},
        {false, QList<TrendingKeyword>{}, Content::empty},
        {false, one, Content::table},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrendingView::content(c.due, c.list), c.shown);
}

class TrendingViewTest : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        // The id 41 and the storefront "us" make up the key "41-us" used throughout.
        app = addApp(41);
        // The app starts with one tracked keyword, which is why tracking another later brings the
        // count to 2.
        addKeyword(app, QStringLiteral("sleep sounds"));
        server.respond("GET", hintsPath, [this](const Support::RecordedRequest &) {
            Support::FakeReply reply = Support::FakeReply::json(R"({"hints":[]})");
            // Read anew for each request, so a test can change the delay halfway through and
            // affect only the requests that follow.
            reply.delay = hintsDelay;
            return reply;
        });
    }
    // Returns the view without showing it. Showing starts the analysis, so tests can first look at
    // the state before any attempt or seed a list.
    std::unique_ptr<TrendingView> view(Model::TrackedApp *shown)
    {
        auto made = std::make_unique<TrendingView>(workspace(), clipboard, shown);
        made->resize(900, 500);
        return made;
    }
    Research::TrendingStore &trending() { return workspace().trending; }
    // Asks the store rather than the view, so the view's own display can be checked against it.
    bool running(const QString &key) { return trending().loadingTrendingKeys().contains(key); }

    Model::TrackedApp *app = nullptr;
    std::chrono::milliseconds hintsDelay{0};
};

TEST_F(TrendingViewTest, LoadingBeforeTheFirstAttemptThenEmptyWhenNothingIsFound)
{
    // Keeps the analysis running long enough for the checks made right after showing.
    hintsDelay = std::chrono::milliseconds(300);
    auto shown = view(app);
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-us"));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::loading) << "not attempted yet is not empty";

    shown->show();
    // Checked with no wait in between: the key counts as loading before show returns, so the page
    // never flashes its empty state.
    EXPECT_TRUE(running(QStringLiteral("41-us")));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::loading);
    EXPECT_TRUE(shown->statusLabel()->isVisible());
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("Updating signals"));
    EXPECT_FALSE(shown->regenerateButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-us")); }));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::empty);
    EXPECT_FALSE(shown->statusLabel()->isVisible());
    EXPECT_TRUE(shown->regenerateButton()->isEnabled());
    // The store now holds a list, though an empty one. That is what separates "tried and found
    // nothing" from "not tried yet", where the page would still be loading.
    ASSERT_TRUE(trending().trending(*app).has_value());
    EXPECT_TRUE(trending().trending(*app)->isEmpty());
}

TEST_F(TrendingViewTest, RegenerateKeepsTheListShownUntilTheNewOneArrives)
{
    // Seeded before the view exists, so its first refresh already finds the list and shows the
    // table.
    trending().publishTrendingProgress({term(QStringLiteral("white noise"), 70, 69), term(QStringLiteral("rain"), 3, 53)},
                                       QStringLiteral("41-us"));
    auto shown = view(app);
    shown->show();
    // An analysis started by mistake gets time to reach the server before the requests are
    // counted.
    settle(50);
    const int asked = server.requestCount("GET", hintsPath);
    EXPECT_EQ(asked, 0) << "a list held is not analysed again on showing";
    ASSERT_EQ(shown->shownContent(), TrendingView::Content::table);
    ASSERT_EQ(shown->list()->rowCount(), 2);
    TrendingKeywordRow *row = shown->rowFor(QStringLiteral("rain"));
    ASSERT_NE(row, nullptr);
    // Demand 3 and relevance 53 give 1.95 + 18.55 = 20.5, which rounds up to 21.
    EXPECT_EQ(row->signalTag()->signal().score, 21);
    // A screen reader reads each term as a row of cells.
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(shown->list());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->role(), QAccessible::Table);
    ASSERT_EQ(rows->childCount(), 2);
    // The list joins the row's cell texts into one name: term, demand, relevance.
    EXPECT_EQ(rows->child(1)->text(QAccessible::Name), QStringLiteral("rain, 3, 53"));

    hintsDelay = std::chrono::milliseconds(300);
    QTest::mouseClick(shown->regenerateButton(), Qt::LeftButton);
    // Waiting for the request proves that the forced run has really begun. No request had been
    // made before, so any count above zero belongs to it.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", hintsPath) > 0; }));
    EXPECT_TRUE(running(QStringLiteral("41-us")));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::table) << "the old list stays while it runs";
    EXPECT_EQ(shown->list()->rowCount(), 2);
    EXPECT_TRUE(shown->statusLabel()->isVisible());
    EXPECT_FALSE(shown->regenerateButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-us")); }));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::empty) << "the new (empty) list replaces the old";
    EXPECT_FALSE(shown->statusLabel()->isVisible());
}

TEST_F(TrendingViewTest, ANewStorefrontRekeysAndTheOldListWaitsUnderItsKey)
{
    trending().publishTrendingProgress({term(QStringLiteral("white noise"), 50, 50)}, QStringLiteral("41-us"));
    auto shown = view(app);
    shown->show();
    ASSERT_EQ(shown->shownContent(), TrendingView::Content::table);

    hintsDelay = std::chrono::milliseconds(200);
    // The override changes the app's key, and the view follows through its own connection without
    // being told.
    app->setCountryOverride(QStringLiteral("gb"));
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-gb"));
    // The list under "41-us" must not be shown for the new storefront, which has none yet.
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::loading);
    EXPECT_TRUE(running(QStringLiteral("41-gb"))) << "the new key's analysis starts";
    ASSERT_TRUE(waitUntil([&] { return !running(QStringLiteral("41-gb")); }));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::empty);

    // Taken after the "gb" analysis has ended, so any later increase could only come from going
    // back.
    const int asked = server.requestCount("GET", hintsPath);
    // Without an override the app uses the selected country again, which restores the key "41-us"
    // and the list waiting under it.
    app->setCountryOverride(std::nullopt);
    EXPECT_EQ(shown->appKey(), QStringLiteral("41-us"));
    EXPECT_EQ(shown->shownContent(), TrendingView::Content::table) << "the list already loaded, at once";
    settle(50);
    EXPECT_EQ(server.requestCount("GET", hintsPath), asked) << "without a new analysis";
}

TEST_F(TrendingViewTest, ARowClickOpensTheTermsRankingButItsTrackButtonOnlyTracks)
{
    trending().publishTrendingProgress({term(QStringLiteral("white noise"), 50, 50)}, QStringLiteral("41-us"));
    auto shown = view(app);
    shown->show();
    TrendingKeywordRow *row = shown->rowFor(QStringLiteral("white noise"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->toolTip(), QStringLiteral("See the apps ranking for \u201cwhite noise\u201d"));

    QTest::mouseClick(row->trackButton()->button(), Qt::LeftButton);
    // Checked right after the click, as the row would open its sheet at once if the button let the
    // click through.
    EXPECT_EQ(shown->rankingSheet(), nullptr);
    // SetUp tracked one keyword, so 2 means that this term was added.
    ASSERT_TRUE(waitUntil([&] { return app->keywords().size() == 2; }));
    // The tracked look takes no clicks of its own; its column still does not open the sheet.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->trackButton()->mapTo(row, row->trackButton()->rect().center()));
    EXPECT_EQ(shown->rankingSheet(), nullptr);

    // This click lands near the row's left end, well away from the track button's column, and so
    // counts as a click on the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    ASSERT_NE(shown->rankingSheet(), nullptr);
    EXPECT_EQ(shown->rankingSheet()->term(), QStringLiteral("white noise"));
    EXPECT_TRUE(shown->rankingSheet()->isVisible());
    shown->rankingSheet()->reject();
    // The sheet is deleted some time after it is dismissed, so the pointer is polled until it
    // turns null instead of being checked at once.
    ASSERT_TRUE(waitUntil([&] { return shown->rankingSheet() == nullptr; })) << "dismissed, it goes";
}

} // namespace
