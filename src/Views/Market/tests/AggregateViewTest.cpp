/*
 * Tests the space page in two layers. The first tests call static text and state helpers directly,
 * with no page and no store. The others build a page over the fixture's workspace, seed the space
 * store under a key such as "space|41|us", and compare what the page shows with what the store
 * holds. Where an analysis really runs, searchDelay stretches it so that the running state can be
 * observed, and waitUntil() then waits for the key to leave the loading set.
 */
#include "Views/Market/AggregateView.h"

#include "SpaceSamples.h"

#include "Views/Rankings/tests/RankingsViewFixture.h"

#include "Model/TrackedApp.h"
#include "Research/SpaceStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/TagChip.h"
#include "Views/Market/SpaceCrowdingHeader.h"
#include "Views/Market/SpaceParts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::RankingsViewFixture;
using Velmora::Views::Testing::spaceApp;
using Velmora::Views::Testing::spaceOf;

namespace {

TEST(AggregateViewTextTest, StatesAndFigures)
{
    using State = AggregateView::State;
    // Covers the four combinations of having a result and having a run in progress; the running
    // state shows only while there is no result.
    EXPECT_EQ(AggregateView::stateOf(true, true), State::loaded) << "an analysis at hand wins over one running";
    EXPECT_EQ(AggregateView::stateOf(true, false), State::loaded);
    EXPECT_EQ(AggregateView::stateOf(false, true), State::analysing);
    EXPECT_EQ(AggregateView::stateOf(false, false), State::empty);
    EXPECT_EQ(AggregateView::progressText(std::nullopt), QStringLiteral("Aggregating your space\u2026"));
    EXPECT_EQ(AggregateView::progressText(QStringLiteral("Reading reviews (3/8)")), QStringLiteral("Reading reviews (3/8)"));

    // Figures from 1000 up get a unit and one decimal, so 1,260,000 becomes 1.3M, while 999 stays
    // whole. A missing figure is a dash, not a 0.
    const std::pair<std::optional<qint64>, QString> downloads[] = {
        {999, "~999"}, {1000, "~1.0K"}, {1260000, "~1.3M"}, {std::nullopt, "\u2013"}};
    for (const auto &[perDay, text] : downloads)
        EXPECT_EQ(AggregateView::downloadsValue(perDay), text);
    // 999.6 shows that the unit is picked before rounding: it is below 1000, so it gets no K, and
    // then rounds to $1000.
    const std::pair<std::optional<double>, QString> revenue[] = {
        {950, "~$950"}, {12500, "~$12.5K"}, {2400000, "~$2.4M"}, {999.6, "~$1000"}, {std::nullopt, "\u2013"}};
    for (const auto &[perMonth, text] : revenue)
        EXPECT_EQ(AggregateView::revenueValue(perMonth, QStringLiteral("us")), text);
    EXPECT_EQ(AggregateView::figureCaption(26), QStringLiteral("modeled across 26 unique apps"));
    // The figure is a daily one and says so.
    EXPECT_EQ(AggregateView::downloadsDefinition(6),
              QStringLiteral("Combined modeled estimate of daily downloads for every unique app ranking in the top "
                             "results of your 6 tracked keywords, counted once each. It answers how big the space you "
                             "compete in is. It is not comparable with a single keyword's top 50 figure or a category's "
                             "top 100 figure, and the three are never meant to be added together."));
}

TEST(AggregateViewTextTest, RosterEntriesAndSubtitle)
{
    // The last two arguments are the revenue estimate and the number of keywords the app ranks
    // for. With 0 keywords the detail says the app was found by discovery.
    const RosterEntry discovered =
        AggregateView::rosterEntry(spaceApp(7, QStringLiteral("Seven"), 2, Research::MonetizationModel::free, 0, 0),
                                   QStringLiteral("us"));
    EXPECT_EQ(discovered.detail, QStringLiteral("found by discovery, not in your keywords"));
    EXPECT_EQ(discovered.trailing, QStringLiteral("~$0/mo")) << "an estimate of 0 is still shown in the sheet";
    // No estimate at all leaves the trailing text empty, unlike the estimate of 0 above.
    const RosterEntry ranking =
        AggregateView::rosterEntry(spaceApp(8, QStringLiteral("Eight"), 2, Research::MonetizationModel::paid,
                                            std::nullopt, 3),
                                   QStringLiteral("us"));
    EXPECT_EQ(ranking.detail, QStringLiteral("also ranks for 3 of your keywords"));
    EXPECT_EQ(ranking.trailing, QString());
    // The same estimate of 0 gives a text in the sheet but none in the page's row, so the two
    // helpers must not be merged without keeping that difference.
    EXPECT_EQ(SpaceAppRow::revenueText(spaceApp(7, QStringLiteral("Seven"), 2, Research::MonetizationModel::free, 0),
                                       QStringLiteral("us")),
              std::nullopt)
        << "no revenue text in the row for 0";

    Research::SpaceIntelligence space = spaceOf(25);
    const QString all = QStringLiteral("All 25 apps doing substantially the same job as Calm. Every estimate on this "
                                       "page is summed over these.");
    EXPECT_EQ(AggregateView::rosterSubtitle(space, QStringLiteral("Calm")), all);
    // A matched count equal to the list keeps the "All 25" wording; at 40 the text has to admit
    // that only 25 of them were read in full.
    space.matched = 25;
    EXPECT_EQ(AggregateView::rosterSubtitle(space, QStringLiteral("Calm")), all);
    space.matched = 40;
    EXPECT_EQ(AggregateView::rosterSubtitle(space, QStringLiteral("Calm")),
              QStringLiteral("The 25 of 40 same-job apps with a full pricing and review read. Every estimate on this "
                             "page is summed over these."));

    EXPECT_EQ(ThemeRow::spanText(1), std::nullopt);
    EXPECT_EQ(ThemeRow::spanText(2), QStringLiteral("across 2 apps"));
    // A fixed instant keeps the relative age the same whenever the test runs: 21 days are 3 weeks.
    const QDateTime now(QDate(2026, 3, 22), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(ThemeRow::exampleMeta(4, now.addDays(-21), now), QStringLiteral("4\u2605 \u00b7 3 weeks ago"));
    EXPECT_EQ(SpaceAppRow::modelChip(Research::MonetizationModel::freemium),
              std::make_pair(QStringLiteral("One-time IAP"), PaletteRole::fair));
}

class AggregateViewTest : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        // The id 41 is part of the space keys below and is what marks the tracked app in the
        // lists.
        app = addApp(41);
        store->setSelectedApp(app);
    }
    // Returns the page without showing it, so a test can still add keywords or set the delay
    // before show() starts an analysis.
    std::unique_ptr<AggregateView> view(Model::TrackedApp *shown)
    {
        auto made = std::make_unique<AggregateView>(workspace(), shown);
        made->resize(1000, 700);
        return made;
    }
    Research::SpaceStore &spaces() { return workspace().space; }
    // True while the store lists the key as loading, which is independent of whether a page is
    // open.
    bool analysing(const QString &key) { return spaces().loadingSpaceKeys().contains(key); }
    static QStringList rowNames(SpaceListBox *box)
    {
        QStringList names;
        for (int index = 0; index < box->rowCount(); ++index)
            names.append(static_cast<SpaceAppRow *>(box->row(index))->spaceApp().monetization.name);
        return names;
    }

    Model::TrackedApp *app = nullptr;
};

TEST_F(AggregateViewTest, EmptyUntilAnalysingThenTheProgressTextAndEmptyAgainWithoutAResult)
{
    auto shown = view(app);
    EXPECT_EQ(shown->spaceKey(), QStringLiteral("space|41|us"));
    EXPECT_EQ(shown->state(), AggregateView::State::empty) << "no analysis and none running";

    // Added after the first check and before show(), so the page has a keyword to analyse by the
    // time it starts.
    addKeyword(app, QStringLiteral("habit tracker"));
    // Must be set before show(). With an immediate search the run could be over before the checks
    // for the running state.
    searchDelay = std::chrono::milliseconds(300);
    shown->show();
    ASSERT_TRUE(analysing(QStringLiteral("space|41|us")));
    EXPECT_EQ(shown->state(), AggregateView::State::analysing);
    // The store may or may not have reported progress at this point, so the label is compared with
    // whichever text applies.
    const QString progress = spaces().spaceProgress().value(QStringLiteral("space|41|us"));
    EXPECT_EQ(shown->progressLabel()->text(),
              progress.isEmpty() ? QStringLiteral("Aggregating your space\u2026") : progress);
    // Also stops when the analysis ends, since it might finish without the test catching a
    // progress text; waiting for the text alone could then time out.
    ASSERT_TRUE(waitUntil([&] { return !spaces().spaceProgress().value(QStringLiteral("space|41|us")).isEmpty()
                                       || !analysing(QStringLiteral("space|41|us")); }));
    if (analysing(QStringLiteral("space|41|us"))) {
        EXPECT_EQ(shown->progressLabel()->text(), spaces().spaceProgress().value(QStringLiteral("space|41|us")))
            << "the store's text replaces the default unchanged";
    }
    ASSERT_TRUE(waitUntil([&] { return !analysing(QStringLiteral("space|41|us")); }));
    // Whether the run yields an analysis is not fixed here, so the expected state is read from the
    // store.
    EXPECT_EQ(shown->state(), spaces().space(*app) ? AggregateView::State::loaded : AggregateView::State::empty);
}

TEST_F(AggregateViewTest, TwentyFiveRivalsAreAllListedUnderTheOwnAppWithoutShowAll)
{
    // Seeded before the page is created, so it opens with a result and needs no run.
    spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), spaceOf(25));
    auto shown = view(app);
    shown->show();
    ASSERT_EQ(shown->state(), AggregateView::State::loaded);
    ASSERT_NE(shown->rivalsBox(), nullptr);
    // 25 rivals and the tracked app's own row, which comes first.
    EXPECT_EQ(shown->rivalsBox()->rowCount(), 26);
    auto *own = static_cast<SpaceAppRow *>(shown->rivalsBox()->row(0));
    EXPECT_TRUE(own->isOwn());
    EXPECT_EQ(own->spaceApp().id(), 41);
    EXPECT_NE(own->findChild<TagChip *>(), nullptr);
    EXPECT_EQ(own->rankLine()->text(), QStringLiteral("ranks for 4 of 6 keywords"));
    // Although 26 rows are on screen, there is no button: the limit of 25 counts rivals, not rows.
    EXPECT_EQ(shown->showAllButton(), nullptr);
    EXPECT_EQ(shown->downloadsCard()->captionLabel()->text(), QStringLiteral("modeled across 25 unique apps"));
    // The own app's figures never count: 25 rivals of 1,200 … 30,000 a month.
    EXPECT_EQ(shown->revenueCard()->valueCell()->text(), QStringLiteral("~$390.0K"));
}

TEST_F(AggregateViewTest, TwentySixRivalsShowTwentyFiveAndTheSheetListsThemAll)
{
    // Passing false leaves the tracked app out of the sample, so the rows are rivals only.
    Research::SpaceIntelligence space = spaceOf(26, false);
    spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), space);
    auto shown = view(app);
    shown->show();
    ASSERT_NE(shown->rivalsBox(), nullptr);
    // One rival more than the limit: 25 rows stay on the page and the button names the full count
    // of 26.
    EXPECT_EQ(shown->rivalsBox()->rowCount(), 25);
    EXPECT_FALSE(static_cast<SpaceAppRow *>(shown->rivalsBox()->row(0))->isOwn()) << "no own app: the first rival leads";
    for (int index = 0; index < shown->rivalsBox()->rowCount(); ++index)
        EXPECT_FALSE(static_cast<SpaceAppRow *>(shown->rivalsBox()->row(index))->isOwn()) << "no row says \u201cYou\u201d";
    ASSERT_NE(shown->showAllButton(), nullptr);
    EXPECT_EQ(shown->showAllButton()->text(), QStringLiteral("Show all 26"));

    QTest::mouseClick(shown->showAllButton(), Qt::LeftButton);
    ASSERT_TRUE(shown->showingAllApps());
    AppRosterSheet *sheet = shown->rosterSheet();
    EXPECT_EQ(sheet->apps().size(), 26);
    for (const RosterEntry &entry : sheet->apps())
        EXPECT_NE(entry.id, 41) << "the tracked app is not listed";
    sheet->reject();
    // Waits rather than checking at once, so the page may clear its sheet after reject() has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return !shown->showingAllApps(); })) << "closing the sheet clears it";
}

TEST_F(AggregateViewTest, SectionsShowOnlyWhenTheyHaveContent)
{
    const QDateTime now = store->clock()->now();
    // Each case gives the themes and whether there are requests, then which of the three optional
    // sections should exist.
    struct Case
    {
        const char *what;
        QList<Research::ComplaintTheme> themes;
        bool requests;
        bool openings;
        bool grievances;
        bool words;
    };
    // An actionable theme brings up the openings and any other theme the grievances, while the
    // words section follows the requests.
    const Case cases[] = {
        {"nothing", {}, false, false, false, false},
        {"only actionable", {Testing::theme(QStringLiteral("Widgets"), 9, 3, true, now)}, false, true, false, false},
        {"only grievances", {Testing::theme(QStringLiteral("Billing"), 4, 1, false, now)}, true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Research::SpaceIntelligence space = spaceOf(3);
        space.themes = c.themes;
        // Borrows the examples of the first theme, so a case that sets requests needs at least one
        // theme; first() must not be called on an empty list.
        if (c.requests)
            space.requests = c.themes.first().examples;
        // Overwrites the same key in each round. The page is made anew as well, so no section from
        // the case before can linger.
        spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), space);
        auto shown = view(app);
        shown->show();
        EXPECT_EQ(shown->openingsSection() != nullptr, c.openings);
        EXPECT_EQ(shown->grievancesSection() != nullptr, c.grievances);
        EXPECT_EQ(shown->wordsSection() != nullptr, c.words);
        // The rivals box does not depend on themes, so it is expected in each case, even the one
        // with nothing else.
        EXPECT_NE(shown->rivalsBox(), nullptr);
    }
}

TEST_F(AggregateViewTest, ARebuildKeepsTheOldAnalysisUnderRebuildingUntilTheStoreHoldsTheNewOne)
{
    addKeyword(app, QStringLiteral("habit tracker"));
    spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), spaceOf(3));
    auto shown = view(app);
    shown->show();
    // Gives an unwanted analysis time to start; without this pause the check for none running
    // could pass too early.
    settle(30);
    ASSERT_EQ(shown->state(), AggregateView::State::loaded);
    EXPECT_FALSE(analysing(QStringLiteral("space|41|us"))) << "showing the page again costs nothing";
    // isVisibleTo() asks whether the label would show if the page were shown, so the answer does
    // not depend on the window being on screen.
    EXPECT_FALSE(shown->rebuildingLabel()->isVisibleTo(shown.get()));
    EXPECT_TRUE(shown->rebuildButton()->isEnabled());

    // Set only now, as the first half expects no search at all. The delay keeps the rebuild
    // running through the checks that follow the click.
    searchDelay = std::chrono::milliseconds(300);
    QTest::mouseClick(shown->rebuildButton(), Qt::LeftButton);
    ASSERT_TRUE(analysing(QStringLiteral("space|41|us")));
    EXPECT_EQ(shown->state(), AggregateView::State::loaded) << "the old analysis stays";
    // The three old rivals and the own app are still listed while the new analysis runs.
    EXPECT_EQ(shown->rivalsBox()->rowCount(), 4);
    EXPECT_TRUE(shown->rebuildingLabel()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->rebuildingLabel()->text(), QStringLiteral("Rebuilding"));
    // The button is off during the run, so it cannot be clicked for a second rebuild until this
    // one ends.
    EXPECT_FALSE(shown->rebuildButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !analysing(QStringLiteral("space|41|us")); }));
    EXPECT_EQ(shown->state(), AggregateView::State::loaded);
    EXPECT_FALSE(shown->rebuildingLabel()->isVisibleTo(shown.get()));
    EXPECT_TRUE(shown->rebuildButton()->isEnabled());
}

TEST_F(AggregateViewTest, ARebuildOutlivingThePageWritesNothingOfItsOwnAndALaterPageSeesTheStore)
{
    addKeyword(app, QStringLiteral("habit tracker"));
    spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), spaceOf(3));
    searchDelay = std::chrono::milliseconds(200);
    {
        auto shown = view(app);
        shown->show();
        // Starts the rebuild directly on the page; the closing brace below then destroys that page
        // while the run is still going.
        shown->rebuild();
        ASSERT_TRUE(analysing(QStringLiteral("space|41|us")));
    }
    // The run has to end although no page is left, which shows that it belongs to the store and
    // not to the widget.
    ASSERT_TRUE(waitUntil([&] { return !analysing(QStringLiteral("space|41|us")); }));
    // A new page picks its state up from the store alone, with nothing handed over from the
    // destroyed one.
    auto later = view(app);
    later->show();
    EXPECT_EQ(later->state(), AggregateView::State::loaded);
}

TEST_F(AggregateViewTest, ANewStorefrontShowsItsOwnKeyAndKeepsTheOldAnalysis)
{
    // The keyword is tracked for "gb", so the analysis of the new storefront has something to work
    // on.
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("gb"));
    spaces().setSpaceAnalysis(QStringLiteral("space|41|us"), spaceOf(3));
    auto shown = view(app);
    shown->show();
    ASSERT_EQ(shown->state(), AggregateView::State::loaded);
    searchDelay = std::chrono::milliseconds(200);
    // Changes the storefront under an open page, which must switch its key and start a run without
    // being created again.
    app->setCountryOverride(QStringLiteral("gb"));
    EXPECT_EQ(shown->spaceKey(), QStringLiteral("space|41|gb"));
    EXPECT_TRUE(analysing(QStringLiteral("space|41|gb"))) << "the new key's analysis starts";
    // The "us" analysis must not stand in for "gb": a result counts only for its own key, so the
    // page goes back to the running state.
    EXPECT_EQ(shown->state(), AggregateView::State::analysing);
    ASSERT_TRUE(waitUntil([&] { return !analysing(QStringLiteral("space|41|gb")); }));
    EXPECT_TRUE(spaces().spaceByKey().contains(QStringLiteral("space|41|us")));
    app->setCountryOverride(std::nullopt);
    // Checked without waiting: the "us" analysis never left the store, so returning to that key
    // shows it at once.
    EXPECT_EQ(shown->state(), AggregateView::State::loaded);
}

} // namespace
