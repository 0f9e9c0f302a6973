/*
 * Averages check verdicts into a grade from 0 to 100, with a failure worth nothing and unknown
 * verdicts left out of both sum and count. The overload for whole checks only collects their
 * verdicts and delegates. The balance note then sets that grade beside the overall score and
 * speaks up only when the two lie far apart.
 */
#include "Listing/ListingScore.h"

#include "Services/MetricRounding.h"

namespace Velmora::Listing {

std::optional<int> listingScore(const QList<CheckVerdict> &verdicts)
{
    // Weights in whole hundredths, so 8 passes, a warning and a failure make exactly 84.5, then 85.
    int hundredths = 0;
    int assessed = 0;
    for (CheckVerdict verdict : verdicts) {
        if (verdict == CheckVerdict::unknown)
            continue;
        ++assessed;
        if (verdict == CheckVerdict::pass)
            hundredths += 100;
        else if (verdict == CheckVerdict::warn)
            hundredths += 45;
    }
    // Must precede the division; nothing assessed means no grade, which differs from a grade of 0.
    if (assessed == 0)
        return std::nullopt;
    // Three passes and a warning give 345 / 4 = 86.25, so 86.
    return Services::roundHalfAwayFromZero(double(hundredths) / assessed);
}

std::optional<int> listingScore(const QList<ListingCheck> &checks)
{
    QList<CheckVerdict> verdicts;
    verdicts.reserve(checks.size());
    for (const ListingCheck &check : checks)
        verdicts.append(check.verdict);
    return listingScore(verdicts);
}

std::optional<QString> listingBalanceNote(std::optional<int> listingScore, int overallScore)
{
    if (!listingScore)
        return std::nullopt;
    if (*listingScore >= 70 && overallScore < 35) {
        return QStringLiteral("Your listing is doing its job. The score is held back by audience, chart standing and "
                              "growth, which are the parts a page cannot manufacture on its own: they follow from "
                              "ranking for terms people actually search.");
    }
    if (*listingScore < 40 && overallScore >= 60) {
        return QStringLiteral("Your position is strong and your store page is the weak half. That is the good version of "
                              "this problem, because the listing is the part you can change this afternoon.");
    }
    return std::nullopt;
}

} // namespace Velmora::Listing
