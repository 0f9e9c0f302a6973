/*
 * Checks the keyword detail panel on two levels: the figures worked out from a keyword's values,
 * and the built view that must follow the keyword while it is open. The figure tests call static
 * functions and need no widget. The view tests build a KeywordDetailView on a fixture workspace,
 * change the same Keyword object and read the panel back through its accessors, often with no
 * event processing in between. Cards are addressed by position: demand, popularity, difficulty,
 * opportunity, then rank at index 4.
 */
#include "KeywordDetailTestSupport.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Keywords/HistoryChart.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/KeywordDetailHistory.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Views/Kit/GaugeCard.h"

#include <QAbstractButton>
#include <QLabel>

using namespace Velmora;
using KeywordDetailTestSupport::attachSnapshot;
using Model::Keyword;
using Views::KeywordDetailFigures;
using Views::KeywordDetailHistory;
using Views::KeywordDetailView;
using Views::PaletteRole;

namespace {

class KeywordDetailTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    // Several tests read the panel straight after a setter, so no change may still be on its way
    // through an animation.
    void SetUp() override { KeywordDetailTestSupport::stillMotion(); }

    // Builds a keyword with current figures only; it gets no history, confidence or measurement
    // date. A figure of -1 stands for "not measured".
    static std::unique_ptr<Keyword> measured(int demand, int popularity, int difficulty, int position)
    {
        auto keyword = std::make_unique<Keyword>(QStringLiteral("focus timer"), QStringLiteral("us"));
        keyword->setCurrentDemand(demand);
        keyword->setCurrentPopularity(popularity);
        keyword->setCurrentDifficulty(difficulty);
        keyword->setCurrentPosition(position);
        return keyword;
    }
};

TEST_F(KeywordDetailTest, CardsTakeTheirBandColourAndCaptionFromTheValue)
{
    struct Case
    {
        int index; // 0 demand, 1 popularity, 2 difficulty, 3 opportunity
        int demand, popularity, difficulty;
        PaletteRole color;
        std::optional<QString> caption;
    };
    // Neighbouring values pin the band edges: difficulty turns medium at 45 and high at 70, demand
    // turns medium at 20 and high at 50. The colours run opposite ways, since low difficulty is
    // good while low demand is poor. For opportunity, demand 36 with difficulty 75 gives 36 × 25 =
    // 900, whose root is 30.
    const QList<Case> cases = {
        {2, 50, 50, 44, PaletteRole::good, QStringLiteral("Low")},
        {2, 50, 50, 45, PaletteRole::fair, QStringLiteral("Medium")},
        {2, 50, 50, 70, PaletteRole::poor, QStringLiteral("High")},
        {0, 19, 50, 50, PaletteRole::poor, QStringLiteral("Low")},
        {0, 20, 50, 50, PaletteRole::fair, QStringLiteral("Medium")},
        {0, 50, 50, 50, PaletteRole::good, QStringLiteral("High")},
        {1, 50, 39, 50, PaletteRole::poor, QStringLiteral("Low")},
        {1, 50, 70, 50, PaletteRole::good, QStringLiteral("High")},
        // Opportunity: round(sqrt(demand × (100 − difficulty))).
        {3, 36, 50, 75, PaletteRole::poor, QStringLiteral("Low")},   // 30
        {3, 49, 50, 0, PaletteRole::good, QStringLiteral("High")},   // 70
        {3, 16, 50, 0, PaletteRole::fair, QStringLiteral("Medium")}, // 40
        // Unmeasured: lowest band, no caption.
        {0, -1, -1, -1, PaletteRole::poor, std::nullopt},
        {2, -1, -1, -1, PaletteRole::good, std::nullopt},
        {3, 50, -1, -1, PaletteRole::poor, std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the case in any failure below, as all rows share the same three expectations.
        SCOPED_TRACE(::testing::Message() << c.index << ": " << c.demand << "/" << c.popularity << "/" << c.difficulty);
        const auto keyword = measured(c.demand, c.popularity, c.difficulty, 0);
        const auto card = KeywordDetailFigures::cards(*keyword).at(c.index);
        EXPECT_EQ(card.color, Views::ThemeColor(c.color));
        EXPECT_EQ(card.caption, c.caption);
        // These four cards leave the text empty and carry their figure in the value; the rank card
        // does the reverse.
        EXPECT_EQ(card.valueText, std::nullopt);
    }
}

TEST_F(KeywordDetailTest, ThePositionCardShowsTheRankOrADash)
{
    // Zero and negative positions both mean "no rank", so they share the dash, and 1 is the first
    // value that is shown as a number.
    const QList<std::pair<int, QString>> cases = {{0, QStringLiteral("\u2013")}, {-2, QStringLiteral("\u2013")},
                                                  {1, QStringLiteral("#1")}, {37, QStringLiteral("#37")}};
    for (const auto &[position, text] : cases) {
        // The temporary keyword is gone at the end of this statement, so the card must own its
        // texts and not point into the keyword.
        const auto card = KeywordDetailFigures::cards(*measured(50, 50, 50, position)).at(4);
        EXPECT_EQ(card.label, QStringLiteral("Position"));
        // The value stays -1 even for rank 1, because a rank is shown as text and not as a gauge
        // reading.
        EXPECT_EQ(card.value, -1);
        EXPECT_EQ(card.valueText, text);
        EXPECT_EQ(card.caption, std::nullopt);
        EXPECT_EQ(card.color, Views::ThemeColor(PaletteRole::accent));
    }
}

TEST_F(KeywordDetailTest, WeeklyMovementReadsUpDownOrStable)
{
    using Movement = KeywordDetailFigures::Movement;
    // No movement at all and a movement of zero differ: the first gives no line, the second reads
    // "Stable this week".
    EXPECT_EQ(KeywordDetailFigures::movement(std::nullopt), std::nullopt);
    EXPECT_EQ(KeywordDetailFigures::movement(0), (Movement{QStringLiteral("Stable this week"), PaletteRole::secondary}));
    EXPECT_EQ(KeywordDetailFigures::movement(2), (Movement{QStringLiteral("▲ 2 this week"), PaletteRole::good}));
    // The arrow carries the direction, so the number is written without its sign.
    EXPECT_EQ(KeywordDetailFigures::movement(-3), (Movement{QStringLiteral("▼ 3 this week"), PaletteRole::poor}));
}

TEST_F(KeywordDetailTest, ANeverMeasuredKeywordShowsBareGaugesAndNoConfidence)
{
    Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("gb"));
    KeywordDetailView view(makeWorkspace(), &keyword, [] {});
    EXPECT_EQ(view.size(), QSize(640, 640));
    EXPECT_EQ(view.termLabel()->text(), QStringLiteral("focus timer"));
    EXPECT_EQ(view.storefrontLabel()->text(), Model::Country::flag(QStringLiteral("gb")) + QStringLiteral(" United Kingdom"));
    // The view is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the item would appear if the view did.
    EXPECT_FALSE(view.confidenceItem()->isVisibleTo(&view));
    EXPECT_FALSE(view.movementLabel()->isVisibleTo(&view));
    // Fatal, because the lines below index into the cards.
    ASSERT_EQ(view.gaugeCards().size(), 5);
    for (const auto &card : view.shownCards())
        EXPECT_EQ(card.caption, std::nullopt) << card.label.toStdString();
    EXPECT_EQ(view.shownCards().at(4).valueText, QStringLiteral("\u2013"));
    EXPECT_EQ(view.gaugeCards().at(0)->toolTip(), keyword.demandSourceCaption());
    EXPECT_EQ(view.history()->state(), KeywordDetailHistory::State::placeholder);
}

TEST_F(KeywordDetailTest, AReMeasurementRedrawsThePanelInPlace)
{
    Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("us"));
    KeywordDetailView view(makeWorkspace(), &keyword, [] {});
    // Kept to tell a card that was updated in place from one that was replaced.
    const QList<Views::GaugeCard *> before = view.gaugeCards();

    keyword.setCurrentConfidence(2);
    keyword.setCurrentPosition(4);
    keyword.setCurrentDemand(10); // still the lowest band: the same card takes the new value
    // Rank 9 on 1 March and rank 4 on 9 March make 9 − 4 = 5 places up, the figure expected in the
    // movement line below.
    attachSnapshot(keyword, {1, 9, 30, 40});
    attachSnapshot(keyword, {9, 4, 35, 42});

    EXPECT_TRUE(view.confidenceItem()->isVisibleTo(&view));
    EXPECT_EQ(view.confidenceLabel()->text(), QStringLiteral("High confidence"));
    EXPECT_EQ(view.shownCards().at(4).valueText, QStringLiteral("#4"));
    EXPECT_EQ(view.shownCards().at(0).caption, QStringLiteral("Low"));
    EXPECT_EQ(view.gaugeCards().at(0), before.at(0));
    // The rank card has the accent colour at every position, so a new rank gives no reason to
    // replace it.
    EXPECT_EQ(view.gaugeCards().at(4), before.at(4));
    EXPECT_EQ(view.history()->state(), KeywordDetailHistory::State::charts);
    EXPECT_TRUE(view.history()->showsRankChart());
    ASSERT_TRUE(view.movementLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.movementLabel()->text(), QStringLiteral("▲ 5 this week"));

    // From here the pointer in before.at(0) may belong to a deleted card, so only the view's
    // current list is read.
    keyword.setCurrentDemand(80); // a new band: the card is replaced in the same place
    EXPECT_EQ(view.shownCards().at(0).color, Views::ThemeColor(PaletteRole::good));
    EXPECT_EQ(view.gaugeCards().size(), 5);
}

TEST_F(KeywordDetailTest, HistoryWithoutARankShowsTheNoteAndStillChartsDemandAndDifficulty)
{
    Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("us"));
    // A single snapshot is not enough for a chart; the second one below turns the placeholder into
    // charts while the view is open.
    attachSnapshot(keyword, {1, 0, -1, 40});
    KeywordDetailView view(makeWorkspace(), &keyword, [] {});
    EXPECT_EQ(view.history()->state(), KeywordDetailHistory::State::placeholder);

    attachSnapshot(keyword, {2, 0, 30, 45});
    EXPECT_EQ(view.history()->state(), KeywordDetailHistory::State::charts);
    EXPECT_FALSE(view.history()->showsRankChart());
    EXPECT_EQ(view.history()->notRankingNote()->text(),
              QStringLiteral("Not ranking for this term yet, so there's no position to chart."));
    const auto series = view.history()->metricsChart()->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0].name, QStringLiteral("Demand"));
    EXPECT_EQ(series[0].points.size(), 1); // the unmeasured demand is left out
    EXPECT_EQ(series[1].name, QStringLiteral("Difficulty"));
    EXPECT_EQ(series[1].points.size(), 2);
}

TEST_F(KeywordDetailTest, TheCloseButtonCallsTheCloseActionOrDismissesThePanel)
{
    Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("us"));
    makeStore();
    int closes = 0;
    KeywordDetailView withAction(stores(), &keyword, [&closes] { ++closes; });
    KeywordDetailTestSupport::click(withAction.closeButton());
    EXPECT_EQ(closes, 1);

    // With an empty function the view closes itself: it emits dismissed once and hides.
    KeywordDetailView without(stores(), &keyword, {});
    // Without this the final visibility check would hold even if the button did nothing.
    without.show();
    int dismissed = 0;
    QObject::connect(&without, &KeywordDetailView::dismissed, [&dismissed] { ++dismissed; });
    KeywordDetailTestSupport::click(without.closeButton());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(without.isVisible());
}

TEST_F(KeywordDetailTest, RefreshMeasuresTheKeywordAndTheFiguresArriveWhileThePanelIsOpen)
{
    Model::TrackedApp *app = addApp(42);
    Keyword *keyword = addKeyword(app, QStringLiteral("focus timer"));
    Store::AppStore &store = makeStore();
    store.setSelectedApp(app);
    // The scripted answer comes back on the cards: the first number, 3, as "#3" and the third, 55,
    // as the demand value.
    measurement.live.insert(QStringLiteral("focus timer"), {Store::Testing::metricsOf(3, 60, 55, 30), {}});
    // The gate holds the answer back until fire(), which gives the test a moment with the request
    // under way and the panel open.
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("focus timer"), gate);

    KeywordDetailView view(stores(), keyword, [] {});
    KeywordDetailTestSupport::click(view.refreshButton());
    // The button stays usable while the measurement runs.
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    ASSERT_EQ(measurement.liveCalls.size(), 1);
    EXPECT_EQ(measurement.liveCalls[0].term, QStringLiteral("focus timer"));

    // The figures are expected on the next line without event processing, so firing the gate must
    // carry the answer through to the panel directly.
    gate->fire();
    EXPECT_EQ(view.shownCards().at(4).valueText, QStringLiteral("#3"));
    EXPECT_EQ(view.shownCards().at(0).value, 55);
}

TEST_F(KeywordDetailTest, TheRelatedSearchesReachTheBottomLine)
{
    Keyword keyword(QStringLiteral("focus timer"), QStringLiteral("us"));
    Store::Workspace &workspace = makeWorkspace();
    Services::DerivedCache &cache = workspace.store.derivedCache();
    // Both calls write the same cache key, so the second replaces the first entry. That lets the
    // test tell a reload from a kept value.
    const auto keep = [&cache](const QString &term) {
        cache.setEntry(Services::DerivedCache::Section::conceptDemand, QStringLiteral("concept2|focus timer|us"),
                       Services::ConceptDemand{{{term, 80, 2, false}}}.toJson());
    };
    // Must be in the cache before the view is built, since the view looks for it when it loads.
    keep(QStringLiteral("pomodoro"));
    KeywordDetailView view(workspace, &keyword, [] {});
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.conceptDemand().has_value());
    EXPECT_EQ(view.conceptDemand()->related.at(0).term, QStringLiteral("pomodoro"));

    // Re-measuring the same term does not load again.
    keep(QStringLiteral("study timer"));
    keyword.setCurrentDemand(40);
    QCoreApplication::processEvents();
    // The cache now holds "study timer", so still reading "pomodoro" shows that the change of
    // demand did not trigger another load.
    EXPECT_EQ(view.conceptDemand()->related.at(0).term, QStringLiteral("pomodoro"));
}

} // namespace
