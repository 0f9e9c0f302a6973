/*
 * Builds assistant widgets from payload structs and checks what they show: colour bands, folded
 * lists, figures, charts and the activity row that hosts a widget. A test fills a payload, passes
 * it to a view's constructor and reads the result back from the widget tree, by type, by object
 * name or through the label texts. The tests never spin an event loop, so they check what a
 * constructor, a setter or a click has done by the time it returns. The default locale is the one
 * piece of process-wide state they change.
 */
#include "Views/Assistant/ActivityRow.h"
#include "Views/Assistant/AgentListWidgets.h"
#include "Views/Assistant/AgentTileWidgets.h"
#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/AgentWidgetRules.h"
#include "Views/Assistant/AgentWidgetView.h"
#include "Views/Assistant/HistoryWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Velmora::Views;
using namespace Velmora::Assistant;
using Polarity = AgentMetricCell::Polarity;

namespace {

// Searches all descendants, not just direct children, and ignores visibility, so a text found here
// was built but may still be hidden. Empty labels are left out. Button captions are missing
// because a button is not a QLabel.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

} // namespace

TEST(AgentWidgetRulesTest, ScoresTakeTheirBandByDirection)
{
    // The scores sit on both sides of each border. With positive polarity, below 20 is poor, 20 to
    // 49 is fair and 50 up is good. With inverse polarity, below 45 is good, 45 to 69 is fair and
    // 70 up is poor. The two scales are not mirror images: 45 is fair in both, while 19 is poor in
    // one and good in the other.
    const struct
    {
        int score;
        PaletteRole positive;
        PaletteRole inverse;
    } cases[] = {
        {-1, PaletteRole::poor, PaletteRole::good},  {0, PaletteRole::poor, PaletteRole::good},
        {19, PaletteRole::poor, PaletteRole::good},  {20, PaletteRole::fair, PaletteRole::good},
        {44, PaletteRole::fair, PaletteRole::good},  {45, PaletteRole::fair, PaletteRole::fair},
        {49, PaletteRole::fair, PaletteRole::fair},  {50, PaletteRole::good, PaletteRole::fair},
        {69, PaletteRole::good, PaletteRole::fair},  {70, PaletteRole::good, PaletteRole::poor},
        {100, PaletteRole::good, PaletteRole::poor},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(agentScoreRole(c.score, Polarity::positive), c.positive) << c.score;
        EXPECT_EQ(agentScoreRole(c.score, Polarity::inverse), c.inverse) << c.score;
        // Neutral polarity takes the primary colour at each score, so the bands play no part in
        // it.
        EXPECT_EQ(agentScoreRole(c.score, Polarity::neutral), PaletteRole::primary) << c.score;
    }
    // A missing score has no band, so even positive polarity falls back to the primary colour,
    // unlike a score of 0, which is poor.
    EXPECT_EQ(agentMetricRole(std::nullopt, Polarity::positive), PaletteRole::primary);
}

TEST(AgentWidgetsTest, ListsFoldToTheirLimitAndOpenWithTheirCount)
{
    // Builds a keyword table of n rows with plain filler figures. Like the two builders below it
    // returns an AgentWidget, so that three different table types fit the one field of the case
    // table.
    const auto keywords = [](int n) {
        AgentKeywordTable table{QStringLiteral("Keywords"), {}};
        for (int i = 0; i < n; ++i)
            table.rows.append({QStringLiteral("term %1").arg(i), 40, 30, {}, 5, {}, {}});
        return AgentWidget(table);
    };
    const auto terms = [](int n) {
        AgentTermTable table{QStringLiteral("Terms"), std::nullopt, {}};
        for (int i = 0; i < n; ++i)
            table.rows.append({QStringLiteral("term %1").arg(i), 40, 30, std::nullopt, false});
        return AgentWidget(table);
    };
    const auto apps = [](int n) {
        AgentAppTable table{QStringLiteral("Apps"), {}};
        for (int i = 0; i < n; ++i)
            table.rows.append({i + 1, QStringLiteral("App %1").arg(i), {}, {}, 4.5, 1200, {}, {}});
        return AgentWidget(table);
    };
    // Each kind is tried at its limit and one row past it. Keywords and apps fold at 6 rows and
    // terms at 8, and a list exactly at its limit gets no toggle. An empty table still has to
    // produce a list, with 0 visible rows.
    const struct
    {
        const char *name;
        AgentWidget widget;
        int folded;
        bool toggle;
    } cases[] = {
        {"6 keywords", keywords(6), 6, false}, {"7 keywords", keywords(7), 6, true},
        {"8 terms", terms(8), 8, false},       {"9 terms", terms(9), 8, true},
        {"6 apps", apps(6), 6, false},         {"7 apps", apps(7), 6, true},
        {"no keywords", keywords(0), 0, false},
    };
    for (const auto &c : cases) {
        AgentWidgetView view(c.widget);
        auto *list = view.findChild<AgentFoldingList *>();
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(list->visibleRows(), c.folded) << c.name;
        // This has to be an ASSERT, because the lines below dereference the toggle when the case
        // expects one.
        ASSERT_EQ(list->toggle() != nullptr, c.toggle) << c.name;
        if (!c.toggle)
            continue;
        // This holds only because a case with a toggle is exactly one row over its limit, for
        // example 7 keywords folded to 6. A case with more surplus rows would need its own total.
        const int total = c.folded + 1;
        EXPECT_EQ(list->toggle()->text(), QStringLiteral("Show all %1").arg(total)) << c.name;
        // QAbstractButton::click() emits its signal before it returns, so the new row count can be
        // read on the next line. The second click below proves that the list folds back to its
        // limit.
        list->toggle()->click();
        EXPECT_EQ(list->visibleRows(), total) << c.name;
        EXPECT_EQ(list->toggle()->text(), QStringLiteral("Show less")) << c.name;
        list->toggle()->click();
        EXPECT_EQ(list->visibleRows(), c.folded) << c.name;
    }
}

// An app row's figures read as on every other screen whatever the user's locale: "4.5" beside
// "$117.3K" and "1.2K ratings", never "4,5".
TEST(AgentWidgetsTest, AppRowFiguresAreTheSameUnderEveryLocale)
{
    AgentAppTable table{QStringLiteral("Apps"), {}};
    table.rows.append({1, QStringLiteral("Calm"), {}, QStringLiteral("Sleep better"), 4.5, 1200, 117'300, QStringLiteral("us")});
    // Builds a new view on each call, so that its figures are formatted under whatever default
    // locale is set at that moment. A view kept from an earlier call would prove nothing.
    const auto texts = [&] {
        AgentWidgetView view{AgentWidget(table)};
        return labelTexts(view);
    };
    const QStringList english = texts();
    // Checks the baseline itself. Without this, a run whose figures all read "4,5" would still
    // find the lists equal below.
    EXPECT_TRUE(english.contains(QStringLiteral("4.5"))) << english.join(u'|').toStdString();
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        const QStringList local = texts();
        // The default locale is process-wide, so it is set to US English before the comparison and
        // before any later test runs.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(local, english) << locale.name().toStdString();
    }
}

TEST(AgentWidgetsTest, KeywordRowsShowDashesForMissingFiguresAndAnArrowOnlyForAMove)
{
    // The first row has no figures and a change of 0, the second has moved by 3 and the third by
    // -2. A change of 0 is present but is not a move, so that row must get no arrow.
    AgentKeywordTable table{QStringLiteral("Tracked keywords"),
                            {{QStringLiteral("habit"), std::nullopt, std::nullopt, {}, std::nullopt, 0, {}},
                             {QStringLiteral("streak"), 55, 71, {}, 12, 3, {}},
                             {QStringLiteral("goal"), 19, 44, {}, 30, -2, {}}}};
    AgentWidgetView view(table);
    const QStringList texts = labelTexts(view);
    EXPECT_TRUE(texts.contains(QStringLiteral("TRACKED KEYWORDS"))) << "card titles in capitals";
    // QStringList::count compares whole strings, so only a label that is nothing but an en dash
    // counts.
    EXPECT_EQ(texts.count(QStringLiteral("\u2013")), 3) << "demand, difficulty and rank of the first row";
    EXPECT_TRUE(texts.contains(QStringLiteral("#12")));
    // The arrows are found by object name, so renaming them in the row widget breaks these two
    // checks.
    EXPECT_EQ(view.findChildren<QLabel *>(QStringLiteral("arrowUp")).size(), 1);
    EXPECT_EQ(view.findChildren<QLabel *>(QStringLiteral("arrowDown")).size(), 1);
}

TEST(AgentWidgetsTest, HistoryDrawsOnlyFromTwoRankedPointsAndCountsTheUnranked)
{
    const QDateTime day = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // What decides is the number of ranked points, not of measurements: three measurements with
    // one rank give no chart, while two ranked ones do. A null countLine means that no label may
    // mention missing rankings, which also covers the empty history.
    const struct
    {
        const char *name;
        QList<std::optional<int>> positions;
        bool chart;
        const char *countLine;
    } cases[] = {
        {"one ranked, two not", {12, std::nullopt, std::nullopt}, false, "2 of 3 measurements found no ranking."},
        {"two ranked", {12, 8}, true, nullptr},
        {"three ranked, one not", {12, std::nullopt, 8, 3}, true, "1 of 4 measurements found no ranking."},
        {"nothing at all", {}, false, nullptr},
    };
    for (const auto &c : cases) {
        AgentHistorySeries series{QStringLiteral("habit tracker"), {}};
        // Point i lies i days after the start, so the points are in date order. An empty position
        // stands for a measurement that found no ranking.
        for (qsizetype i = 0; i < c.positions.size(); ++i)
            series.points.append({day.addDays(i), c.positions.at(i), {}, {}});
        HistoryWidget view(series.points);
        EXPECT_EQ(view.chart() != nullptr, c.chart) << c.name;
        const QStringList texts = labelTexts(view);
        // The chart and this message exclude each other, so exactly one of them is present, even
        // for an empty series.
        EXPECT_EQ(texts.contains(QStringLiteral("Not enough ranked measurements to draw a line yet.")), !c.chart) << c.name;
        if (c.countLine)
            EXPECT_TRUE(texts.contains(QString::fromUtf8(c.countLine))) << c.name;
        else
            EXPECT_EQ(texts.filter(QStringLiteral("found no ranking")).size(), 0) << c.name;
    }
}

TEST(AgentWidgetsTest, CatmullRomCurvePassesThroughEveryPointWithoutOvershootOnAStraightLine)
{
    const QList<QPointF> points{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const QList<QPointF> curve = catmullRomCurve(points, 4);
    // Four points make three segments of 4 steps each, plus the starting point, so 13 in all.
    // Input point i therefore lands at index i * 4, for example (2, 2) at index 8.
    ASSERT_EQ(curve.size(), 1 + 3 * 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(curve.at(i * 4).x(), points.at(i).x(), 1e-9);
        EXPECT_NEAR(curve.at(i * 4).y(), points.at(i).y(), 1e-9);
    }
    // The input lies on the line y = x, so a sample whose coordinates differ has left the line.
    for (const QPointF &p : curve)
        EXPECT_NEAR(p.x(), p.y(), 1e-9);
}

TEST(AgentWidgetsTest, StarsCampaignDotsAndChangeTintFollowTheirPayload)
{
    // Ratings of 3 and 0 out of five stars give 3 filled and 2 empty stars in the first review and
    // 5 empty ones in the second.
    ReviewWidget reviews({{QUuid::createUuid(), QStringLiteral("Great"), QStringLiteral("Tally"), 3, std::nullopt, false},
                          {QUuid::createUuid(), QStringLiteral("Meh"), QStringLiteral("Tally"), 0, std::nullopt, true}});
    EXPECT_EQ(reviews.findChildren<QLabel *>(QStringLiteral("starFilled")).size(), 3);
    EXPECT_EQ(reviews.findChildren<QLabel *>(QStringLiteral("starEmpty")).size(), 2 + 5);

    CampaignWidget campaigns({{1, QStringLiteral("Focus"), QStringLiteral("enabled"), std::nullopt, std::nullopt}});
    EXPECT_TRUE(labelTexts(campaigns).contains(QStringLiteral("shared budget")));

    // "Cannot increase spend" begins with the same letters as "Can increase spend", so a match on
    // "Can" alone would give it the warning icon.
    const struct
    {
        QString impact;
        const char *icon;
    } impacts[] = {{QStringLiteral("Can increase spend"), "impactWarning"},
                   {QStringLiteral("No effect on spend"), "impactSafe"},
                   {QStringLiteral("Cannot increase spend"), "impactSafe"}};
    for (const auto &c : impacts) {
        ChangeWidget change({QStringLiteral("Raise the cap"), {}, c.impact, std::nullopt});
        EXPECT_TRUE(change.findChild<QLabel *>(QString::fromLatin1(c.icon))) << c.impact.toStdString();
    }
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("line %1").arg(i));
    ChangeWidget tenDetails({QStringLiteral("Add keywords"), ten, QStringLiteral("Can increase spend"), std::nullopt});
    const QStringList texts = labelTexts(tenDetails);
    EXPECT_TRUE(texts.contains(QStringLiteral("line 7")));
    EXPECT_FALSE(texts.contains(QStringLiteral("line 8")));
    EXPECT_TRUE(texts.contains(QStringLiteral("and 2 more")));
}

TEST(AgentWidgetsTest, MetricsAndChangesStandWithoutACardAndFixedTitlesNameTheRest)
{
    // Empty payloads are enough here, because these titles depend on the payload's type and not on
    // its content. No value at all, rather than an empty title, means that the widget stands
    // without a card.
    EXPECT_EQ(AgentWidgetView::cardTitle(QList<AgentMetricCell>()), std::nullopt);
    EXPECT_EQ(AgentWidgetView::cardTitle(AgentChangeCard()), std::nullopt);
    EXPECT_EQ(AgentWidgetView::cardTitle(QList<AgentThemeCell>()), QStringLiteral("What their users keep asking for"));
    EXPECT_EQ(AgentWidgetView::cardTitle(QList<AgentReviewCell>()), QStringLiteral("Recent reviews"));
    EXPECT_EQ(AgentWidgetView::cardTitle(QList<AgentCampaignCell>()), QStringLiteral("Apple Search Ads"));
    AgentWidgetView metrics(QList<AgentMetricCell>{{QStringLiteral("Demand"), QStringLiteral("62"), 62, Polarity::positive, {}}});
    EXPECT_EQ(metrics.findChild<AgentCard *>(), nullptr);
}

TEST(AgentWidgetsTest, ActivityRowShowsItsWidgetAtFirstAndTheChevronHidesIt)
{
    AgentActivityEntry entry;
    entry.tool = QStringLiteral("keywords");
    entry.title = QStringLiteral("Reading keywords");
    entry.startedAt = QDateTime::currentDateTimeUtc();
    ActivityRow row(entry, false);
    // The row itself is never shown, so isVisible() would be false for all its children.
    // isVisibleTo asks whether the child would appear if the row did.
    EXPECT_FALSE(row.widgetToggle()->isVisibleTo(&row)) << "no widget, no chevron";
    EXPECT_EQ(row.widgetView(), nullptr);

    entry.state = AgentActivityEntry::State::done();
    entry.finishedAt = entry.startedAt.addSecs(2);
    entry.widget = AgentKeywordTable{QStringLiteral("Keywords"), {{QStringLiteral("habit"), 40, 30, {}, 5, {}, {}}}};
    row.setActivity(entry);
    ASSERT_NE(row.widgetView(), nullptr);
    EXPECT_TRUE(row.widgetToggle()->isVisibleTo(&row));
    EXPECT_TRUE(row.widgetView()->isVisibleTo(&row));
    // Kept to compare addresses after the second update, which shows that the view was reused and
    // not replaced by an equal one.
    AgentWidgetView *view = row.widgetView();
    row.widgetToggle()->click();
    EXPECT_FALSE(row.widgetView()->isVisibleTo(&row));
    // Passes the same entry again. A rebuilt view would come back visible and undo the click on
    // the chevron.
    row.setActivity(entry);
    EXPECT_EQ(row.widgetView(), view) << "a later update keeps the widget and the user's choice";
    EXPECT_FALSE(row.widgetView()->isVisibleTo(&row));
}
