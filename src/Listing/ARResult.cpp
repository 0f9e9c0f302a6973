/*
 * Turns an app's rating count, average, chart place and rating pace into a 0…100 listing score
 * with a band, and converts that result to and from JSON. compute runs four independent scoring
 * curves, rounds each to a whole number, weighs the rounded numbers into the overall score and
 * picks the band from that. The curves return 0 when their figure is absent or not positive, so a
 * missing input lowers the score and does not stop the calculation. The raw-value functions supply
 * the JSON strings, and their reverse lookups search those same strings.
 */
#include "Listing/ARResult.h"

#include "Services/MetricRounding.h"
#include "Support/Json.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Listing {

namespace {

// log10(201): the momentum curve reaches its cap at 209 ratings a day.
constexpr double momentumLogSpan = 2.303196057420489;
// The audience reference when no category mean is known: 60,000 ratings score 85.
constexpr double defaultAudienceReference = 60001;

// NaN needs its own test because std::clamp would hand it back unchanged, and it would then reach
// the integer rounding. Infinities end up at 0 or 100.
double clamped(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 100.0);
}

int componentValue(double value)
{
    return Services::roundHalfAwayFromZero(clamped(value));
}

} // namespace

const QList<ARComponent> &allARComponents()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The reverse lookup walks this list, so a component left out of it could be
    // written but not read back.
    static const QList<ARComponent> components{ARComponent::audience, ARComponent::standing, ARComponent::momentum,
                                               ARComponent::quality};
    return components;
}

QString arComponentRawValue(ARComponent component)
{
    switch (component) {
    case ARComponent::audience:
        return QStringLiteral("audience");
    case ARComponent::standing:
        return QStringLiteral("standing");
    case ARComponent::momentum:
        return QStringLiteral("momentum");
    // Leaves the switch for the final return, which also answers for a value outside the enum.
    // Without a default label, compilers can warn when a new component has no case.
    case ARComponent::quality:
        break;
    }
    return QStringLiteral("quality");
}

std::optional<ARComponent> arComponentFromRawValue(const QString &rawValue)
{
    // Compares against the encoder's own strings, so the two directions cannot drift apart. The
    // match is exact and case-sensitive.
    for (ARComponent component : allARComponents()) {
        if (arComponentRawValue(component) == rawValue)
            return component;
    }
    return std::nullopt;
}

QString explanation(ARComponent component)
{
    switch (component) {
    case ARComponent::audience:
        return QStringLiteral("Your installed base against the leaders of your category, from lifetime rating counts.");
    case ARComponent::standing:
        return QStringLiteral("Where you appear in your category's free, paid and grossing charts. Absent scores zero "
                              "rather than a low number, because most apps are absent.");
    case ARComponent::momentum:
        return QStringLiteral("How fast you are gaining ratings right now. Ten a day is the top of the market, one a day "
                              "is a healthy working app, below that is drift.");
    case ARComponent::quality:
        break;
    }
    return QStringLiteral("How good your ratings are, weighed by how many there are. A perfect average on a handful of "
                          "ratings cannot outrank a near-perfect one on thousands.");
}

QString label(ARComponent component)
{
    switch (component) {
    case ARComponent::audience:
        return QStringLiteral("Audience");
    case ARComponent::standing:
        return QStringLiteral("Chart standing");
    case ARComponent::momentum:
        return QStringLiteral("Momentum");
    case ARComponent::quality:
        break;
    }
    return QStringLiteral("Rating quality");
}

QString arBandRawValue(ARBand band)
{
    switch (band) {
    case ARBand::leading:
        return QStringLiteral("leading");
    case ARBand::strong:
        return QStringLiteral("strong");
    case ARBand::established:
        return QStringLiteral("established");
    case ARBand::emerging:
        return QStringLiteral("emerging");
    case ARBand::invisible:
        break;
    }
    return QStringLiteral("invisible");
}

std::optional<ARBand> arBandFromRawValue(const QString &rawValue)
{
    // A new band has to be added to this list as well, or its stored name would read back as
    // nullopt.
    for (ARBand band : {ARBand::leading, ARBand::strong, ARBand::established, ARBand::emerging, ARBand::invisible}) {
        if (arBandRawValue(band) == rawValue)
            return band;
    }
    return std::nullopt;
}

ARBand bandOf(int score)
{
    // Tested from the highest threshold down, so the first match wins: 74 fails the first test and
    // is strong. The score is already rounded, so a weighted total of 74.5 counts as 75 and is
    // leading.
    if (score >= 75)
        return ARBand::leading;
    if (score >= 55)
        return ARBand::strong;
    if (score >= 35)
        return ARBand::established;
    if (score >= 15)
        return ARBand::emerging;
    return ARBand::invisible;
}

double ARResult::audienceScore(qint64 ratingCount, std::optional<double> categoryMeanRatings)
{
    if (ratingCount <= 0)
        return 0;
    // A mean below 10 is raised to 10, so a tiny category cannot make a few ratings look like a
    // large audience. Adding 1 matches the 1 added to the app's own count, so an app exactly at
    // the mean scores 85.
    const double reference = categoryMeanRatings && *categoryMeanRatings > 0
        ? std::max(*categoryMeanRatings, 10.0) + 1
        : defaultAudienceReference;
    // Logarithmic, so each tenfold gain adds about the same number of points. With a mean of 999,
    // 99 ratings give 85 × 2 / 3, about 57, and roughly 3,400 ratings reach the cap of 100.
    return clamped(85 * std::log10(double(ratingCount) + 1) / std::log10(reference));
}

double ARResult::standingScore(std::optional<qint64> bestChartRank, qint64 chartDepth)
{
    if (!bestChartRank || *bestChartRank <= 0)
        return 0;
    const double rank = double(*bestChartRank);
    // A rank beyond the stated depth stretches the depth to that rank, which keeps the result from
    // going negative. The 1 added below keeps the divisor above zero at depth 1. First place
    // scores 100, and rank 10 at depth 99 scores 50.
    const double depth = double(std::max(chartDepth, *bestChartRank));
    return clamped((1 - std::log10(rank) / std::log10(depth + 1)) * 100);
}

double ARResult::momentumScore(std::optional<double> ratingsPerDay)
{
    // NaN is tested by name because it would pass the comparison with zero as false and fall
    // through to the last curve.
    if (!ratingsPerDay || std::isnan(*ratingsPerDay) || *ratingsPerDay <= 0)
        return 0;
    const double pace = *ratingsPerDay;
    // Three pieces: up to one a day the score climbs to 50, so 0.5 gives 25; from there to ten it
    // climbs in a straight line towards 85, so 5.5 gives 67.5.
    if (pace < 1)
        return std::min(50 * pace, 100.0);
    if (pace < 10)
        return std::min(50 + (pace - 1) / 9 * 35, 100.0);
    // From ten a day on, growth is logarithmic. Subtracting 8 leaves at least 2 for the logarithm,
    // so the bonus is always positive: 108 a day adds about 13 points and gives 98.
    const double top = clamped(15 * std::log10(pace - 8) / momentumLogSpan);
    return std::min(85 + top, 100.0);
}

double ARResult::qualityScore(qint64 ratingCount, double averageRating)
{
    // Written as a negated comparison so that a NaN average is also turned away.
    if (ratingCount <= 0 || !(averageRating > 0))
        return 0;
    // The average pulled towards 4.0 as if 300 more ratings of 4.0 had been given.
    const double weighted = (averageRating * double(ratingCount) + 1200) / (double(ratingCount) + 300);
    // Maps a weighted average of 3 to 0, 4 to 50 and 5 to 100. Ten ratings of 5.0 weigh in at
    // about 4.03 and score 52, while 10,000 averaging 4.8 score 89.
    return clamped((weighted - 3) * 0.5 * 100);
}

ARResult ARResult::compute(qint64 ratingCount, double averageRating, std::optional<double> categoryMeanRatings,
                           std::optional<qint64> bestChartRank, qint64 chartDepth, std::optional<double> ratingsPerDay)
{
    ARResult result;
    result.components.insert(ARComponent::audience, componentValue(audienceScore(ratingCount, categoryMeanRatings)));
    result.components.insert(ARComponent::standing, componentValue(standingScore(bestChartRank, chartDepth)));
    result.components.insert(ARComponent::momentum, componentValue(momentumScore(ratingsPerDay)));
    result.components.insert(ARComponent::quality, componentValue(qualityScore(ratingCount, averageRating)));
    // Uses the rounded components, so the stored components are enough to work out the same score
    // again. It must follow the inserts, as a component not yet in the map counts as 0.
    result.score = weightedScore(result.components);
    result.band = bandOf(result.score);
    return result;
}

int ARResult::weightedScore(const QMap<ARComponent, int> &components)
{
    // The weights add up to 1, which keeps the total on the components' scale. Components of 57,
    // 50, 25 and 52 give 22.8 + 10 + 6.25 + 7.8 = 46.85, rounded to 47.
    double total = 0;
    total += 0.40 * components.value(ARComponent::audience, 0);
    total += 0.20 * components.value(ARComponent::standing, 0);
    total += 0.25 * components.value(ARComponent::momentum, 0);
    total += 0.15 * components.value(ARComponent::quality, 0);
    return std::clamp(Services::roundHalfAwayFromZero(total), 0, 100);
}

QJsonObject ARResult::toJson() const
{
    QJsonObject scores;
    for (auto it = components.cbegin(); it != components.cend(); ++it)
        scores.insert(arComponentRawValue(it.key()), it.value());
    return QJsonObject{
        {QStringLiteral("score"), score},
        {QStringLiteral("band"), arBandRawValue(band)},
        {QStringLiteral("components"), scores},
    };
}

ARResult ARResult::fromJson(const QJsonObject &object)
{
    ARResult result;
    // Score and band are read as stored, not worked out again from the components.
    result.score = Support::requireInt(object, QStringLiteral("score"));
    result.band = arBandFromRawValue(object.value(QStringLiteral("band")).toString()).value_or(ARBand::invisible);
    const QJsonObject scores = object.value(QStringLiteral("components")).toObject();
    for (auto it = scores.constBegin(); it != scores.constEnd(); ++it) {
        const auto component = arComponentFromRawValue(it.key());
        // Anything that is not a number becomes NaN and is dropped by the finite test. A fraction
        // such as 57.5 is dropped too, not rounded.
        const double value = it.value().toDouble(std::nan(""));
        if (component && std::isfinite(value) && value == std::trunc(value))
            result.components.insert(*component, int(value));
    }
    return result;
}

} // namespace Velmora::Listing
