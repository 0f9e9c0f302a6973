/*
 * Judges the search terms an app does not rank for and keeps the most promising ones in a short
 * list. isDominatedTerm and fitsAppCategory look at a term's results; the ordering takes such
 * verdicts as sets of terms, looked up by exact text, and turns them into classes that outweigh
 * opportunity. insertMissedTerm applies that order after each addition.
 */
#include "Research/MissedTerms.h"

#include "Services/MetricRounding.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Research {

namespace {

qint64 ratingsOf(const Model::AppStoreApp &app)
{
    return std::max<qint64>(app.userRatingCount, 0);
}

int missedClass(const Model::AppKeywordRank &entry, const QSet<QString> &dominated, const QSet<QString> &offCategory)
{
    // The first match decides, so a term in both sets is classed as off-category, the last group.
    if (offCategory.contains(entry.term))
        return 3;
    if (dominated.contains(entry.term))
        return 2;
    return entry.difficulty >= 70 ? 1 : 0;
}

} // namespace

bool isDominatedTerm(const QString &term, const QList<Model::AppStoreApp> &results)
{
    if (results.size() < 3)
        return false;
    const Model::AppStoreApp &leader = results.first();
    if (!leader.trackName.toLower().contains(term.toLower()))
        return false;
    const qsizetype taken = std::min<qsizetype>(10, results.size());
    QList<qint64> counts;
    for (qsizetype index = 0; index < taken; ++index)
        counts.append(ratingsOf(results.at(index)));
    std::sort(counts.begin(), counts.end());
    // The leader's own count is among those sorted, and an even number takes the upper middle one.
    // Counts of 4000, 200 and 50 have the median 200, and 4000 just reaches 20 × 200. The floor of
    // 1 means a leader without ratings never passes when all counts are 0.
    const qint64 median = std::max<qint64>(counts.at(taken / 2), 1);
    return ratingsOf(leader) >= 20 * median;
}

bool fitsAppCategory(const QList<Model::AppStoreApp> &results, const QString &genre)
{
    if (results.isEmpty() || genre.isEmpty())
        return true;
    const qsizetype taken = std::min<qsizetype>(10, results.size());
    qsizetype matching = 0;
    for (qsizetype index = 0; index < taken; ++index)
        matching += results.at(index).primaryGenreName == genre ? 1 : 0;
    // 4 of 10, 2 of 5 and 1 of 2 all fit: compare in whole numbers.
    return matching * 10 >= taken * 4;
}

int missedTermOpportunity(const Model::AppKeywordRank &entry)
{
    if (entry.popularity < 0 || entry.difficulty < 0)
        return -1;
    // A difficulty above 100 leaves no room instead of a negative number under the root.
    const double room = std::max(0, 100 - entry.difficulty);
    return Services::roundHalfAwayFromZero(std::sqrt(double(entry.popularity) * room));
}

bool missedTermOrder(const Model::AppKeywordRank &a, const Model::AppKeywordRank &b, const QSet<QString> &dominated,
                     const QSet<QString> &offCategory)
{
    const int classA = missedClass(a, dominated, offCategory);
    const int classB = missedClass(b, dominated, offCategory);
    if (classA != classB)
        return classA < classB;
    return missedTermOpportunity(a) > missedTermOpportunity(b);
}

void insertMissedTerm(QList<Model::AppKeywordRank> &missed, Model::AppKeywordRank entry,
                      const QSet<QString> &dominated, const QSet<QString> &offCategory)
{
    missed.append(std::move(entry));
    // The new entry was appended last and the sort is stable, so it lands behind its equals. In a
    // full list, a newcomer that ties with the weakest entry is therefore the one dropped below.
    std::stable_sort(missed.begin(), missed.end(), [&](const Model::AppKeywordRank &a, const Model::AppKeywordRank &b) {
        return missedTermOrder(a, b, dominated, offCategory);
    });
    while (missed.size() > maxMissedTerms)
        missed.removeLast();
}

} // namespace Velmora::Research
