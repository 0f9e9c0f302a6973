/*
 * Checks the written answers drawn from search demand, difficulty and the ranking apps: a verdict,
 * a grade and a sentence or more of evidence. Tables of cases sit on both sides of many thresholds
 * to pin the verdicts, and full-string comparisons pin the evidence, including which clauses
 * vanish when a figure is unknown. Helpers build apps with just the fields the answers weigh. The
 * tests share a fixture because the expected texts contain numbers written the US way, and the
 * default locale belongs to the whole process.
 */
#include "Research/QuestionAnswer.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Services::MetricGrade;
using Services::RelatedSearch;

namespace {

// An absent reviewsPerDay or revenue means unknown, not zero, and the evidence drops clauses that
// rest on it. Ratings default to 4.5 from 100 raters, so apps built with the default count weigh
// the same in an average.
AppMonetization appOf(MonetizationModel model, std::optional<double> reviewsPerDay = std::nullopt, double rating = 4.5,
                      qint64 ratingCount = 100, std::optional<double> revenue = std::nullopt)
{
    AppMonetization app;
    app.model = model;
    app.reviewsPerDay = reviewsPerDay;
    app.rating = rating;
    app.ratingCount = ratingCount;
    app.estMonthlyRevenue = revenue;
    return app;
}

// The paying apps are all freemium, so a list built here contains no subscription. The reliability
// cases depend on that.
QList<AppMonetization> appsOf(int paying, int free, std::optional<double> reviewsEach = std::nullopt)
{
    QList<AppMonetization> apps;
    for (int i = 0; i < paying; ++i)
        apps.append(appOf(MonetizationModel::freemium, reviewsEach));
    for (int i = 0; i < free; ++i)
        apps.append(appOf(MonetizationModel::free, reviewsEach));
    return apps;
}

RelatedSearch related(const QString &term, int demand, bool viaExpansion = false)
{
    return RelatedSearch{term, demand, 3, viaExpansion};
}

class QuestionAnswerTest : public ::testing::Test
{
protected:
    // Expected evidence has grouped digits such as 9,750, which would differ under another default
    // locale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default outlives the test, so it is put back to the C locale for tests that run later in
    // the same process.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

// A related search has to score at least 50 and also beat the exact term by more than a set lead.
// For demand 45 the bar is 45 + 20 = 65, so 70 qualifies and 60 does not.
TEST_F(QuestionAnswerTest, StrongerRelatedSearchNeedsFiftyAndATwentyPointLead)
{
    struct Case { int demand; QList<RelatedSearch> related; std::optional<QString> expected; };
    const QList<Case> cases{
        {45, {related("a", 70)}, "a"},
        {45, {related("a", 60)}, std::nullopt},         // not above 65
        {-5, {related("a", 49)}, std::nullopt},         // below 50: never
        {-5, {related("a", 50)}, "a"},                  // a negative demand counts as 0
        {10, {related("a", 80), related("b", 90), related("c", 90)}, "b"}, // highest, first of equals
        {10, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        // The result is reduced to its term so that one comparison covers both which search was
        // chosen and that none was.
        const auto found = QuestionAnswer::strongerRelatedSearch(c.demand, c.related);
        EXPECT_EQ(found ? std::optional<QString>(found->term) : std::nullopt, c.expected) << c.demand;
    }
    // An absent list, as opposed to an empty one, also gives no stronger search.
    EXPECT_FALSE(QuestionAnswer::strongerRelatedSearch(10, std::nullopt));
}

// The rows fit a sum of two tiers from 0 to 2. Demand steps up at 20 and 50; activity steps up at
// 1 review a day and again between 4 and 6. A sum of 0 is "Not much", 1 or 2 is "Moderately", and
// 3 or more is "Yes, in real volume". Demand 35 with 6 reviews makes 1 + 2 = 3, while demand 10
// with 9 reviews makes only 0 + 2.
TEST_F(QuestionAnswerTest, UsageVolumeGrid)
{
    struct Case { int demand; double reviewsPerDay; const char *verdict; MetricGrade grade; };
    const QList<Case> cases{
        {35, 6, "Yes, in real volume", MetricGrade::high}, {35, 4, "Moderately", MetricGrade::medium},
        {10, 0.5, "Not much", MetricGrade::low},           {10, 1, "Moderately", MetricGrade::medium},
        {10, 9, "Moderately", MetricGrade::medium},        {19, 0, "Not much", MetricGrade::low},
        {20, 0, "Moderately", MetricGrade::medium},        {50, 0.9, "Moderately", MetricGrade::medium},
        {50, 1, "Yes, in real volume", MetricGrade::high},
    };
    for (const Case &c : cases) {
        const auto answer = QuestionAnswer::usageVolume(c.demand, std::nullopt, {appOf(MonetizationModel::free, c.reviewsPerDay)});
        EXPECT_EQ(answer.verdict, QString::fromUtf8(c.verdict)) << c.demand << " " << c.reviewsPerDay;
        EXPECT_EQ(answer.grade, c.grade) << c.demand << " " << c.reviewsPerDay;
    }
}

TEST_F(QuestionAnswerTest, UsageEvidenceNamesTheRelatedSearchAndTheActivity)
{
    // Without apps there is no activity to report, so the evidence stops after the demand
    // sentence.
    const auto quiet = QuestionAnswer::usageVolume(45, std::nullopt, {});
    EXPECT_EQ(quiet.question, QStringLiteral("Do people use this in volume?"));
    EXPECT_EQ(quiet.evidence, QStringLiteral("Search demand is 45/100 for this exact term."));

    // The related search lifts the tier to 2; 2.5 + 4 reviews a day make 6.5 (shown as 7) and 9,750 downloads.
    const auto lifted = QuestionAnswer::usageVolume(45, related("habit tracker", 70, true),
                                                    {appOf(MonetizationModel::free, 2.5), appOf(MonetizationModel::paid, 4),
                                                     appOf(MonetizationModel::free)});
    EXPECT_EQ(lifted.verdict, QStringLiteral("Yes, in real volume"));
    EXPECT_EQ(lifted.evidence,
              QStringLiteral("Your exact wording scores 45/100, but the need behind it is searched as \"habit tracker\" at "
                             "70/100, found through the market's own vocabulary. The ranking apps collect ~7 written "
                             "reviews a day between them, roughly 9,750 downloads/day (est.)."));
    // A related search that did not come through expansion loses the clause about the market's own
    // vocabulary, so the sentence ends at its score.
    EXPECT_TRUE(QuestionAnswer::usageVolume(45, related("x", 70), {}).evidence.endsWith(QStringLiteral("at 70/100.")));
}

TEST_F(QuestionAnswerTest, PaidSplit)
{
    // The grade follows the share of apps that charge: 3 of 10 is medium, 5 of 10 is high, and
    // none is low.
    const auto three = QuestionAnswer::paidSplit(appsOf(3, 7));
    EXPECT_EQ(three.verdict, QStringLiteral("3 charge, 7 are free"));
    EXPECT_EQ(three.grade, MetricGrade::medium);
    EXPECT_EQ(three.evidence, QStringLiteral("3 of the top 10 apps monetize.")) << "no activity: nothing more";
    EXPECT_EQ(QuestionAnswer::paidSplit(appsOf(5, 5)).grade, MetricGrade::high);

    const auto none = QuestionAnswer::paidSplit(appsOf(0, 4));
    EXPECT_EQ(none.verdict, QStringLiteral("All 4 are free"));
    EXPECT_EQ(none.grade, MetricGrade::low);
    EXPECT_EQ(none.evidence, QStringLiteral("No app in the top 4 charges users at all."));

    // 3 of 8 reviews a day go to the paying app: 37.5% shows as 38.
    QList<AppMonetization> active{appOf(MonetizationModel::subscription, 3), appOf(MonetizationModel::free, 5)};
    EXPECT_EQ(QuestionAnswer::paidSplit(active).evidence,
              QStringLiteral("1 of the top 2 apps monetize. Apps that charge capture ~38% of the niche's current "
                             "activity, so free apps soak up most of the usage."));
    // Now 5 of 10 reviews a day go to the paying app. Exactly half is already enough for the
    // closing clause to turn in favour of paying products.
    active[0].reviewsPerDay = 5;
    EXPECT_TRUE(QuestionAnswer::paidSplit(active).evidence.endsWith(QStringLiteral("so paying products hold their own here.")));
}

// A lone paying app is judged by its rating, with 4.0 the first value to reach "Somewhat". Two
// paying apps reach it even at 2.0. "Yes, reliably" is shown for three paying apps with a
// subscription among them and an average of 4.5; the same mix at 4.2 stays at "Somewhat", and so
// do three well-rated apps without a subscription.
TEST_F(QuestionAnswerTest, PayingReliabilityVerdicts)
{
    struct Case { QList<AppMonetization> apps; const char *verdict; MetricGrade grade; };
    const QList<Case> cases{
        {{appOf(MonetizationModel::paid, {}, 3.9)}, "Weakly", MetricGrade::low},
        {{appOf(MonetizationModel::paid, {}, 4.0)}, "Somewhat", MetricGrade::medium},
        {{appOf(MonetizationModel::paid, {}, 2.0), appOf(MonetizationModel::paid, {}, 2.0)}, "Somewhat", MetricGrade::medium},
        {appsOf(3, 0), "Somewhat", MetricGrade::medium}, // 4.5 on average, but no subscription
        {{appOf(MonetizationModel::subscription), appOf(MonetizationModel::paid), appOf(MonetizationModel::freemium)},
         "Yes, reliably", MetricGrade::high},
        {{appOf(MonetizationModel::subscription, {}, 4.2), appOf(MonetizationModel::paid, {}, 4.2), appOf(MonetizationModel::paid, {}, 4.2)},
         "Somewhat", MetricGrade::medium},
        {appsOf(0, 3), "No", MetricGrade::low},
    };
    for (const Case &c : cases) {
        const auto answer = QuestionAnswer::payingReliability(c.apps, std::nullopt, QStringLiteral("us"));
        EXPECT_EQ(answer.verdict, QString::fromUtf8(c.verdict)) << c.verdict;
        EXPECT_EQ(answer.grade, c.grade) << c.verdict;
    }
    // A typical price is passed in, yet the evidence leaves it out because no app in the list
    // charges.
    EXPECT_EQ(QuestionAnswer::payingReliability(appsOf(0, 3), 4.99, QStringLiteral("us")).evidence,
              QStringLiteral("Every top app is free, so nobody has proven users will pay in this niche."));
}

TEST_F(QuestionAnswerTest, PayingEvidenceWeighsRatingsAndWritesTheStorefrontsMoney)
{
    // 4.8 from 1000 ratings and 3.0 from none (weight 1) average 4.798, shown as 4.8.
    const QList<AppMonetization> apps{appOf(MonetizationModel::subscription, 3, 4.8, 1000, 20000),
                                      appOf(MonetizationModel::freemium, 1, 3.0, 0, 2425),
                                      appOf(MonetizationModel::free, 4)};
    EXPECT_EQ(QuestionAnswer::payingReliability(apps, 4.99, QStringLiteral("us")).evidence,
              QStringLiteral("2 top apps charge (1 via subscription) at ~$4.99 typical, and their paying users rate "
                             "them 4.8★ on average with ~50% of the niche's activity, adding ~$22.4K/mo in new "
                             "revenue (est.)."));
    const QString yen = QuestionAnswer::payingReliability(apps, 1200, QStringLiteral("jp")).evidence;
    EXPECT_TRUE(yen.contains(QStringLiteral(" at ~¥1200 typical"))) << yen.toStdString();
    // The evidence also includes a revenue figure, so searching the whole text for a dollar sign
    // covers that amount as well as the typical price.
    EXPECT_FALSE(yen.contains(QLatin1Char('$'))) << yen.toStdString();
    const QString unknown = QuestionAnswer::payingReliability(apps, 3, QStringLiteral("zz")).evidence;
    EXPECT_FALSE(unknown.contains(QLatin1Char('$'))) << "no sign rather than a wrong one: " << unknown.toStdString();

    // No price, no review rate and no revenue: the three clauses built on them disappear, and the
    // remaining text must still read as one sentence.
    const QList<AppMonetization> quiet{appOf(MonetizationModel::paid)};
    EXPECT_EQ(QuestionAnswer::payingReliability(quiet, std::nullopt, QStringLiteral("us")).evidence,
              QStringLiteral("1 top apps charge (none via subscription), and their paying users rate them 4.5★ on average."));
}

// Demand picks the row and difficulty the verdict within it. At demand 60 the lane closes at
// difficulty 70; at demand 10 the verdict changes at 45. Demand 30 has three steps, shown at 10,
// 50 and 70, and adds no closing sentence.
TEST_F(QuestionAnswerTest, OpportunityGridAndClosingSentence)
{
    struct Case { int demand; int difficulty; bool related; bool requests; const char *verdict; MetricGrade grade; const char *ending; };
    const QList<Case> cases{
        {60, 69, false, false, "Open lane", MetricGrade::high, " People want this and the current apps are beatable. Move."},
        {60, 70, false, false, "Proven but crowded", MetricGrade::medium, " The demand is proven; winning takes an angle the leaders miss."},
        {60, 90, false, true, "Proven but crowded", MetricGrade::medium,
         " The demand is proven; the leaders' own users are asking for things nobody ships (below). That gap is the way in."},
        {10, 44, false, false, "Unproven space", MetricGrade::low,
         " Nobody searches it and nobody builds for it: either dead, or genuinely new. Check the searches people DO make around it before walking away."},
        {10, 45, false, false, "Supply without demand", MetricGrade::low, " Many apps fight over little search. Hard to justify entering."},
        {30, 10, false, false, "Quiet niche, low bar", MetricGrade::medium, ""},
        {30, 50, false, false, "Balanced field", MetricGrade::medium, ""},
        {30, 70, false, false, "Crowded for its size", MetricGrade::low, ""},
    };
    for (const Case &c : cases) {
        // A single default-built request is enough for the requests case, since what matters here
        // is that the list is not empty. It changes the closing sentence of a crowded, proven
        // niche and leaves the verdict alone.
        const auto answer = QuestionAnswer::opportunity(c.demand, std::nullopt, c.difficulty, 12,
                                                        c.requests ? QList<FeatureRequest>{FeatureRequest{}} : QList<FeatureRequest>{});
        // The opening sentence is rebuilt from the case's own numbers, so the table only has to
        // hold the ending, and an empty ending means nothing may follow.
        const QString start = QStringLiteral("Demand %1/100 vs 12 competing apps at difficulty %2/100.").arg(c.demand).arg(c.difficulty);
        EXPECT_EQ(answer.verdict, QString::fromUtf8(c.verdict)) << c.demand << "/" << c.difficulty;
        EXPECT_EQ(answer.grade, c.grade) << c.demand << "/" << c.difficulty;
        EXPECT_EQ(answer.evidence, start + QString::fromUtf8(c.ending)) << c.demand << "/" << c.difficulty;
    }
    // A related search lifts the demand shown and the tier; a low tier with one says nothing more.
    EXPECT_EQ(QuestionAnswer::opportunity(10, related("x", 75), -4, 3, {}).evidence,
              QStringLiteral("Demand 75/100 vs 3 competing apps at difficulty 0/100. People want this and the current apps are beatable. Move."));
    // Demand rises only from 5 to 15, which is still low. The usual closing line tells the reader
    // to check related searches, and here one is already known, so the evidence ends after the
    // numbers.
    EXPECT_EQ(QuestionAnswer::opportunity(5, related("x", 15), 10, 3, {}).evidence,
              QStringLiteral("Demand 15/100 vs 3 competing apps at difficulty 10/100."));
}
