#pragma once

#include "Model/AppKeywordRank.h"
#include "Model/AppStoreApp.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Store {

// The fixed orders of the workspace's lists. Every sort is stable: equal elements keep their order.

// Newest dateAdded first.
void sortKeywordsNewestFirst(QList<Model::Keyword *> &keywords);
// With the comparator of the selected keyword order (true when a goes before b).
void sortVisibleKeywords(QList<Model::Keyword *> &keywords,
                         const std::function<bool(const Model::Keyword *, const Model::Keyword *)> &before);
// Best (lowest) position first.
void sortRanksByPosition(QList<Model::AppKeywordRank> &ranks);

// Highest frequency first; works on any suggestion type with an integer `frequency`.
template<class Suggestion>
void sortSuggestionsByFrequency(QList<Suggestion> &suggestions)
{
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const Suggestion &a, const Suggestion &b) { return a.frequency > b.frequency; });
}

// Ranking results by lower-cased term; the first result of a term wins.
QHash<QString, Model::AppKeywordRank> termTable(const QList<Model::AppKeywordRank> &ranks);

// Puts apps into chart order by the rank map; apps missing from it go last in their order. An
// empty map leaves the list as it is.
void sortAppsByChartRank(QList<Model::AppStoreApp> &apps, const QHash<qint64, int> &rankById);

// Appends the mined suggestions whose text is new (compared exactly) to the current list, each
// text once, and hands the result to `done`.
template<class Suggestion, class Continuation>
void mergeSuggestions(const QList<Suggestion> &current, const QList<Suggestion> &mined, Continuation &&done)
{
    QSet<QString> texts;
    for (const Suggestion &suggestion : current)
        texts.insert(suggestion.text);
    QList<Suggestion> merged = current;
    for (const Suggestion &suggestion : mined) {
        if (texts.contains(suggestion.text))
            continue;
        texts.insert(suggestion.text);
        merged.append(suggestion);
    }
    done(merged);
}

} // namespace Velmora::Store
