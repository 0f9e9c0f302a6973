/*
 * Turns figures already held about a keyword's niche into four answers, each a fixed question with
 * a verdict, a grade and a sentence of evidence. Demand and its related search are reduced to a
 * tier that both the usage and the opportunity answers read, while the paying share of written
 * reviews feeds the two answers about money. The functions keep no state and work only on their
 * arguments, so they can be called in any order. The related search is taken as given:
 * strongerRelatedSearch chooses one, and has to be called beforehand by whoever wants it
 * considered.
 */
#include "Research/QuestionAnswer.h"

#include "Model/Currency.h"
#include "Model/NumberLocale.h"
#include "Services/MetricRounding.h"

#include <QLocale>

#include <algorithm>

namespace Velmora::Research {

namespace {

using Services::MetricGrade;
using Services::roundHalfAwayFromZero;

// Downloads behind one written review, for the usage sentence.
constexpr double downloadsPerReview = 1500;
// Also the least demand a related search needs before strongerRelatedSearch returns it.
constexpr int strongDemand = 50;
constexpr int someDemand = 20;
constexpr int relatedLead = 20;
// Difficulty falls into three bands: below 45, from 45 to 69, and from 70 up.
constexpr int openDifficulty = 45;
constexpr int crowdedDifficulty = 70;

// Gives 0, 1 or 2 from the larger of the two demands. The result indexes the rows of the table in
// opportunity, so it must stay within that range. A demand of 12 alone is tier 0; with a related
// search at 55 it is tier 2.
int demandTier(int demand, const std::optional<Services::RelatedSearch> &related)
{
    int effective = std::max(demand, 0);
    if (related && related->demand > effective)
        effective = int(related->demand);
    if (effective >= strongDemand)
        return 2;
    return effective >= someDemand ? 1 : 0;
}

// Takes the same maximum as demandTier, so the demand printed in the evidence is the one that
// chose the verdict. Change the two together.
int effectiveDemand(int demand, const std::optional<Services::RelatedSearch> &related)
{
    const int own = std::max(demand, 0);
    return related && related->demand > own ? int(related->demand) : own;
}

// Every model other than free counts as paying, whether or not the app has a price or a review
// figure.
bool isPaying(const AppMonetization &app)
{
    return app.model != MonetizationModel::free;
}

// The share of the niche's written reviews that the paying apps collect; 0 without any.
double payingShare(const QList<AppMonetization> &apps)
{
    // Apps without a review figure are absent from both sums, so they do not dilute the share.
    // Paying apps at 3 reviews a day beside free ones at 1 give 3 / 4 = 0.75. The check on the
    // total avoids dividing by zero.
    const double total = totalReviewsPerDay(apps);
    if (total <= 0)
        return 0;
    double paying = 0;
    for (const AppMonetization &app : apps) {
        if (isPaying(app) && app.reviewsPerDay)
            paying += *app.reviewsPerDay;
    }
    return paying / total;
}

QString number(qint64 value)
{
    return QString::number(value);
}

// A figure shown whole ("~%.0f"), halves away from zero.
QString whole(double value)
{
    return number(roundHalfAwayFromZero(value));
}

} // namespace

double totalReviewsPerDay(const QList<AppMonetization> &apps)
{
    double total = 0;
    for (const AppMonetization &app : apps) {
        if (app.reviewsPerDay)
            total += *app.reviewsPerDay;
    }
    return total;
}

std::optional<Services::RelatedSearch> QuestionAnswer::strongerRelatedSearch(
    int demand, const std::optional<QList<Services::RelatedSearch>> &related)
{
    // The empty list has to leave here, as first() below needs an element.
    if (!related || related->isEmpty())
        return std::nullopt;
    const Services::RelatedSearch *best = &related->first();
    for (const Services::RelatedSearch &search : *related) {
        // A strict comparison keeps the earlier of two equal searches.
        if (search.demand > best->demand)
            best = &search;
    }
    // Testing the best one is enough, since a lower demand could not pass where it fails. The lead
    // is strict: for a term at 35, a related search at 55 is refused and one at 56 is returned.
    if (best->demand >= strongDemand && best->demand > std::max(demand, 0) + relatedLead)
        return *best;
    return std::nullopt;
}

QuestionAnswer QuestionAnswer::usageVolume(int demand, const std::optional<Services::RelatedSearch> &related,
                                           const QList<AppMonetization> &apps)
{
    QuestionAnswer answer;
    answer.question = QStringLiteral("Do people use this in volume?");
    const int own = std::max(demand, 0);
    const int tier = demandTier(demand, related);
    const double reviews = totalReviewsPerDay(apps);
    // Under 1 review a day is no activity, from 1 to below 5 is some, and from 5 up is strong.
    const int activity = reviews < 1 ? 0 : reviews < 5 ? 1 : 2;
    // Demand and activity weigh the same, 0 to 2 each, so a sum of 3 needs one of them at its top
    // and the other at least in the middle. Demand 60 with 1.5 reviews a day gives 2 + 1 and a
    // yes; with 0.4 reviews it gives 2 + 0, which is moderate.
    if (tier + activity >= 3) {
        answer.verdict = QStringLiteral("Yes, in real volume");
        answer.grade = MetricGrade::high;
    } else if (tier == 0 && activity == 0) {
        answer.verdict = QStringLiteral("Not much");
        answer.grade = MetricGrade::low;
    } else {
        answer.verdict = QStringLiteral("Moderately");
        answer.grade = MetricGrade::medium;
    }
    // This wording contrasts the two scores, so it expects a related search that beats the term's
    // own demand; nothing here checks that.
    if (related) {
        answer.evidence = QStringLiteral("Your exact wording scores ") + number(own)
                          + QStringLiteral("/100, but the need behind it is searched as \"") + related->term
                          + QStringLiteral("\" at ") + number(related->demand) + QStringLiteral("/100")
                          + (related->viaExpansion ? QStringLiteral(", found through the market's own vocabulary.")
                                                   : QStringLiteral("."));
    } else {
        answer.evidence = QStringLiteral("Search demand is ") + number(own) + QStringLiteral("/100 for this exact term.");
    }
    if (reviews > 0) {
        // Grouped like every other figure of the sentence, whatever the user's own number format.
        const QString downloads =
            Model::numberLocale().toString(qint64(roundHalfAwayFromZero(downloadsPerReview * reviews)));
        // The downloads come from the unrounded sum: 2.4 reviews a day are written as ~2, yet as
        // 2.4 × 1500 = 3600 downloads.
        answer.evidence += QStringLiteral(" The ranking apps collect ~") + whole(reviews)
                           + QStringLiteral(" written reviews a day between them, roughly ") + downloads
                           + QStringLiteral(" downloads/day (est.).");
    }
    return answer;
}

QuestionAnswer QuestionAnswer::paidSplit(const QList<AppMonetization> &apps)
{
    QuestionAnswer answer;
    answer.question = QStringLiteral("What's the paid vs free split?");
    const qint64 total = apps.size();
    const qint64 paying = std::count_if(apps.cbegin(), apps.cend(), isPaying);
    const qint64 free = total - paying;
    // Doubling the count avoids the truncation of an integer half: of 5 apps, 3 paying give 6 >= 5
    // and the high grade, while 2 give 4 and the medium one.
    answer.grade = 2 * paying >= total ? MetricGrade::high : paying >= 1 ? MetricGrade::medium : MetricGrade::low;
    if (paying == 0) {
        answer.verdict = QStringLiteral("All ") + number(total) + QStringLiteral(" are free");
        answer.evidence = QStringLiteral("No app in the top ") + number(total) + QStringLiteral(" charges users at all.");
        return answer;
    }
    answer.verdict = number(paying) + QStringLiteral(" charge, ") + number(free) + QStringLiteral(" are free");
    answer.evidence = number(paying) + QStringLiteral(" of the top ") + number(total) + QStringLiteral(" apps monetize.");
    // Without any review figure payingShare returns 0, which would read as free apps taking all
    // the usage, so the sentence is left out.
    if (totalReviewsPerDay(apps) > 0) {
        const double share = payingShare(apps);
        answer.evidence += QStringLiteral(" Apps that charge capture ~") + whole(share * 100)
                           + QStringLiteral("% of the niche's current activity")
                           + (share >= 0.5 ? QStringLiteral(", so paying products hold their own here.")
                                           : QStringLiteral(", so free apps soak up most of the usage."));
    }
    return answer;
}

QuestionAnswer QuestionAnswer::payingReliability(const QList<AppMonetization> &apps, std::optional<double> typicalPrice,
                                                 const QString &countryCode)
{
    QuestionAnswer answer;
    answer.question = QStringLiteral("Do people pay for this reliably?");
    QList<AppMonetization> paying;
    std::copy_if(apps.cbegin(), apps.cend(), std::back_inserter(paying), isPaying);
    // Leaving here guarantees at least one paying app for the average and the verdicts below.
    if (paying.isEmpty()) {
        answer.verdict = QStringLiteral("No");
        answer.grade = MetricGrade::low;
        answer.evidence = QStringLiteral("Every top app is free, so nobody has proven users will pay in this niche.");
        return answer;
    }
    const qint64 payingCount = paying.size();
    const qint64 subscriptions = std::count_if(apps.cbegin(), apps.cend(), [](const AppMonetization &app) {
        return app.model == MonetizationModel::subscription;
    });
    double weighted = 0;
    double weights = 0;
    for (const AppMonetization &app : std::as_const(paying)) {
        // The average is weighted by rating count, with a floor of 1 so that an app with no
        // ratings still counts and the weights cannot sum to zero. Ratings of 4.8 from 900 users
        // and 3.0 from 100 give (4320 + 300) / 1000 = 4.62.
        const double weight = app.ratingCount < 2 ? 1.0 : double(app.ratingCount);
        weighted += app.rating * weight;
        weights += weight;
    }
    const double rating = weighted / std::max(1.0, weights);

    // With three or more paying apps, the top verdict needs both a 4.3 average and a subscription
    // among them: three apps averaging 4.5 without one get "Somewhat". Two paying apps get
    // "Somewhat" whatever their rating, so "Weakly" is left for a single one rated below 4.0.
    if (payingCount >= 3) {
        const bool reliable = rating >= 4.3 && subscriptions >= 1;
        answer.verdict = reliable ? QStringLiteral("Yes, reliably") : QStringLiteral("Somewhat");
        answer.grade = reliable ? MetricGrade::high : MetricGrade::medium;
    } else if (payingCount == 2 || rating >= 4.0) {
        answer.verdict = QStringLiteral("Somewhat");
        answer.grade = MetricGrade::medium;
    } else {
        answer.verdict = QStringLiteral("Weakly");
        answer.grade = MetricGrade::low;
    }

    const std::optional<Model::Currency> currency = Model::Currency::ofStorefront(countryCode);
    QString evidence = number(payingCount) + QStringLiteral(" top apps charge");
    evidence += subscriptions >= 1 ? QStringLiteral(" (") + number(subscriptions) + QStringLiteral(" via subscription)")
                                   : QStringLiteral(" (none via subscription)");
    if (typicalPrice)
        evidence += QStringLiteral(" at ~") + Model::formatPrice(*typicalPrice, currency) + QStringLiteral(" typical");
    evidence += QStringLiteral(", and their paying users rate them ") + QString::asprintf("%.1f", rating)
                + QStringLiteral("★ on average");
    // Zero means either that no app has a review figure or that the paying ones collect none; the
    // clause is dropped in both cases.
    const double share = payingShare(apps);
    if (share > 0)
        evidence += QStringLiteral(" with ~") + whole(share * 100) + QStringLiteral("% of the niche's activity");
    // A temporary summary holding only the apps gives access to its revenue estimate; its other
    // fields keep their defaults. The clause is dropped when there is no estimate.
    MonetizationSummary summary;
    summary.apps = apps;
    if (const std::optional<double> revenue = summary.estimatedMonthlyRevenue()) {
        evidence += QStringLiteral(", adding ~") + Model::formatMoney(*revenue, currency)
                    + QStringLiteral("/mo in new revenue (est.)");
    }
    // The full stop comes last because each clause before it may be missing.
    answer.evidence = evidence + QLatin1Char('.');
    return answer;
}

QuestionAnswer QuestionAnswer::opportunity(int demand, const std::optional<Services::RelatedSearch> &related,
                                           int difficulty, int competingApps, const QList<FeatureRequest> &requests)
{
    QuestionAnswer answer;
    answer.question = QStringLiteral("Where's the opportunity?");
    const int tier = demandTier(demand, related);
    // A negative difficulty lands in the lowest band, in agreement with the 0 printed for it in
    // the evidence.
    const int band = difficulty < openDifficulty ? 0 : difficulty < crowdedDifficulty ? 1 : 2;
    struct Cell { const char *verdict; MetricGrade grade; };
    // Rows are demand tiers and columns are difficulty bands, both from low to high. Demand 55 at
    // difficulty 60 reads row 2, column 1: "Open lane".
    static constexpr Cell table[3][3] = {
        {{"Unproven space", MetricGrade::low}, {"Supply without demand", MetricGrade::low},
         {"Supply without demand", MetricGrade::low}},
        {{"Quiet niche, low bar", MetricGrade::medium}, {"Balanced field", MetricGrade::medium},
         {"Crowded for its size", MetricGrade::low}},
        {{"Open lane", MetricGrade::high}, {"Open lane", MetricGrade::high},
         {"Proven but crowded", MetricGrade::medium}},
    };
    answer.verdict = QString::fromUtf8(table[tier][band].verdict);
    answer.grade = table[tier][band].grade;
    answer.evidence = QStringLiteral("Demand ") + number(effectiveDemand(demand, related)) + QStringLiteral("/100 vs ")
                      + number(competingApps) + QStringLiteral(" competing apps at difficulty ")
                      + number(std::max(difficulty, 0)) + QStringLiteral("/100.");
    // The order matters: once tier 2 with a band below 2 is handled, the remaining tier 2 branches
    // mean a crowded field. Tier 1 adds no sentence, nor does tier 0 in the lowest band when a
    // related search exists. The last branch needs requests, because its text points the reader to
    // them.
    if (tier == 0 && band > 0)
        answer.evidence += QStringLiteral(" Many apps fight over little search. Hard to justify entering.");
    else if (tier == 0 && !related)
        answer.evidence += QStringLiteral(" Nobody searches it and nobody builds for it: either dead, or genuinely new. "
                                          "Check the searches people DO make around it before walking away.");
    else if (tier == 2 && band < 2)
        answer.evidence += QStringLiteral(" People want this and the current apps are beatable. Move.");
    else if (tier == 2 && requests.isEmpty())
        answer.evidence += QStringLiteral(" The demand is proven; winning takes an angle the leaders miss.");
    else if (tier == 2)
        answer.evidence += QStringLiteral(" The demand is proven; the leaders' own users are asking for things nobody "
                                          "ships (below). That gap is the way in.");
    return answer;
}

QList<QuestionAnswer> QuestionAnswer::all(int demand, int difficulty, const std::optional<Services::RelatedSearch> &related,
                                          const MonetizationSummary &summary, const QString &countryCode)
{
    // The callee opportunity takes difficulty and the number of competitors as neighbouring plain
    // ints, so swapping them would still compile; its parameter order also differs from this
    // function's.
    return {usageVolume(demand, related, summary.apps), paidSplit(summary.apps),
            payingReliability(summary.apps, summary.typicalIAPPrice, countryCode),
            opportunity(demand, related, difficulty, summary.totalCompetitors, summary.requests)};
}

} // namespace Velmora::Research
