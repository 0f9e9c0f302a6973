/*
 * Tests the sections of the rating page one by one, on reports, trends and standings built by
 * hand, with no store or server behind them. Small helpers make checks, dates, readings and
 * standings; many tests then run a table of cases through a text function or a widget and compare
 * what it shows. Widgets are shown and sized before their visibility, geometry or clicks are
 * tested, and are given new data through the same setters the page would use. The curve test at
 * the end of the history part is plain arithmetic and needs no fixture.
 */
#include "Views/Listing/AppRatingFindings.h"
#include "Views/Listing/AppRatingHeadline.h"
#include "Views/Listing/AppRatingHistoryView.h"
#include "Views/Listing/AppRatingKeywordsView.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Listing/AppRatingTexts.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Listing::ARComponent;
using Listing::CheckVerdict;

namespace {

// Turns motion off, so that a state can be checked right after the click or setter that causes it,
// and fixes the locale to US English, because expected texts such as "~9,999/day" depend on its
// digit grouping. Both settings are process-wide, hence the reset in TearDown.
class SectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        Motion::setEnabled(true);
        QLocale::setDefault(QLocale::system());
    }
};

// The id is repeated in the headline and the detail, so rows made from different checks differ in
// their texts too.
Listing::ListingCheck check(const char *id, CheckVerdict verdict)
{
    return {QString::fromLatin1(id), verdict, QStringLiteral("Topic"), QStringLiteral("Headline %1").arg(QLatin1String(id)),
            QStringLiteral("Detail %1").arg(QLatin1String(id))};
}

// Keeps the order of the rows, so one comparison covers both which checks are listed and how they
// are sorted.
QStringList idsOf(const QList<FindingRow *> &rows)
{
    QStringList ids;
    for (const FindingRow *row : rows)
        ids.append(row->check().id);
    return ids;
}

QDateTime dayAt(int offset)
{
    // Day 0 is 1 March 2026 at noon. UTC has no clock changes, so two offsets are whole days of 24
    // hours apart.
    return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addDays(offset);
}

// --- Headline and components ---

TEST_F(SectionsTest, FactsLineJoinsWhatTheReportHas)
{
    struct Case
    {
        std::optional<int> percentile;
        std::optional<qint64> rank;
        std::optional<Research::AppMomentum> momentum;
        QString line;
    };
    using Basis = Research::AppMomentum::Basis;
    // A missing percentile drops the first part, and the line then starts in lower case; a
    // percentile of 0 is a value and is kept. Gains of 10 or more a day appear here without
    // decimals (12.4 as 12), smaller ones with one (3.46 as 3.5). A measured pace says "now", a
    // pace since launch says "avg.", whose full stop also ends the sentence.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("not in the top 100 of any chart.")},
        {62, 14, Research::AppMomentum{12.4, Basis::measured, 30},
         QStringLiteral("Ahead of 62% of the charted leaders on rating count, best chart position #14, gaining 12/day now.")},
        {std::nullopt, 3, Research::AppMomentum{3.46, Basis::sinceLaunch, 0},
         QStringLiteral("best chart position #3, gaining 3.5/day avg.")},
        {0, std::nullopt, std::nullopt, QStringLiteral("Ahead of 0% of the charted leaders on rating count, not in the top 100 of any chart.")},
    };
    for (const Case &c : cases) {
        Listing::AppRatingReport report;
        report.percentile = c.percentile;
        report.bestChartRank = c.rank;
        report.momentum = c.momentum;
        // The "top 100" in the expected lines comes from this depth.
        report.chartDepth = 100;
        EXPECT_EQ(factsLine(report), c.line);
    }
}

TEST_F(SectionsTest, BandTitlesRingColoursAndTrendChip)
{
    struct BandCase
    {
        Listing::ARBand band;
        const char *title;
        PaletteRole ring;
    };
    // Five bands share three ring colours: the upper two are good, the middle one fair and the
    // lower two poor.
    const BandCase bands[] = {
        {Listing::ARBand::leading, "Leading its category", PaletteRole::good},
        {Listing::ARBand::strong, "Strong position", PaletteRole::good},
        {Listing::ARBand::established, "Established, with room to climb", PaletteRole::fair},
        {Listing::ARBand::emerging, "Emerging", PaletteRole::poor},
        {Listing::ARBand::invisible, "Hard to find", PaletteRole::poor},
    };
    for (const BandCase &c : bands) {
        EXPECT_EQ(bandTitle(c.band), QString::fromLatin1(c.title));
        EXPECT_EQ(bandRingColor(c.band), c.ring);
    }

    struct ChipCase
    {
        std::optional<Listing::ARTrend> trend;
        std::optional<TrendChip> chip;
    };
    // A trend holds the earlier score first and the present one second, so 40 then 33 is a fall of
    // 7. The chip carries the size of the move without a sign, as the arrow gives the direction.
    // Equal scores give no chip, just like a missing trend.
    const ChipCase chips[] = {
        {std::nullopt, std::nullopt},
        {Listing::ARTrend{40, 40, dayAt(0), {}}, std::nullopt},
        {Listing::ARTrend{40, 33, dayAt(0), {}}, TrendChip{QStringLiteral("arrow.down"), 7, PaletteRole::poor}},
        {Listing::ARTrend{33, 40, dayAt(0), {}}, TrendChip{QStringLiteral("arrow.up"), 7, PaletteRole::good}},
    };
    for (const ChipCase &c : chips)
        EXPECT_EQ(trendChip(c.trend), c.chip);
}

TEST_F(SectionsTest, HeadlineShowsTheChipOnlyForAMove)
{
    Listing::AppRatingReport report;
    report.genre = QStringLiteral("Games");
    report.result.score = 40;
    report.result.band = Listing::ARBand::established;
    AppRatingHeadline headline;
    headline.setReport(report, Listing::ARTrend{40, 40, dayAt(0), {}}, dayAt(7));
    // isVisible is false for a child of a hidden window, so without this call the chip check below
    // would pass whatever the headline did.
    headline.show();
    EXPECT_EQ(headline.titleText(), QStringLiteral("Established, with room to climb"));
    EXPECT_EQ(headline.ring()->shownText(), QStringLiteral("40")) << "the ring shows the score";
    EXPECT_FALSE(headline.trendChip()->isVisible());
    EXPECT_EQ(headline.scopeText(), QStringLiteral("Scored against Games, not against the whole App Store."));
    // From 47 to 40 is a fall of 7, and from day 0 to day 7 is the week named in the tooltip. The
    // same headline takes the second report, which shows that a hidden chip can come back.
    headline.setReport(report, Listing::ARTrend{47, 40, dayAt(0), {}}, dayAt(7));
    EXPECT_TRUE(headline.trendChip()->isVisible());
    EXPECT_EQ(headline.trendChip()->toolTip(), QStringLiteral("Down 7 points over a week"));
}

TEST_F(SectionsTest, ComponentValuesColoursAndStubs)
{
    Listing::AppRatingReport report;
    // The values sit on the edges of the colour bands: 19 is the last poor one, 20 the first fair
    // one and 49 the last fair one; 50, tested below, is the first good one. Quality is left out
    // on purpose for the case of a missing component.
    report.result.components = {{ARComponent::audience, 19}, {ARComponent::standing, 20}, {ARComponent::momentum, 49}};
    AppRatingComponents components;
    components.resize(600, 400);
    components.show();
    components.setReport(report);
    struct Case
    {
        ARComponent component;
        const char *value;
        PaletteRole colour;
    };
    const Case cases[] = {
        {ARComponent::audience, "19", PaletteRole::poor},
        {ARComponent::standing, "20", PaletteRole::fair},
        {ARComponent::momentum, "49", PaletteRole::fair},
        // Missing from the map: 0, poor, a 4-point stub.
        {ARComponent::quality, "0", PaletteRole::poor},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(components.valueLabel(c.component)->text(), QString::fromLatin1(c.value));
        EXPECT_EQ(components.valueLabel(c.component)->color(), ThemeColor(c.colour));
        EXPECT_EQ(components.bar(c.component)->fillColour(), c.colour);
    }
    EXPECT_EQ(scoreBandColor(50), PaletteRole::good);
    // A fill is the score's share of the track, so 50 on 300 points gives 150, but it does not go
    // under 4 points; a score of 0 can still be seen.
    EXPECT_EQ(ScoreCapsuleBar::fillWidth(0, 300), 4);
    EXPECT_EQ(ScoreCapsuleBar::fillWidth(50, 300), 150);
    // The shares are percentages of the whole score, so changing one means changing another to
    // keep the sum at 100.
    EXPECT_EQ(componentShare(ARComponent::audience) + componentShare(ARComponent::standing) +
                  componentShare(ARComponent::momentum) + componentShare(ARComponent::quality),
              100);
}

// --- Findings and verdict ---

TEST_F(SectionsTest, FindingsOrderCountsAndTheUnmeasurableList)
{
    struct Case
    {
        QList<Listing::ListingCheck> checks;
        QString count;
        QStringList main;
        QStringList unknown;
    };
    // Unknown checks are left out of both numbers: of the six in the last case, u1 does not count,
    // which leaves 2 passing of 5. Failures come first, then warnings, then passes, and checks
    // with the same verdict keep the order of the report (w1 before w2). With nothing but unknown
    // checks the count is 0 of 0.
    const Case cases[] = {
        {{}, QStringLiteral("0 of 0 checks passing"), {}, {}},
        {{check("a", CheckVerdict::unknown), check("b", CheckVerdict::unknown)}, QStringLiteral("0 of 0 checks passing"), {},
         {"a", "b"}},
        {{check("p1", CheckVerdict::pass), check("w1", CheckVerdict::warn), check("f1", CheckVerdict::fail),
          check("u1", CheckVerdict::unknown), check("w2", CheckVerdict::warn), check("p2", CheckVerdict::pass)},
         QStringLiteral("2 of 5 checks passing"),
         {"f1", "w1", "w2", "p1", "p2"},
         {"u1"}},
    };
    for (const Case &c : cases) {
        Listing::AppRatingReport report;
        report.checks = c.checks;
        AppRatingFindings findings;
        findings.setReport(report);
        findings.show();
        EXPECT_EQ(findings.countText(), c.count);
        EXPECT_EQ(idsOf(findings.mainRows()), c.main);
        EXPECT_EQ(idsOf(findings.unknownRows()), c.unknown);
        // The title over the unmeasurable list appears together with its rows and not over an
        // empty list.
        EXPECT_EQ(findings.showsUnknownTitle(), !c.unknown.isEmpty());
    }
}

TEST_F(SectionsTest, FoldStateFollowsTheCheckAcrossARebuiltReport)
{
    Listing::AppRatingReport report;
    report.checks = {check("a", CheckVerdict::fail), check("b", CheckVerdict::pass), check("c", CheckVerdict::unknown)};
    AppRatingFindings findings;
    findings.resize(500, 400);
    findings.show();
    findings.setReport(report);
    // Used just until the next setReport. After that the rows are fetched again, so the test does
    // not rely on the old row widgets living on.
    FindingRow *first = findings.mainRows().at(0);
    EXPECT_EQ(first->chevronSymbol(), QStringLiteral("chevron.down"));
    QTest::mouseClick(first->lineButton(), Qt::LeftButton);
    EXPECT_TRUE(first->isExpanded());
    // isVisibleTo asks whether the label is shown within its row, whatever the state of the
    // windows above it.
    EXPECT_TRUE(first->detailLabel()->isVisibleTo(first));
    EXPECT_EQ(first->chevronSymbol(), QStringLiteral("chevron.up"));
    EXPECT_FALSE(findings.mainRows().at(1)->isExpanded());

    // Rebuilt with "a" now passing: still in the main list, still unfolded.
    report.checks = {check("b", CheckVerdict::pass), check("a", CheckVerdict::pass), check("c", CheckVerdict::unknown)};
    // "a" moves from index 0 to index 1 and changes its verdict, so a fold state tied to the
    // position or the verdict would show up on the wrong row.
    findings.setReport(report);
    EXPECT_EQ(idsOf(findings.mainRows()), (QStringList{"b", "a"}));
    EXPECT_TRUE(findings.mainRows().at(1)->isExpanded());
    // "a" leaves the main list and comes back: folded.
    report.checks = {check("a", CheckVerdict::unknown)};
    // Moving to the unknown list drops the fold state, so the later return to the main list starts
    // folded even though "a" was unfolded before.
    findings.setReport(report);
    EXPECT_FALSE(findings.unknownRows().at(0)->isExpanded());
    report.checks = {check("a", CheckVerdict::fail)};
    findings.setReport(report);
    EXPECT_FALSE(findings.mainRows().at(0)->isExpanded());
    // Pressing an unfolded row folds it again; Return on the focused line works like a click.
    FindingRow *row = findings.mainRows().at(0);
    row->lineButton()->setFocus();
    QTest::keyClick(row->lineButton(), Qt::Key_Return);
    EXPECT_TRUE(row->isExpanded());
    QTest::mouseClick(row->lineButton(), Qt::LeftButton);
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(row->chevronSymbol(), QStringLiteral("chevron.down"));
}

TEST_F(SectionsTest, VerdictCardShowsItsNonEmptyParts)
{
    // With no verdict parts and an empty callback, the card is down to its closing note: no
    // headings and no button to run the analysis again.
    Services::ListingVerdict empty;
    AppRatingVerdictView bare(empty, {});
    bare.show();
    EXPECT_EQ(bare.rerunButton(), nullptr);
    EXPECT_EQ(bare.shownTexts(),
              (QStringList{QStringLiteral("Written from the findings below. Nothing here is measured by the analysis "
                                          "itself, so every line traces back to a check.")}));

    Services::ListingVerdict full;
    full.summary = QStringLiteral("Summary.");
    // The same text twice checks that the card shows both lines and does not merge equal ones.
    // Weaknesses stay empty, so their heading "Costing you" must be absent below.
    full.fixes = {QStringLiteral("Same fix"), QStringLiteral("Same fix")};
    full.strengths = {QStringLiteral("Good ratings")};
    // Counted through the callback: two clicks have to give two calls, so the button stays usable
    // after the first.
    int reruns = 0;
    AppRatingVerdictView card(full, [&] { ++reruns; });
    card.show();
    // Stops the test here if there is no button, since the next lines call through the pointer.
    ASSERT_NE(card.rerunButton(), nullptr);
    card.rerunButton()->click();
    card.rerunButton()->click();
    EXPECT_EQ(reruns, 2);
    const QStringList texts = card.shownTexts();
    EXPECT_EQ(texts.count(QStringLiteral("Same fix")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Fix these first")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Working for you")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Costing you")));
    EXPECT_LT(texts.indexOf(QStringLiteral("Summary.")), texts.indexOf(QStringLiteral("Fix these first")));
    EXPECT_LT(texts.indexOf(QStringLiteral("Fix these first")), texts.indexOf(QStringLiteral("Working for you")));
}

// --- History ---

QList<RatingReading> readings(const QList<int> &days)
{
    // The score and quality rise by one a day, so day 7 reads 47 and 17. Audience stays at 100,
    // which the overlay test uses to check the top edge of the chart.
    QList<RatingReading> list;
    for (int offset : days)
        list.append({dayAt(offset), 40 + offset, {{ARComponent::audience, 100}, {ARComponent::quality, 10 + offset}}});
    return list;
}

TEST_F(SectionsTest, HistorySpanMovementAndNote)
{
    struct Case
    {
        QList<int> days;
        std::optional<Listing::ARTrend> trend;
        QString header;
        QString symbol;
        bool chart;
    };
    // Without a trend the header gives the span between the first and last reading: days up to 13,
    // then whole weeks rounded down, so 20 days are still 2 weeks and 21 are 3. A single reading
    // counts as 1 day and draws no chart, as a line needs two points. With a trend the header
    // tells the movement instead, and an unchanged score has no arrow.
    const Case cases[] = {
        {{}, std::nullopt, QString(), QString(), false},
        {{0}, std::nullopt, QStringLiteral("1 days"), QString(), false},
        {{0, 13}, std::nullopt, QStringLiteral("13 days"), QString(), true},
        {{0, 14}, std::nullopt, QStringLiteral("2 weeks"), QString(), true},
        {{0, 3, 20}, std::nullopt, QStringLiteral("2 weeks"), QString(), true},
        {{0, 21}, std::nullopt, QStringLiteral("3 weeks"), QString(), true},
        {{0, 7}, Listing::ARTrend{45, 45, dayAt(0), {}}, QStringLiteral("Unchanged over a week"), QString(), true},
        {{0, 7}, Listing::ARTrend{45, 40, dayAt(0), {}}, QStringLiteral("Down 5 points over a week"),
         QStringLiteral("arrow.down.right"), true},
        {{0, 7}, Listing::ARTrend{40, 41, dayAt(0), {}}, QStringLiteral("Up 1 point over a week"),
         QStringLiteral("arrow.up.right"), true},
    };
    for (const Case &c : cases) {
        AppRatingHistoryView view;
        view.resize(700, 300);
        view.show();
        // The present time is day 7 in each case. That makes a trend from day 0 a week old, while
        // the spans without a trend, such as 13 days, must come from the readings themselves.
        view.setHistory(readings(c.days), c.trend, dayAt(7));
        // Names the case in a failure message; the first case has an empty header and so an empty
        // name.
        SCOPED_TRACE(c.header.toStdString());
        EXPECT_EQ(view.headerText(), c.header);
        EXPECT_EQ(view.headerSymbol(), c.symbol);
        EXPECT_EQ(view.showsChart(), c.chart);
    }
    EXPECT_EQ(historyMovement(Listing::ARTrend{40, 40, dayAt(0), {}}).colour, PaletteRole::secondary);
}

TEST_F(SectionsTest, OverlayChipsToggleSwitchAndShowTheChange)
{
    AppRatingHistoryView view;
    view.resize(700, 300);
    view.show();
    // Quality has a change, audience has a change of 0, and momentum has no entry. These are three
    // separate results: "-3", "no change" and no text, so a zero must not be treated as a missing
    // value.
    const Listing::ARTrend trend{40, 47, dayAt(0), {{ARComponent::quality, -3}, {ARComponent::audience, 0}}};
    view.setHistory(readings({0, 3, 7}), trend, dayAt(7));
    ASSERT_TRUE(view.showsChart());
    EXPECT_TRUE(view.overlaySeries().isEmpty());
    // The range is the full scale rather than the spread of the readings (40 to 47 here), so the
    // score and an overlaid component share one scale.
    EXPECT_EQ(view.yRange(), QPointF(0, 100));
    EXPECT_EQ(view.yTickCount(), 3);

    QTest::mouseClick(view.chip(ARComponent::quality), Qt::LeftButton);
    EXPECT_EQ(view.overlay(), ARComponent::quality);
    // Choosing a chip is what fills the overlay series; it was empty before the click.
    EXPECT_FALSE(view.overlaySeries().isEmpty());
    EXPECT_EQ(view.changeText(), QStringLiteral("-3"));
    // Another chip switches at once.
    QTest::mouseClick(view.chip(ARComponent::audience), Qt::LeftButton);
    EXPECT_EQ(view.overlay(), ARComponent::audience);
    EXPECT_EQ(view.changeText(), QStringLiteral("no change"));
    // A component stored as 100 lies on the top edge, level with a score of 100.
    for (const QPointF &point : view.overlaySeries())
        EXPECT_DOUBLE_EQ(point.y(), 100);
    // The chip that is on clears the overlay.
    QTest::mouseClick(view.chip(ARComponent::audience), Qt::LeftButton);
    EXPECT_FALSE(view.overlay().has_value());
    EXPECT_TRUE(view.overlaySeries().isEmpty());
    EXPECT_EQ(view.changeText(), QString());
    // No value for the component in the trend, or no trend: no change text. The overlay stays
    // through a new history.
    view.toggleOverlay(ARComponent::momentum);
    EXPECT_EQ(view.changeText(), QString());
    // Replaces both the readings and the trend while momentum is on, to show that the choice
    // belongs to the view and not to the data.
    view.setHistory(readings({0, 7}), std::nullopt, dayAt(7));
    EXPECT_EQ(view.overlay(), ARComponent::momentum);
    EXPECT_EQ(view.changeText(), QString());
    // A rise gets an explicit plus sign, so that it reads as a change and not as a score.
    EXPECT_EQ(componentChangeText(4), QStringLiteral("+4"));
}

TEST(MonotoneCurveTest, PassesThroughTheReadingsWithoutOvershooting)
{
    // Steep climbs run into flat stretches here, which is where an ordinary smooth curve swings
    // past its points. In the second series that swing would leave the 0 to 100 scale of the
    // chart. The uneven steps in x check that the slopes take the distance between readings into
    // account.
    const QList<QList<QPointF>> series = {
        {{0, 10}, {1, 90}, {2, 90}, {3, 20}},
        {{0, 0}, {1, 100}, {5, 100}, {6, 0}},
        {{0, 50}, {2, 51}, {3, 100}},
    };
    for (const QList<QPointF> &points : series) {
        const QList<QPointF> curve = monotoneCurve(points, 10);
        // Ten steps for each gap, with the shared end points counted once: 4 readings give 31
        // points and 3 readings give 21.
        ASSERT_EQ(curve.size(), (points.size() - 1) * 10 + 1);
        for (qsizetype segment = 0; segment + 1 < points.size(); ++segment) {
            const double low = std::min(points[segment].y(), points[segment + 1].y());
            const double high = std::max(points[segment].y(), points[segment + 1].y());
            // Reading number n lies at index n * 10 of the curve, so the points between two
            // readings are the nine indexes in between.
            EXPECT_DOUBLE_EQ(curve[segment * 10].y(), points[segment].y());
            // Both ends are included, so the curve has to stay between the two readings over the
            // whole gap. The small tolerance allows for rounding in the floating-point sums.
            for (int step = 0; step <= 10; ++step) {
                const double y = curve[segment * 10 + step].y();
                EXPECT_GE(y, low - 1e-9);
                EXPECT_LE(y, high + 1e-9);
            }
        }
        EXPECT_EQ(curve.last(), points.last());
    }
}

// --- Keyword standing ---

Listing::ARKeywordStanding standing(int tracked, int ranking)
{
    // Sets the two counts and leaves the rest at its defaults; tests add the best position,
    // opportunity or market numbers they need.
    Listing::ARKeywordStanding s;
    s.tracked = tracked;
    s.ranking = ranking;
    return s;
}

TEST_F(SectionsTest, VisibilityRoundsHalvesAwayAndTakesItsBand)
{
    struct Case
    {
        int ranking;
        int tracked;
        int percent;
        PaletteRole colour;
    };
    // 1 of 8 is 12.5 and must give 13, where rounding halves to even would give 12. 23 of 40 is
    // 57.5 and must give 58, although 0.575 * 100 in doubles falls just under the half. The cases
    // out of 100 sit on the colour edges at 20 and 50, and 0 of 0 gives 0 without a division.
    const Case cases[] = {
        {1, 8, 13, PaletteRole::poor}, {2, 3, 67, PaletteRole::good}, {23, 40, 58, PaletteRole::good},
        {0, 5, 0, PaletteRole::poor},  {3, 3, 100, PaletteRole::good}, {0, 0, 0, PaletteRole::poor},
        {19, 100, 19, PaletteRole::poor}, {20, 100, 20, PaletteRole::fair}, {49, 100, 49, PaletteRole::fair},
        {50, 100, 50, PaletteRole::good},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(visibilityPercent(c.ranking, c.tracked), c.percent) << c.ranking << "/" << c.tracked;
        // With nothing tracked there are no tiles to look at, so that case ends with the
        // percentage.
        if (c.tracked == 0)
            continue;
        const QList<StandingTile> tiles = standingTiles(standing(c.tracked, c.ranking));
        // Fatal on failure, because the next lines index into the list.
        ASSERT_GE(tiles.size(), 2);
        EXPECT_EQ(tiles[0].value, QStringLiteral("%1%").arg(c.percent));
        EXPECT_EQ(tiles[0].valueColour, c.colour);
        EXPECT_EQ(tiles[0].fill, c.percent);
    }
}

TEST_F(SectionsTest, TilesOfAStanding)
{
    // 1204 of 1500 is 80.27 percent and is shown as 80. Tiles for numbers that may be missing
    // appear once those numbers are set, so this standing fills in what the five tiles need.
    Listing::ARKeywordStanding full = standing(1500, 1204);
    full.bestPosition = 4;
    full.topTen = 3;
    full.averageOpportunity = 58;
    full.marketDailyDownloads = 48000;
    full.marketMonthlyRevenue = 3400000;
    full.marketApps = 12;
    const QList<StandingTile> tiles = standingTiles(full);
    // Visibility and opportunity lie on a scale of 0 to 100 and so have a fill and a band colour;
    // the other three have neither and use the primary colour. Large market numbers are shortened,
    // 48000 to 48K and 3400000 to 3.4M, while the counts in the first caption are written out.
    const QList<StandingTile> expected = {
        {QStringLiteral("Visibility"), QStringLiteral("80%"), PaletteRole::good, 80, QStringLiteral("1204 of 1500 tracked terms")},
        {QStringLiteral("Best position"), QStringLiteral("#4"), PaletteRole::primary, std::nullopt, QStringLiteral("3 in the top ten")},
        {QStringLiteral("Avg opportunity"), QStringLiteral("58"), PaletteRole::good, 58, QStringLiteral("Demand against difficulty")},
        {QStringLiteral("Market downloads"), QStringLiteral("~48K/day"), PaletteRole::primary, std::nullopt,
         QStringLiteral("Across 12 apps on your terms")},
        {QStringLiteral("Market revenue"), QStringLiteral("~$3.4M/mo"), PaletteRole::primary, std::nullopt,
         QStringLiteral("What those apps earn, inferred")},
    };
    EXPECT_EQ(tiles, expected);

    struct Case
    {
        Listing::ARKeywordStanding standing;
        QStringList labels;
        QString best;
        QString bestCaption;
        QString downloads;
    };
    Listing::ARKeywordStanding noOpportunity = full;
    // Taking the score away removes its tile and moves the market tiles up one place, which is why
    // the download value is then found at index 2.
    noOpportunity.averageOpportunity.reset();
    Listing::ARKeywordStanding bare = standing(1, 0);
    // 9999 is the last number written out, with its separator, and 10000 below is the first one
    // shortened. Both standings have one ranking term but no best position, and the tile goes by
    // the position: it says "Not ranking".
    Listing::ARKeywordStanding small = standing(4, 1);
    small.marketDailyDownloads = 9999;
    Listing::ARKeywordStanding round = standing(4, 1);
    round.marketDailyDownloads = 10000;
    const Case cases[] = {
        {noOpportunity, {"Visibility", "Best position", "Market downloads", "Market revenue"}, "#4", "3 in the top ten", "~48K/day"},
        {bare, {"Visibility", "Best position"}, "Not ranking", " ", QString()},
        {small, {"Visibility", "Best position", "Market downloads"}, "Not ranking", " ", "~9,999/day"},
        {round, {"Visibility", "Best position", "Market downloads"}, "Not ranking", " ", "~10K/day"},
    };
    for (const Case &c : cases) {
        const QList<StandingTile> shown = standingTiles(c.standing);
        QStringList labels;
        for (const StandingTile &tile : shown)
            labels.append(tile.label);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(shown[1].value, c.best);
        EXPECT_EQ(shown[1].caption, c.bestCaption);
        // The standing without market numbers has just two tiles, so index 2 is read where a
        // download text is expected.
        if (!c.downloads.isEmpty()) {
            EXPECT_EQ(shown[2].value, c.downloads);
        }
    }
    EXPECT_TRUE(standingTiles(standing(0, 0)).isEmpty());
}

TEST_F(SectionsTest, KeywordsSectionEmptyTilesColumnsAndGapsHint)
{
    int opened = 0;
    AppRatingKeywordsView view([&] { ++opened; });
    view.resize(700, 400);
    view.show();

    // The gaps and the opportunity are set although nothing is tracked. The section must still
    // show its empty text alone, with no tiles and no hint about gaps.
    Listing::ARKeywordStanding none = standing(0, 0);
    none.winnableGaps = 4;
    none.averageOpportunity = 70;
    view.setStanding(none);
    EXPECT_TRUE(view.tiles().isEmpty());
    EXPECT_TRUE(view.emptyText().startsWith(QStringLiteral("No keywords tracked in this storefront yet.")));
    EXPECT_EQ(view.gapsText(), QString());

    struct GapCase
    {
        int gaps;
        QString text;
    };
    // One gap takes the singular "term", two take the plural, and zero gives no hint at all.
    const GapCase gaps[] = {
        {0, QString()},
        {1, QStringLiteral("1 tracked term scored 50 or better for opportunity that you do not place for yet. Those are the "
                           "ones that move reach.")},
        {2, QStringLiteral("2 tracked terms scored 50 or better for opportunity that you do not place for yet. Those are the "
                           "ones that move reach.")},
    };
    for (const GapCase &c : gaps) {
        // The opportunity is not set, so two tiles remain, Visibility and Best position. The last
        // standing of this loop is the one the tile checks below look at.
        Listing::ARKeywordStanding some = standing(5, 0);
        some.winnableGaps = c.gaps;
        view.setStanding(some);
        EXPECT_EQ(view.gapsText(), c.text);
        EXPECT_EQ(view.emptyText(), QString());
    }
    ASSERT_EQ(view.tiles().size(), 2);
    // Zero visibility still shows a poor 4-point stub; the unscored tile shows its track faded.
    EXPECT_EQ(view.tiles()[0]->bar()->fillValue(), 0);
    EXPECT_EQ(view.tiles()[0]->bar()->fillColour(), PaletteRole::poor);
    EXPECT_DOUBLE_EQ(view.tiles()[1]->bar()->barOpacity(), 0.45);
    EXPECT_FALSE(view.tiles()[1]->bar()->fillValue().has_value());
    // Both tiles are as high as two caption lines make them, the blank caption too.
    EXPECT_EQ(view.tiles()[0]->height(), view.tiles()[1]->height());

    struct ColumnCase
    {
        int width;
        int columns;
    };
    // The widths fit tiles of at least 132 points with gaps of 8: two columns need 132 + 8 + 132 =
    // 272, and 271 falls back to one. Five need 692, so 700 has room for them. A width under 132
    // still gives one column, not none.
    for (const ColumnCase c : {ColumnCase{100, 1}, ColumnCase{131, 1}, ColumnCase{272, 2}, ColumnCase{271, 1},
                               ColumnCase{700, 5}, ColumnCase{1068, 7}})
        EXPECT_EQ(AppRatingKeywordsView::columnsFor(c.width), c.columns) << c.width;
    for (const StandingTileView *tile : view.tiles())
        EXPECT_GE(tile->width(), 132);

    // The view does no navigation itself; it calls the function given to its constructor, once for
    // a click.
    view.openButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(SectionsTest, LongValuesShrinkToNoLessThanSeventyPercent)
{
    // A value too long for a narrow tile at the normal 16 pixels.
    StandingTile tile{QStringLiteral("Market revenue"), QStringLiteral("~12,345,678/day"), PaletteRole::primary, std::nullopt,
                      QStringLiteral("What those apps earn, inferred")};
    StandingTileView view(tile);
    // 132 is the narrowest tile the columns allow, so this is the tightest fit a value meets in
    // the section.
    view.resize(132, view.sizeHint().height());
    view.show();
    // Lets pending layout and resize events run first, since the font is fitted to the width the
    // tile really has.
    QCoreApplication::processEvents();
    EXPECT_LT(view.valueFont().pixelSize(), 16);
    // The floor is 16 * 0.7 = 11.2, rounded to 11 pixels.
    EXPECT_GE(view.valueFont().pixelSize(), qRound(16 * 0.7));
    // Widening the tile has to bring back the full 16 pixels, so the size must be worked out from
    // the normal font and not from the one already shrunk.
    view.resize(600, view.sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.valueFont().pixelSize(), 16);
}

} // namespace
