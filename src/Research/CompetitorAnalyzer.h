#pragma once

#include "Research/Competitor.h"
#include "Research/SuggestionSources.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace Velmora::Research {

// Finds an app's competitors by searching its terms and counting, per other app, the result lists
// it shows up in and its best place there.
namespace CompetitorAnalyzer {

// Results asked of each term's search.
inline constexpr int searchLimit = 50;

// The tally of one app while the searches come back.
struct Accumulator
{
    Model::AppStoreApp app;
    int appearances = 0;
    QSet<QString> keywords;
    int bestPosition = 0;
};
// Tallies by App Store id.
using Tally = QHash<qint64, Accumulator>;
// A partial list and the number of terms whose search has come back so far.
using Progress = std::function<void(const QList<Competitor> &competitors, int termsDone)>;

// The appearances an app needs among `terms` searched terms to count: 1 below 4 terms, 2 below
// 20, else a tenth of them.
int minimumAppearances(int terms);

// Searches every term at once in the storefront and tallies the results in the order the searches
// finish: each result list raises `termsDone` (a failed search counts as a term without results),
// and every app but `trackedId` counts with its place in the full list. After a list that held apps,
// `progress` (when given) gets the competitors so far, when there are any, before the next result
// is taken. `tally` and `termsDone` belong to the caller, who must keep them until this returns.
QCoro::Task<> accumulate(QStringList terms, QString storefront, int &termsDone, qint64 trackedId, Tally &tally,
                         Progress progress, int minimum, AppSearch search);

// The tallies with at least `minimum` appearances, most appearances first, then best place, then
// App Store id (so a list never depends on the order the tallies are kept in).
QList<Competitor> buildCompetitors(const Tally &tally, int minimum);

} // namespace CompetitorAnalyzer

} // namespace Velmora::Research
