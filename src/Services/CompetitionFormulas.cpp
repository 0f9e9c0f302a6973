/*
 * Estimates from a term's search results how strong the competition is. competitionScore() and
 * keywordDifficulty() are weighted sums of parts capped at 1, and both use the result total and
 * the rating counts of the first ten results; the latter also looks for the term in the listings.
 * competitionProxyDemand() works from a count alone. The order of the results matters, since the
 * leading entries are the ones sampled.
 */
#include "Services/CompetitionFormulas.h"

#include "Services/MetricRounding.h"
#include "Services/TermText.h"

#include <QStringMatcher>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora::Services {

namespace {

// Grows linearly and is full at 200 results: 50 give 0.25, 300 give 1, and a negative total counts
// as 0.
double resultShare(qint64 total)
{
    const qint64 count = std::max<qint64>(0, total);
    return std::min(static_cast<double>(count) / 200.0, 1.0);
}

// The list's length stands in only when no total was given; a given total of 0 is kept.
qint64 effectiveTotal(const std::optional<qint64> &total, qsizetype resultCount)
{
    return total.value_or(static_cast<qint64>(resultCount));
}

double ratingCount(const Model::AppStoreApp &app)
{
    // Negative counts become 0, which keeps the arguments of the logarithms below at 1 or more.
    return static_cast<double>(std::max<qint64>(0, app.userRatingCount));
}

// Takes a copy because it sorts. The values must not be empty, or the indexing would run out of
// bounds; keywordDifficulty() returns early for that case. An even count averages the middle pair:
// 10, 20, 30, 40 give 25.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0;
}

bool isAscii(QStringView text)
{
    // Or-ed together with no early way out, which the compiler turns into wide steps.
    char16_t bits = 0;
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        bits |= units[i];
    // A unit of 0x80 or above leaves a high bit set that later units cannot clear, so one
    // comparison judges the whole text.
    return bits < 0x80;
}

// Whether the lower-cased text holds `wanted` (lower-cased already; `matcher` finds it ignoring
// case). Listing texts are long and mostly plain ASCII, where lower-casing maps A-Z only: those are
// searched in place, skipping ahead by the length of `wanted`, rather than copied lower-cased.
bool holdsLowered(const QString &text, const QString &wanted, const QStringMatcher &matcher)
{
    if (wanted.isEmpty())
        return false;
    // Both texts must be ASCII because the matcher folds case, which can differ from lower-casing
    // elsewhere: a final sigma folds to the ordinary sigma but lower-cases to itself.
    if (isAscii(wanted) && isAscii(text))
        return matcher.indexIn(text) >= 0;
    return text.toLower().contains(wanted);
}

} // namespace

double competitionScore(const QString &term, const QList<Model::AppStoreApp> &results,
                        std::optional<qint64> total)
{
    if (results.isEmpty())
        return 0.0;
    const qint64 count = effectiveTotal(total, results.size());
    double ratings = 0.0;
    for (qsizetype i = 0; i < std::min<qsizetype>(10, results.size()); ++i)
        ratings += ratingCount(results.at(i));
    const double words = static_cast<double>(termWords(term).size());
    // One word gives 1, two give 0.75, five or more give 0; the clamp also holds a term without
    // words at 1.
    const double breadth = std::clamp(1.0 - 0.25 * (words - 1.0), 0.0, 1.0);
    // The weights add up to 1, so the score stays within 0 to 1. A total of 100, 9999 ratings and
    // two words give 0.15 + 0.286 + 0.15, about 0.59.
    return 0.3 * resultShare(count)
         + 0.5 * std::min(std::log10(1.0 + ratings) / 7.0, 1.0)
         + 0.2 * breadth;
}

int keywordDifficulty(const QString &term, const QList<Model::AppStoreApp> &results,
                      std::optional<qint64> total)
{
    if (results.isEmpty())
        return 0;
    const qint64 count = effectiveTotal(total, results.size());

    std::vector<double> leadingRatings;
    for (qsizetype i = 0; i < std::min<qsizetype>(10, results.size()); ++i)
        leadingRatings.push_back(ratingCount(results.at(i)));
    // The median keeps one hugely rated app from deciding the result. A median of 999 gives 0.5,
    // and the cap is reached at 999,999.
    const double ratingWeight = std::min(std::log10(median(leadingRatings) + 1.0) / 6.0, 1.0);

    // An empty term is held by no listing, not by every one.
    const QString wanted = term.trimmed().toLower();
    const QStringMatcher matcher(wanted, Qt::CaseInsensitive);
    const auto holds = [&wanted, &matcher](const QString &text) { return holdsLowered(text, wanted, matcher); };
    // Also the divisor below, so a short list is measured against its own length.
    const qsizetype sampled = std::min<qsizetype>(difficultySampleSize, results.size());
    int inName = 0;
    int inSeller = 0;
    int inDescription = 0;
    for (qsizetype i = 0; i < sampled; ++i) {
        const Model::AppStoreApp &app = results.at(i);
        inName += holds(app.trackName) ? 1 : 0;
        inSeller += holds(app.sellerName) ? 1 : 0;
        inDescription += holds(app.description) ? 1 : 0;
    }
    const double sample = static_cast<double>(sampled);
    const double textWeight = std::min(0.6 * inName / sample + 0.15 * inSeller / sample
                                           + 0.25 * inDescription / sample,
                                       1.0);

    // With 100 results, a median of 999 and the term in half the names only: 0.075 + 0.25 + 0.35 ×
    // 0.3 = 0.43, hence 43.
    const double score = 0.15 * resultShare(count) + 0.5 * ratingWeight + 0.35 * textWeight;
    return std::clamp(roundHalfAwayFromZero(100.0 * score), 0, 100);
}

int competitionProxyDemand(qint64 count)
{
    if (count <= 0)
        return 0;
    // Runs from 1 to 14 for positive counts: 100 results give 7.5, rounded to 8, and 200 or more
    // give 14.
    return roundHalfAwayFromZero(1.0 + 13.0 * std::min(static_cast<double>(count) / 200.0, 1.0));
}

} // namespace Velmora::Services
