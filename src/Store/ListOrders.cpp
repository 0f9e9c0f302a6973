/*
 * Puts keywords, ranks and apps into their list orders in place, and indexes ranks by term. The
 * sorts are independent of each other and keep no state. They dereference the keyword pointers
 * they compare, so a list must hold no null.
 */
#include "Store/ListOrders.h"

#include "Model/Keyword.h"

#include <limits>

namespace Velmora::Store {

void sortKeywordsNewestFirst(QList<Model::Keyword *> &keywords)
{
    std::stable_sort(keywords.begin(), keywords.end(), [](const Model::Keyword *a, const Model::Keyword *b) {
        return a->dateAdded() > b->dateAdded();
    });
}

void sortVisibleKeywords(QList<Model::Keyword *> &keywords,
                         const std::function<bool(const Model::Keyword *, const Model::Keyword *)> &before)
{
    // The comparator must be a strict ordering, returning false for equal keywords, or the sort's
    // behaviour is undefined.
    std::stable_sort(keywords.begin(), keywords.end(), before);
}

void sortRanksByPosition(QList<Model::AppKeywordRank> &ranks)
{
    std::stable_sort(ranks.begin(), ranks.end(), [](const Model::AppKeywordRank &a, const Model::AppKeywordRank &b) {
        return a.position < b.position;
    });
}

QHash<QString, Model::AppKeywordRank> termTable(const QList<Model::AppKeywordRank> &ranks)
{
    QHash<QString, Model::AppKeywordRank> table;
    for (const Model::AppKeywordRank &rank : ranks) {
        const QString key = rank.term.toLower();
        // insert() would replace an earlier entry, so this check is what lets the first rank win:
        // with "Focus" at 3 and then "focus" at 8, the entry keeps 3.
        if (!table.contains(key))
            table.insert(key, rank);
    }
    return table;
}

void sortAppsByChartRank(QList<Model::AppStoreApp> &apps, const QHash<qint64, int> &rankById)
{
    if (rankById.isEmpty())
        return;
    std::stable_sort(apps.begin(), apps.end(), [&rankById](const Model::AppStoreApp &a, const Model::AppStoreApp &b) {
        // An app without a rank compares as the largest int, which puts it behind the ranked ones.
        const int unranked = std::numeric_limits<int>::max();
        return rankById.value(a.trackId, unranked) < rankById.value(b.trackId, unranked);
    });
}

} // namespace Velmora::Store
