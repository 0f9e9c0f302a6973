#pragma once

#include "Listing/ARResult.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace Velmora::Model {
class AppRatingSnapshot;
class Keyword;
}
namespace Velmora::Research {
class ReviewRates;
struct MonetizationSummary;
}

namespace Velmora::Listing {

// How the listing score moved between two saved snapshots.
struct ARTrend
{
    int from = 0;       // the baseline's overall score
    int to = 0;         // the latest overall score
    QDateTime since;    // the baseline's date
    // Latest minus baseline, per component.
    QMap<ARComponent, int> components;

    bool operator==(const ARTrend &) const = default;

    // "Up 5 points over 2 weeks", "Down 1 point over a week", "Unchanged over 1 day".
    QString summary(const QDateTime &now) const;
};

// The latest snapshot against the first of the last 14 days that is not the latest itself (else
// the oldest); none with fewer than two snapshots. `history` is oldest first.
std::optional<ARTrend> ratingTrend(const QList<Model::AppRatingSnapshot *> &history, const QDateTime &now);

// How an app does on its own keywords of one storefront, and what the market behind them is worth.
struct ARKeywordStanding
{
    int tracked = 0;
    int ranking = 0;                       // keywords where the app ranks (position 1 or better)
    std::optional<int> bestPosition;
    int topTen = 0;
    std::optional<int> averageOpportunity; // mean of the keywords that have one
    std::optional<qint64> marketDailyDownloads;
    std::optional<double> marketMonthlyRevenue;
    int marketApps = 0;                    // distinct apps of the keywords' monetization summaries
    int winnableGaps = 0;                  // unranked keywords with an opportunity of 50 or more

    bool operator==(const ARKeywordStanding &) const = default;
};

// The held monetization summary of a term in a storefront; none when there is none.
using MonetizationLookup =
    std::function<std::optional<Research::MonetizationSummary>(const QString &term, const QString &countryCode)>;

// round(√(demand × (100 − difficulty))), the factor 0 above a difficulty of 100; none when demand or
// difficulty is below 0.
std::optional<int> keywordOpportunity(int demand, int difficulty);

// The standing on the keywords of `countryCode`, in their order; the market figures count each app
// once, with its first appearance, and take its genre's downloads per review from `rates` (1500
// without one).
ARKeywordStanding keywordStanding(const QList<Model::Keyword *> &keywords, const QString &countryCode,
                                  const MonetizationLookup &monetization, const Research::ReviewRates &rates);

} // namespace Velmora::Listing
