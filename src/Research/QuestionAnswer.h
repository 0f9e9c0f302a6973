#pragma once

#include "Research/Monetization.h"

#include "Services/ConceptDemand.h"
#include "Services/MetricGrade.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

// One plain question about a keyword's niche, answered with a grade, a short verdict and the figures
// behind it. Built from figures already held: the term's demand and difficulty (0…100), optionally
// its stronger related search, and the monetization of the apps ranking for it.
struct QuestionAnswer
{
    QString question;
    Services::MetricGrade grade = Services::MetricGrade::low;
    QString verdict;
    QString evidence;

    bool operator==(const QuestionAnswer &) const = default;

    // "Do people use this in volume?"
    static QuestionAnswer usageVolume(int demand, const std::optional<Services::RelatedSearch> &related,
                                      const QList<AppMonetization> &apps);
    // "What's the paid vs free split?"
    static QuestionAnswer paidSplit(const QList<AppMonetization> &apps);
    // "Do people pay for this reliably?" Prices and revenue are written in the storefront's currency.
    static QuestionAnswer payingReliability(const QList<AppMonetization> &apps, std::optional<double> typicalPrice,
                                            const QString &countryCode);
    // "Where's the opportunity?"
    static QuestionAnswer opportunity(int demand, const std::optional<Services::RelatedSearch> &related, int difficulty,
                                      int competingApps, const QList<FeatureRequest> &requests);

    // The four answers of a term's market, in the order they are shown.
    static QList<QuestionAnswer> all(int demand, int difficulty, const std::optional<Services::RelatedSearch> &related,
                                     const MonetizationSummary &summary, const QString &countryCode);

    // Among the related searches the one of highest demand (the first of equals) when its demand is
    // at least 50 and more than 20 above the term's (a negative demand counting as 0); else none.
    static std::optional<Services::RelatedSearch> strongerRelatedSearch(
        int demand, const std::optional<QList<Services::RelatedSearch>> &related);
};

// The written reviews a day of the apps that have a figure, summed (0 for none).
double totalReviewsPerDay(const QList<AppMonetization> &apps);

} // namespace Velmora::Research
