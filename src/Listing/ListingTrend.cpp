/*
 * Measures how an app's score moved between two snapshots, and totals how the app stands on its
 * keywords and how large the market behind them is. ratingTrend picks the baseline, and the
 * ARTrend it returns puts the change into words. keywordStanding goes through the keywords once,
 * rating each with keywordOpportunity and adding up the apps found for its term. The history, the
 * look-up and the rates are all handed in by the caller.
 */
#include "Listing/ListingTrend.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Research/Monetization.h"
#include "Research/ReviewRates.h"
#include "Services/MetricRounding.h"

#include <QSet>

#include <cmath>
#include <cstdlib>

namespace Velmora::Listing {

namespace {

// The period the trend looked back on.
constexpr qint64 trendWindowSeconds = 1209600;

QString periodText(qint64 days)
{
    // Zero or negative days read as one, so a baseline from earlier today gives "1 day".
    const qint64 n = days >= 2 ? days : 1;
    if (days >= 13)
        return QStringLiteral("%1 weeks").arg(n / 7);
    if (days >= 6)
        return QStringLiteral("a week");
    return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n);
}

} // namespace

QString ARTrend::summary(const QDateTime &now) const
{
    const int delta = to - from;
    const QString period = periodText(since.secsTo(now) / 86400);
    if (delta == 0)
        return QStringLiteral("Unchanged over ") + period;
    const int size = std::abs(delta);
    // A move from 62 to 65 over 10 days reads "Up 3 points over a week"; the plural "s" is left
    // out for a single point.
    return QStringLiteral("%1 %2 point%3 over %4")
        .arg(delta > 0 ? QStringLiteral("Up") : QStringLiteral("Down"), QString::number(size),
             size == 1 ? QString() : QStringLiteral("s"), period);
}

std::optional<ARTrend> ratingTrend(const QList<Model::AppRatingSnapshot *> &history, const QDateTime &now)
{
    if (history.size() < 2)
        return std::nullopt;
    const Model::AppRatingSnapshot *latest = history.last();
    const QDateTime cutoff = now.addSecs(-trendWindowSeconds);
    // The baseline is the oldest snapshot within the last 14 days, other than the latest; if there
    // is none, it stays the oldest of all. With snapshots 30, 10, 3 and 0 days old, the one from
    // 10 days ago is used. This relies on the history being oldest first.
    const Model::AppRatingSnapshot *baseline = history.first();
    for (const Model::AppRatingSnapshot *snapshot : history) {
        if (snapshot != latest && snapshot->date() >= cutoff) {
            baseline = snapshot;
            break;
        }
    }
    if (baseline == latest)
        return std::nullopt;
    ARTrend trend{baseline->score(), latest->score(), baseline->date(), {}};
    for (ARComponent component : allARComponents()) {
        const QString name = arComponentRawValue(component);
        // Positive means the component rose since the baseline, the same direction as the total.
        trend.components.insert(component, latest->componentScore(name) - baseline->componentScore(name));
    }
    return trend;
}

std::optional<int> keywordOpportunity(int demand, int difficulty)
{
    if (demand < 0 || difficulty < 0)
        return std::nullopt;
    // The result is the geometric mean of demand and the room left by difficulty, so either being
    // 0 gives 0. Demand 80 with difficulty 55 leaves 45, and the root of 3,600 is 60. A difficulty
    // above 100 counts as no room, which keeps the root's argument from going negative.
    const double room = difficulty <= 100 ? 100.0 - difficulty : 0.0;
    return Services::roundHalfAwayFromZero(std::sqrt(double(demand) * room));
}

ARKeywordStanding keywordStanding(const QList<Model::Keyword *> &keywords, const QString &countryCode,
                                  const MonetizationLookup &monetization, const Research::ReviewRates &rates)
{
    ARKeywordStanding standing;
    int opportunitySum = 0;
    int opportunityCount = 0;
    // Shared by all keywords, so an app found under several terms adds its figures once, from the
    // first term that lists it.
    QSet<qint64> apps;
    double revenue = 0;
    int revenueCount = 0;
    double downloads = 0;
    int downloadCount = 0;
    for (const Model::Keyword *keyword : keywords) {
        if (keyword->countryCode() != countryCode)
            continue;
        ++standing.tracked;
        const int position = keyword->currentPosition();
        if (position >= 1) {
            ++standing.ranking;
            standing.bestPosition = standing.bestPosition ? std::min(*standing.bestPosition, position) : position;
            if (position <= 10)
                ++standing.topTen;
        }
        const auto opportunity = keywordOpportunity(keyword->currentDemand(), keyword->currentDifficulty());
        if (opportunity) {
            opportunitySum += *opportunity;
            ++opportunityCount;
            // A gap is a keyword at position 0 whose opportunity is at least 50.
            if (position == 0 && *opportunity >= 50)
                ++standing.winnableGaps;
        }
        const auto summary = monetization ? monetization(keyword->text(), countryCode) : std::nullopt;
        if (!summary)
            continue;
        for (const Research::AppMonetization &app : summary->apps) {
            if (apps.contains(app.appId))
                continue;
            // Marked before its figures are looked at, so an app without revenue or review data
            // still counts towards the market's size.
            apps.insert(app.appId);
            if (app.estMonthlyRevenue && *app.estMonthlyRevenue > 0) {
                revenue += *app.estMonthlyRevenue;
                ++revenueCount;
            }
            if (app.reviewsPerDay) {
                // A genre without a known rate uses the default downloads per review.
                const double rate = rates.rate(app.genre.value_or(QString()))
                                        .value_or(Research::MonetizationSummary::defaultDownloadsPerReview);
                downloads += *app.reviewsPerDay * rate;
                ++downloadCount;
            }
        }
    }
    // The separate counts tell "no data" from a true zero: a figure without any contribution stays
    // unset. Downloads are rounded only once summed, so small apps are not rounded away one by
    // one.
    if (opportunityCount > 0)
        standing.averageOpportunity = Services::roundHalfAwayFromZero(double(opportunitySum) / opportunityCount);
    standing.marketApps = int(apps.size());
    if (downloadCount > 0)
        standing.marketDailyDownloads = Services::roundHalfAwayFromZero(downloads);
    if (revenueCount > 0)
        standing.marketMonthlyRevenue = revenue;
    return standing;
}

} // namespace Velmora::Listing
