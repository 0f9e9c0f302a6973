/*
 * Checks how market figures become words, colours and sentences, and how the section and its rows
 * display them. The graders are tested on both sides of their bounds. One section is then taken
 * from loading through ever fuller summaries and back to loading, with pending deletions flushed
 * after each change so that only current widgets are counted. Motion and locale are settings of
 * the whole process, so each test starts by setting them to known values.
 */
#include "Views/Kit/FeatureRequestRow.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Rankings/MarketGrades.h"
#include "Views/Rankings/MarketReadSection.h"
#include "Views/Rankings/MarketTermRow.h"
#include "Views/Rankings/SkeletonBar.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Research::MarketPulse;
using Research::MarketSummary;
using Research::MarketTerm;

namespace {

// Motion is switched on here because the placeholder animation is itself under test. Teardown
// switches it off and clears the reduced setting, so neither leaks into tests that run later in
// the same process.
class MarketReadSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Motion::setEnabled(true);
        Motion::setReduceMotion(false);
    }
    void TearDown() override
    {
        Motion::setReduceMotion(false);
        Motion::setEnabled(false);
    }

    // Terms differ in name and in their first figure, which rises from 40. A count of zero gives a
    // summary that exists but holds no terms, which is not the same as having no summary.
    static MarketSummary summaryOf(int terms, std::optional<MarketPulse> pulse)
    {
        QList<MarketTerm> list;
        for (int i = 0; i < terms; ++i)
            list.append({QStringLiteral("term %1").arg(i), 40 + i, 50, 30});
        return MarketSummary::of(QStringLiteral("Games"), list, pulse);
    }
    // The requests are numbered so that the rows differ, and carry a fixed date so that nothing
    // depends on the day of the run. The eight sampled apps reappear in the pulse sentence.
    static MarketPulse pulseOf(double reviewsPerDay, int requests)
    {
        MarketPulse pulse;
        pulse.reviewsPerDay = reviewsPerDay;
        pulse.appsSampled = 8;
        for (int i = 0; i < requests; ++i)
            pulse.requests.append({QStringLiteral("Please add dark mode %1").arg(i), QStringLiteral("Game %1").arg(i), 4,
                                   QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), false});
        return pulse;
    }

    static QString labelText(const QWidget &section, const char *name)
    {
        const auto *label = section.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("(none)");
    }
    // The last argument is a null pointer used only for its type, which names the class to count;
    // it is never dereferenced. A missing box gives -1, so it cannot pass for an empty one. Only
    // direct children count, so a bar nested inside a placeholder row is not taken for one of the
    // box's own.
    static int countIn(const QWidget &section, const char *box, auto type)
    {
        const auto *found = section.findChild<QWidget *>(QLatin1String(box));
        if (!found)
            return -1;
        return int(found->findChildren<decltype(type)>(QString(), Qt::FindDirectChildrenOnly).size());
    }
};

} // namespace

TEST_F(MarketReadSectionTest, FiguresAreGradedAtTheirBounds)
{
    struct Case
    {
        // A function pointer lets one table cover all three graders.
        MarketGrade (*grade)(int);
        int figure;
        const char *word;
        PaletteRole colour;
    };
    // Each pair stands on either side of a bound, and the bound itself belongs to the higher
    // grade. Competition runs the other way in colour: low is good and high is poor.
    const Case cases[] = {
        {demandGrade, 19, "Low", PaletteRole::poor},          {demandGrade, 20, "Medium", PaletteRole::fair},
        {demandGrade, 49, "Medium", PaletteRole::fair},       {demandGrade, 50, "High", PaletteRole::good},
        {competitionGrade, 44, "Low", PaletteRole::good},     {competitionGrade, 45, "Medium", PaletteRole::fair},
        {competitionGrade, 69, "Medium", PaletteRole::fair},  {competitionGrade, 70, "High", PaletteRole::poor},
        {opportunityGrade, 34, "Low", PaletteRole::poor},     {opportunityGrade, 35, "Medium", PaletteRole::fair},
        {opportunityGrade, 59, "Medium", PaletteRole::fair},  {opportunityGrade, 60, "High", PaletteRole::good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figure);
        EXPECT_EQ(c.grade(c.figure), (MarketGrade{QString::fromLatin1(c.word), c.colour}));
    }
    EXPECT_EQ(popularityColour(39), PaletteRole::poor);
    EXPECT_EQ(popularityColour(40), PaletteRole::fair);
    EXPECT_EQ(popularityColour(70), PaletteRole::good);
}

TEST_F(MarketReadSectionTest, ActivityBandsTakeTheirLowerBoundAndTheEstimateIsRoundedAndGrouped)
{
    // A band starts at its bound: 0.99 is quiet and 1 is warm. Active and hot share a colour, so
    // only the word tells them apart.
    const std::pair<double, MarketGrade> cases[] = {
        {0.99, {"Quiet", PaletteRole::poor}},  {1, {"Warm", PaletteRole::fair}},      {4.99, {"Warm", PaletteRole::fair}},
        {5, {"Active", PaletteRole::good}},    {19.99, {"Active", PaletteRole::good}}, {20, {"Hot", PaletteRole::good}},
    };
    for (const auto &[reviews, grade] : cases) {
        SCOPED_TRACE(reviews);
        EXPECT_EQ(marketActivity(reviews), grade);
    }
    // The expected figures fit 1,500 downloads for each written review: 2.35 × 1,500 = 3,525.
    EXPECT_EQ(downloadEstimate(2.35), QStringLiteral("3,525"));
    // Halves go away from zero.
    EXPECT_EQ(downloadEstimate(0.0003), QStringLiteral("0"));
    // Half a download becomes 1, while the 0.45 of the line above becomes 0.
    EXPECT_EQ(downloadEstimate(1.0 / 3000), QStringLiteral("1"));
    // The sentence rounds the reviews to one decimal, but the estimate starts from the unrounded
    // value; 2.4 would have given 3,600.
    EXPECT_EQ(MarketReadSection::pulseSentence(pulseOf(2.35, 0)),
              QStringLiteral("Leaders here earn 2.4 written reviews a day, roughly 3,525 downloads/day (est.) across the "
                             "top 8 apps."));
    // Both figures keep their form whatever the user's number format: never "2.4" beside "3.525".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German default is left in place; the next setup of this fixture puts US English back.
    EXPECT_TRUE(MarketReadSection::pulseSentence(pulseOf(2.35, 0)).startsWith(QStringLiteral("Leaders here earn 2.4 ")));
    EXPECT_EQ(downloadEstimate(2.35), QStringLiteral("3,525"));
}

TEST_F(MarketReadSectionTest, TheBasisLineSaysTermInTheSingularForOne)
{
    // Only a count of one takes the singular, so zero reads "terms". The place is inserted as
    // given.
    EXPECT_EQ(MarketReadSection::basisText(1, QStringLiteral("the Games category")),
              QStringLiteral("Based on 1 head term across the Games category"));
    EXPECT_EQ(MarketReadSection::basisText(0, QStringLiteral("the Games category")),
              QStringLiteral("Based on 0 head terms across the Games category"));
    EXPECT_EQ(MarketReadSection::basisText(12, QStringLiteral("x")), QStringLiteral("Based on 12 head terms across x"));
}

TEST_F(MarketReadSectionTest, EachBlockShowsPlaceholdersContentOrNothingByWhatTheSummaryHolds)
{
    // No summary means still loading and shows placeholders. A summary without terms, further
    // down, shows an empty list instead.
    MarketReadSection section(std::nullopt, QStringLiteral("Games Market"), QStringLiteral("the Games category"));
    // Loading: header bars, the pulse bar, ten term rows and three ask rows of placeholders.
    EXPECT_EQ(countIn(section, "marketHeader", static_cast<SkeletonBar *>(nullptr)), 2);
    EXPECT_EQ(countIn(section, "marketPulse", static_cast<SkeletonBar *>(nullptr)), 1);
    EXPECT_EQ(countIn(section, "headTerms", static_cast<SkeletonRow *>(nullptr)), 10);
    EXPECT_EQ(countIn(section, "asks", static_cast<SkeletonRow *>(nullptr)), 3);
    EXPECT_EQ(labelText(section, "activityWord"), QStringLiteral("(none)"));
    EXPECT_NE(section.findChild<QWidget *>(QStringLiteral("Opportunity")), nullptr);

    // A summary without a pulse keeps the pulse placeholder and hides the asks.
    section.setSummary(summaryOf(3, std::nullopt));
    // Replaced widgets wait for a deferred deletion and no event loop runs here. Without this
    // flush the old rows would still be found and counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compared with the verdict of an equal summary, so the test does not fix its wording.
    EXPECT_EQ(labelText(section, "marketVerdict"), summaryOf(3, std::nullopt).verdict());
    EXPECT_EQ(labelText(section, "marketBasis"), QStringLiteral("Based on 3 head terms across the Games category"));
    EXPECT_EQ(countIn(section, "marketPulse", static_cast<SkeletonBar *>(nullptr)), 1);
    EXPECT_EQ(countIn(section, "headTerms", static_cast<MarketTermRow *>(nullptr)), 3);
    // The whole block is gone once the deletions have run, not merely hidden.
    EXPECT_EQ(section.findChild<QWidget *>(QStringLiteral("marketAsks")), nullptr);

    // A pulse with no requests: its sentence shows, the asks stay hidden.
    section.setSummary(summaryOf(0, pulseOf(4.99, 0)));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(labelText(section, "activityWord"), QStringLiteral("Warm"));
    // The sentence rounds 4.99 to 5.0 while the word stays "Warm", so the band is chosen from the
    // unrounded figure.
    EXPECT_TRUE(labelText(section, "pulseSentence").startsWith(QStringLiteral("Leaders here earn 5.0 ")));
    EXPECT_EQ(countIn(section, "marketPulse", static_cast<SkeletonBar *>(nullptr)), 0);
    EXPECT_EQ(section.findChild<QWidget *>(QStringLiteral("marketAsks")), nullptr);
    // An empty term list leaves the box, empty.
    EXPECT_EQ(countIn(section, "headTerms", static_cast<MarketTermRow *>(nullptr)), 0);

    // Requests: one row each, in order.
    section.setSummary(summaryOf(2, pulseOf(20, 4)));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(labelText(section, "activityWord"), QStringLiteral("Hot"));
    EXPECT_EQ(countIn(section, "asks", static_cast<FeatureRequestRow *>(nullptr)), 4);
    EXPECT_EQ(countIn(section, "asks", static_cast<SkeletonRow *>(nullptr)), 0);

    // Back to loading.
    section.setSummary(std::nullopt);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(countIn(section, "headTerms", static_cast<SkeletonRow *>(nullptr)), 10);
    // Searches the whole section, so a row left behind outside its box would be found too.
    EXPECT_EQ(section.findChildren<MarketTermRow *>().size(), 0);
}

TEST_F(MarketReadSectionTest, ATermRowShowsItsOpportunityInItsGradeColour)
{
    // The expected 67 equals the mean of 64 and 100 - 30; the weak row's 10 equals the mean of 10
    // and 100 - 90.
    MarketTermRow strong({QStringLiteral("puzzle games"), 64, 70, 30});
    const auto *figure = strong.findChild<QLabel *>(QStringLiteral("opportunity"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->text(), QStringLiteral("67"));
    // The expected colour is worked out from the row's own palette, so the check holds for light
    // and dark themes alike.
    EXPECT_EQ(figure->palette().color(QPalette::WindowText), Palette::text(PaletteRole::good, strong.palette()));
    MarketTermRow weak({QStringLiteral("word search"), 10, 20, 90});
    figure = weak.findChild<QLabel *>(QStringLiteral("opportunity"));
    EXPECT_EQ(figure->text(), QStringLiteral("10"));
    EXPECT_EQ(figure->palette().color(QPalette::WindowText), Palette::text(PaletteRole::poor, weak.palette()));
    EXPECT_EQ(strong.height(), 48);
    EXPECT_EQ(MarketTermRow::gaugeHelp(QStringLiteral("Dem")), QStringLiteral("Demand"));
    EXPECT_EQ(MarketTermRow::gaugeHelp(QStringLiteral("Diff")), QStringLiteral("Difficulty"));
    // An abbreviation without a longer form comes back unchanged.
    EXPECT_EQ(MarketTermRow::gaugeHelp(QStringLiteral("Rev")), QStringLiteral("Rev"));
}

TEST_F(MarketReadSectionTest, PlaceholdersBreatheOnScreenUnlessMotionIsReduced)
{
    // The phase runs from 0 to 1 and the opacity falls to half in the middle. Both ends are equal,
    // so the cycle repeats without a jump.
    EXPECT_DOUBLE_EQ(SkeletonBar::opacityAt(0), 0.11);
    EXPECT_DOUBLE_EQ(SkeletonBar::opacityAt(0.5), 0.055);
    EXPECT_DOUBLE_EQ(SkeletonBar::opacityAt(1), 0.11);
    EXPECT_GT(SkeletonBar::opacityAt(0.25), 0.055);
    EXPECT_LT(SkeletonBar::opacityAt(0.25), 0.11);

    SkeletonBar moving(120, 11);
    EXPECT_FALSE(moving.isBreathing()) << "nothing moves before it is on screen";
    moving.show();
    EXPECT_TRUE(moving.isBreathing());
    moving.hide();
    EXPECT_FALSE(moving.isBreathing());

    // Set before the second bar is created and shown. That bar then rests at full placeholder
    // opacity instead of stopping somewhere in the cycle.
    Motion::setReduceMotion(true);
    SkeletonBar still(120, 11);
    still.show();
    EXPECT_FALSE(still.isBreathing());
    EXPECT_DOUBLE_EQ(still.fillOpacity(), 0.11);
}
