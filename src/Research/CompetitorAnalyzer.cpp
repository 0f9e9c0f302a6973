/*
 * Ranks the apps that turn up alongside a tracked app in search results. accumulate starts a
 * search for each term, adds each finished result to the caller's tally and reports partial
 * rankings; buildCompetitors turns a tally into a sorted list without changing it. The tally and
 * the counter belong to the caller and are held by reference, so both must live until accumulate
 * has ended.
 */
#include "Research/CompetitorAnalyzer.h"

#include "Support/CancelToken.h"
#include "Support/TaskGroup.h"

#include <algorithm>

namespace Velmora::Research::CompetitorAnalyzer {

namespace {

using Searched = std::pair<QString, QList<Model::AppStoreApp>>;

// The term's results; a failed search is a term without results.
QCoro::Task<Searched> searchTerm(AppSearch search, QString term, QString storefront)
{
    QList<Model::AppStoreApp> apps;
    try {
        auto request = search(term, storefront, searchLimit);
        apps = co_await request;
    } catch (const Support::CancelledError &) {
        // Cancellation must not pass for a term without results, so it is thrown on while other
        // errors become an empty list.
        throw;
    } catch (const std::exception &) {
        apps.clear();
    }
    co_return Searched{std::move(term), std::move(apps)};
}

// An app at place 5 for one term and 2 for another ends with two appearances and best position 2.
// If one list holds it twice, the first place counts.
void tallyResults(const QString &term, const QList<Model::AppStoreApp> &apps, qint64 trackedId, Tally &tally)
{
    for (qsizetype index = 0; index < apps.size(); ++index) {
        const Model::AppStoreApp &app = apps.at(index);
        if (app.trackId == trackedId)
            continue;
        const int position = int(index) + 1;
        auto found = tally.find(app.trackId);
        if (found == tally.end()) {
            tally.insert(app.trackId, Accumulator{app, 1, {term}, position});
            continue;
        }
        // A term searched twice counts once.
        if (found->keywords.contains(term))
            continue;
        ++found->appearances;
        found->keywords.insert(term);
        found->bestPosition = std::min(found->bestPosition, position);
    }
}

} // namespace

// Gives 1 for 3 terms, 2 for 4 to 29 and 3 for 30, since the division drops the remainder.
int minimumAppearances(int terms)
{
    if (terms < 4)
        return 1;
    if (terms < 20)
        return 2;
    return terms / 10;
}

QCoro::Task<> accumulate(QStringList terms, QString storefront, int &termsDone, qint64 trackedId, Tally &tally,
                         Progress progress, int minimum, AppSearch search)
{
    Support::TaskGroup<Searched> group;
    for (const QString &term : std::as_const(terms))
        group.add(searchTerm(search, term, storefront));
    while (true) {
        auto next = group.next();
        const std::optional<Searched> result = co_await next;
        if (!result)
            break;
        // Failed and empty searches count as done too, so the number reaches the count of terms.
        ++termsDone;
        tallyResults(result->first, result->second, trackedId, tally);
        // An empty result leaves the tally as it was, so there is nothing new to report.
        if (result->second.isEmpty() || !progress)
            continue;
        const QList<Competitor> partial = buildCompetitors(tally, minimum);
        if (!partial.isEmpty())
            progress(partial, termsDone);
    }
}

QList<Competitor> buildCompetitors(const Tally &tally, int minimum)
{
    QList<Competitor> competitors;
    for (const Accumulator &accumulator : tally) {
        if (accumulator.appearances < minimum)
            continue;
        QStringList keywords(accumulator.keywords.cbegin(), accumulator.keywords.cend());
        std::sort(keywords.begin(), keywords.end());
        competitors.append(Competitor{accumulator.app, accumulator.appearances, keywords, accumulator.bestPosition});
    }
    // The track id settles the remaining ties; as each id has one tally entry, the order does not
    // depend on how the tally is walked.
    std::sort(competitors.begin(), competitors.end(), [](const Competitor &a, const Competitor &b) {
        if (a.appearances != b.appearances)
            return a.appearances > b.appearances;
        if (a.bestPosition != b.bestPosition)
            return a.bestPosition < b.bestPosition;
        return a.app.trackId < b.app.trackId;
    });
    return competitors;
}

} // namespace Velmora::Research::CompetitorAnalyzer
