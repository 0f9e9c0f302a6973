#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace Velmora::Listing {

// The four parts of the listing score, in this order everywhere. The raw values are stored.
enum class ARComponent { audience, standing, momentum, quality };

const QList<ARComponent> &allARComponents();
QString arComponentRawValue(ARComponent component);
std::optional<ARComponent> arComponentFromRawValue(const QString &rawValue);
// The fixed one-paragraph explanation shown beside the component.
QString explanation(ARComponent component);
// The component's display name: "Audience", "Chart standing", "Momentum", "Rating quality".
QString label(ARComponent component);

// Where an overall score places an app. The raw values (the case names) are what the snapshot
// history stores and the usage event sends.
enum class ARBand { leading, strong, established, emerging, invisible };

QString arBandRawValue(ARBand band);
std::optional<ARBand> arBandFromRawValue(const QString &rawValue);
// 75 and above leading, 55 strong, 35 established, 15 emerging, below that invisible.
ARBand bandOf(int score);

// The listing score of one app at one time: the overall score 0…100, each component's score and
// the band of the overall score.
struct ARResult
{
    int score = 0;
    QMap<ARComponent, int> components;
    ARBand band = ARBand::invisible;

    bool operator==(const ARResult &) const = default;

    // A component's score; one missing from the map (only in a decoded value) counts as 0.
    int component(ARComponent component) const { return components.value(component, 0); }

    // The four components from the app's figures, weighted 40/20/25/15 into the overall score.
    // `categoryMeanRatings` is the mean rating count of the app's category, `bestChartRank` its best
    // place in the category's charts read `chartDepth` deep, `ratingsPerDay` its rating pace.
    static ARResult compute(qint64 ratingCount, double averageRating, std::optional<double> categoryMeanRatings,
                            std::optional<qint64> bestChartRank, qint64 chartDepth,
                            std::optional<double> ratingsPerDay);
    // Each component before rounding, held to 0…100.
    static double audienceScore(qint64 ratingCount, std::optional<double> categoryMeanRatings);
    static double momentumScore(std::optional<double> ratingsPerDay);
    static double standingScore(std::optional<qint64> bestChartRank, qint64 chartDepth);
    static double qualityScore(qint64 ratingCount, double averageRating);
    // 0.40 × audience + 0.20 × standing + 0.25 × momentum + 0.15 × quality, rounded, held to 0…100.
    static int weightedScore(const QMap<ARComponent, int> &components);

    // {"score", "band", "components": {"<component>": score, …}}. Only "score" is required when
    // decoding (throws Support::JsonDecodeError without it): a missing or unreadable band reads as
    // invisible, missing or unreadable components as none, and unknown component keys are skipped.
    QJsonObject toJson() const;
    static ARResult fromJson(const QJsonObject &object);
};

} // namespace Velmora::Listing
