/*
 * Pins the arithmetic of the App Rating result and the listing score, without stores or network.
 * Tables of inputs go through ARResult::compute to check each component's curve, then the
 * weighting into one score, the band edges and the JSON form. The second half checks how check
 * verdicts average into a listing score and when a balance note appears. The expected numbers are
 * the contract: a changed curve, weight or rounding shows up here first.
 */
#include "Listing/ARResult.h"
#include "Listing/ListingScore.h"

#include "Support/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora;
using namespace Velmora::Listing;

namespace {

// The rows fill this by position, so the field order must match the tables. An empty pair of
// braces in a row leaves that optional without a value.
struct ComponentCase
{
    const char *name;
    qint64 ratings = 0;
    double average = 0;
    std::optional<double> mean;
    std::optional<qint64> rank;
    qint64 depth = 100;
    std::optional<double> perDay;
    ARComponent component = ARComponent::audience;
    int expected = 0;
};

TEST(ARResultTest, ComponentsFollowTheirCurves)
{
    using C = ARComponent;
    // NaN compares false with everything, so a plain "pace <= 0" test would let it through; its
    // row expects 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The audience rows fit 85 × ln(1 + ratings) / ln(1 + mean), capped at 100, with 60,000
    // standing in for a missing mean: 1,000 ratings give 85 × 6.909 / 11.002 = 53.4. The standing
    // rows fit 100 × (1 − ln rank / ln(depth + 1)): rank 10 of 100 gives 50.1. A rank of 0 or
    // beyond the depth scores like no rank.
    const ComponentCase cases[] = {
        {"no ratings, audience", 0, 5.0, std::nullopt, {}, 100, {}, C::audience, 0},
        {"no ratings, quality", 0, 5.0, std::nullopt, {}, 100, {}, C::quality, 0},
        {"1,000 ratings, no mean", 1000, 4, std::nullopt, {}, 100, {}, C::audience, 53},
        {"1,000 ratings at the mean", 1000, 4, 1000.0, {}, 100, {}, C::audience, 85},
        {"60,000 ratings, no mean", 60000, 4, std::nullopt, {}, 100, {}, C::audience, 85},
        {"20,000 against a mean of 500", 20000, 4, 500.0, {}, 100, {}, C::audience, 100},
        {"mean below 10 raised to 10", 5, 4, 3.0, {}, 100, {}, C::audience, 64},
        {"mean of 0 reads as none", 1000, 4, 0.0, {}, 100, {}, C::audience, 53},
        {"no chart rank", 10, 4, std::nullopt, std::nullopt, 100, {}, C::standing, 0},
        {"rank 1", 10, 4, std::nullopt, 1, 100, {}, C::standing, 100},
        {"rank 10 of 100", 10, 4, std::nullopt, 10, 100, {}, C::standing, 50},
        {"rank 50 of 100", 10, 4, std::nullopt, 50, 100, {}, C::standing, 15},
        {"rank 100 of 100", 10, 4, std::nullopt, 100, 100, {}, C::standing, 0},
        {"rank deeper than the depth", 10, 4, std::nullopt, 150, 100, {}, C::standing, 0},
        {"rank 0", 10, 4, std::nullopt, 0, 100, {}, C::standing, 0},
        {"no pace", 10, 4, std::nullopt, {}, 100, std::nullopt, C::momentum, 0},
        {"pace 0", 10, 4, std::nullopt, {}, 100, 0.0, C::momentum, 0},
        {"pace not a number", 10, 4, std::nullopt, {}, 100, nan, C::momentum, 0},
        {"pace 0.5", 10, 4, std::nullopt, {}, 100, 0.5, C::momentum, 25},
        {"pace 1", 10, 4, std::nullopt, {}, 100, 1.0, C::momentum, 50},
        {"pace 5", 10, 4, std::nullopt, {}, 100, 5.0, C::momentum, 66},
        {"pace 9.99", 10, 4, std::nullopt, {}, 100, 9.99, C::momentum, 85},
        {"pace 10", 10, 4, std::nullopt, {}, 100, 10.0, C::momentum, 87},
        {"pace 50", 10, 4, std::nullopt, {}, 100, 50.0, C::momentum, 96},
        {"pace 209", 10, 4, std::nullopt, {}, 100, 209.0, C::momentum, 100},
        {"pace 1,000", 10, 4, std::nullopt, {}, 100, 1000.0, C::momentum, 100},
        {"300 ratings of 4.0", 300, 4.0, std::nullopt, {}, 100, {}, C::quality, 50},
        {"10 ratings of 5.0", 10, 5.0, std::nullopt, {}, 100, {}, C::quality, 52},
        {"50 ratings of 3.0", 50, 3.0, std::nullopt, {}, 100, {}, C::quality, 43},
        {"1,000 ratings of 4.8", 1000, 4.8, std::nullopt, {}, 100, {}, C::quality, 81},
        {"an average of 0", 1000, 0.0, std::nullopt, {}, 100, {}, C::quality, 0},
    };
    // The quality rows fit an average pulled towards 4.0 as if by 300 more ratings, at 50 points
    // for each star above 3. Ten ratings of 5.0 give (1,200 + 50) / 310 = 4.03 and so 52, which
    // keeps a handful of perfect ratings from scoring high.
    for (const ComponentCase &c : cases) {
        const ARResult result = ARResult::compute(c.ratings, c.average, c.mean, c.rank, c.depth, c.perDay);
        EXPECT_EQ(result.component(c.component), c.expected) << c.name;
        // A component that scores zero is still present in a computed result.
        EXPECT_EQ(result.components.size(), 4) << c.name;
    }
    // Checked unrounded because the curve steps up here: from 1 to just under 10 the rows fit 50 +
    // 35 × (pace − 1) / 9, which gives 84.96 at 9.99, while 10 gives 86.96.
    EXPECT_NEAR(ARResult::momentumScore(10.0), 86.96, 0.005);
    // The last place of the chart is still worth a fraction of a point, although its rounded
    // component is 0.
    EXPECT_NEAR(ARResult::standingScore(100, 100), 0.2, 0.05);
}

TEST(ARResultTest, OverallWeighsTheRoundedComponents)
{
    using C = ARComponent;
    // The weights are 0.40, 0.20, 0.25 and 0.15 in this order: 29.2 + 4.4 + 14.75 + 11.85 = 60.2.
    EXPECT_EQ(ARResult::weightedScore({{C::audience, 73}, {C::standing, 22}, {C::momentum, 59}, {C::quality, 79}}), 60);
    EXPECT_EQ(bandOf(60), ARBand::strong);
    EXPECT_EQ(ARResult::weightedScore({{C::audience, 100}, {C::standing, 100}, {C::momentum, 100}, {C::quality, 100}}), 100);
    EXPECT_EQ(ARResult::weightedScore({}), 0);

    // A leading app end to end: 60,000 ratings of 4.8, rank 1, 50 a day.
    const ARResult leader = ARResult::compute(60000, 4.8, std::nullopt, 1, 100, 50.0);
    EXPECT_EQ(leader.components, (QMap<C, int>{{C::audience, 85}, {C::standing, 100}, {C::momentum, 96}, {C::quality, 90}}));
    EXPECT_EQ(leader.score, 92); // 34 + 20 + 24 + 13.5 = 91.5
    EXPECT_EQ(leader.band, ARBand::leading);
    // No data at all is a valid input and ends in the lowest band.
    const ARResult nothing = ARResult::compute(0, 0, std::nullopt, std::nullopt, 100, std::nullopt);
    EXPECT_EQ(nothing.score, 0);
    EXPECT_EQ(nothing.band, ARBand::invisible);
}

TEST(ARResultTest, BandEdges)
{
    // Both sides of each limit: a band includes its lower bound, so 75 is leading and 74 is
    // strong.
    const std::pair<int, ARBand> edges[] = {
        {100, ARBand::leading},     {75, ARBand::leading},      {74, ARBand::strong},   {55, ARBand::strong},
        {54, ARBand::established}, {35, ARBand::established}, {34, ARBand::emerging}, {15, ARBand::emerging},
        {14, ARBand::invisible},   {0, ARBand::invisible},
    };
    for (const auto &[score, band] : edges)
        EXPECT_EQ(bandOf(score), band) << score;
}

TEST(ARResultTest, CodedFormAndLenientDecoding)
{
    const ARResult result = ARResult::compute(1000, 4.8, 1000.0, 7, 100, 5.0);
    const QJsonObject coded = result.toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical lists.
    EXPECT_EQ(coded.keys(), (QStringList{"band", "components", "score"}));
    EXPECT_EQ(coded.value("band").toString(), arBandRawValue(result.band));
    EXPECT_EQ(coded.value("components").toObject().keys(), (QStringList{"audience", "momentum", "quality", "standing"}));
    EXPECT_EQ(ARResult::fromJson(coded), result);

    // A missing band is not worked out from the score: 61 would be strong by bandOf, yet it
    // decodes as invisible. A missing component reads as 0.
    const ARResult noBand = ARResult::fromJson(Support::parseObject(R"({"score":61,"components":{"audience":70}})"));
    EXPECT_EQ(noBand.band, ARBand::invisible);
    EXPECT_EQ(noBand.score, 61);
    EXPECT_EQ(noBand.component(ARComponent::standing), 0);
    // Unknown names and values of the wrong type are dropped one by one, so the valid momentum
    // figure survives its neighbours.
    const ARResult odd = ARResult::fromJson(
        Support::parseObject(R"({"score":40,"band":"famous","components":{"reach":9,"quality":"high","momentum":33}})"));
    EXPECT_EQ(odd.band, ARBand::invisible);
    EXPECT_EQ(odd.components, (QMap<ARComponent, int>{{ARComponent::momentum, 33}}));
    const ARResult noComponents = ARResult::fromJson(Support::parseObject(R"({"score":20,"band":"emerging"})"));
    EXPECT_TRUE(noComponents.components.isEmpty());
    EXPECT_EQ(noComponents.band, ARBand::emerging);
    // The score is the field that decoding insists on.
    EXPECT_THROW(ARResult::fromJson(Support::parseObject(R"({"band":"strong","components":{}})")), Support::JsonDecodeError);
}

QList<CheckVerdict> verdicts(int passes, int warnings, int failures, int unknowns)
{
    QList<CheckVerdict> list;
    list.fill(CheckVerdict::pass, passes);
    for (int i = 0; i < warnings; ++i)
        list.append(CheckVerdict::warn);
    for (int i = 0; i < failures; ++i)
        list.append(CheckVerdict::fail);
    // Unknowns go to the front, so an average that took the first entries as assessed would be
    // caught.
    for (int i = 0; i < unknowns; ++i)
        list.prepend(CheckVerdict::unknown);
    return list;
}

TEST(ListingScoreTest, AveragesTheAssessedChecks)
{
    // A pass counts 1, a warning 0.45 and a failure 0, so 10 + 4 × 0.45 = 11.8. The two unknowns
    // are left out of the divisor, which is 16 and not 18.
    EXPECT_EQ(listingScore(verdicts(10, 4, 2, 2)), 74); // 100 × 11.8 / 16 = 73.75
    // 8.45 of 10 is 84.5 exactly, which rounds up, not down to 84 as a float sum would.
    EXPECT_EQ(listingScore(verdicts(8, 1, 1, 0)), 85);
    EXPECT_EQ(listingScore(verdicts(0, 1, 0, 3)), 45);
    EXPECT_EQ(listingScore(verdicts(0, 0, 5, 0)), 0);
    // With nothing assessed there is no score, as opposed to the 0 that five failures earn.
    EXPECT_EQ(listingScore(verdicts(0, 0, 0, 4)), std::nullopt);
    EXPECT_EQ(listingScore(QList<CheckVerdict>{}), std::nullopt);
}

TEST(ListingScoreTest, BalanceNoteEdges)
{
    const QString pageFine = QStringLiteral(
        "Your listing is doing its job. The score is held back by audience, chart standing and growth, which are the "
        "parts a page cannot manufacture on its own: they follow from ranking for terms people actually search.");
    const QString pageWeak = QStringLiteral(
        "Your position is strong and your store page is the weak half. That is the good version of this problem, "
        "because the listing is the part you can change this afternoon.");
    struct Case
    {
        std::optional<int> listing;
        int overall;
        std::optional<QString> note;
    };
    // The first note needs a listing of at least 70 with an overall score below 35, the second a
    // listing below 40 with an overall of at least 60. Each limit is tried from both sides, and
    // without a listing score there is no note.
    const Case cases[] = {
        {70, 34, pageFine}, {69, 34, std::nullopt}, {70, 35, std::nullopt}, {39, 60, pageWeak},
        {40, 60, std::nullopt}, {39, 59, std::nullopt}, {std::nullopt, 80, std::nullopt}, {std::nullopt, 10, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listingBalanceNote(c.listing, c.overall), c.note) << c.listing.value_or(-1) << " " << c.overall;
}

TEST(ListingScoreTest, ComponentsHaveTheirOwnExplanations)
{
    QSet<QString> texts;
    for (ARComponent component : allARComponents()) {
        EXPECT_EQ(arComponentFromRawValue(arComponentRawValue(component)), component);
        texts.insert(explanation(component));
    }
    // The set merges equal texts, so a copied explanation would bring the count below four.
    EXPECT_EQ(texts.size(), 4);
    EXPECT_EQ(explanation(ARComponent::standing),
              "Where you appear in your category's free, paid and grossing charts. Absent scores zero rather than a low "
              "number, because most apps are absent.");
}

} // namespace
