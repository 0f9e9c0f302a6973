/*
 * Turns phrases into suggestions scored by demand, and orders and joins suggestion lists.
 * mapPhrasesToDemand puts one measured task per phrase into a group and collects the results as
 * they finish, so the order it returns can differ between runs. sortByFrequency orders the copy
 * that goes to progress, and callers that need a sorted result must call it themselves.
 * mergeSuggestions measures nothing and works on two finished lists.
 */
#include "Research/DemandMapping.h"

#include "Research/DemandLadder.h"

#include "Support/TaskGroup.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace Velmora::Research {

namespace {

using Measured = std::pair<QString, int>;

// Hands the phrase back with its demand, because results leave the group in finishing order and
// cannot be matched to phrases by position.
QCoro::Task<Measured> measured(QString phrase, qint64 storefrontId,
                               QHash<QString, Services::AppleAdsKeywordSignal> adsSignals, Services::HintLookup hints)
{
    auto reading = phraseDemand(phrase, storefrontId, std::move(adsSignals), std::move(hints));
    const int demand = co_await reading;
    co_return Measured{phrase, demand};
}

} // namespace

void sortByFrequency(QList<KeywordSuggestion> &suggestions)
{
    // The sort must be stable, or equal frequencies could change places from one progress call to
    // the next.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const KeywordSuggestion &a, const KeywordSuggestion &b) { return a.frequency > b.frequency; });
}

QCoro::Task<QList<KeywordSuggestion>> mapPhrasesToDemand(
    QStringList phrases, qint64 storefrontId, QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
    Services::HintLookup hints, std::function<void(const QList<KeywordSuggestion> &)> progress)
{
    Support::TaskGroup<Measured> group;
    for (const QString &phrase : phrases)
        group.add(measured(phrase, storefrontId, adsSignals, hints));

    QList<KeywordSuggestion> results;
    while (true) {
        auto next = group.next();
        const std::optional<Measured> done = co_await next;
        if (!done)
            break;
        // 14 is dropped and 15 kept; a dropped phrase causes no progress call.
        if (done->second < minimumListingDemand)
            continue;
        results.append(KeywordSuggestion{done->first, done->second, true});
        if (progress) {
            // Sorting a copy keeps the returned order the same whether or not progress was given.
            QList<KeywordSuggestion> sorted = results;
            sortByFrequency(sorted);
            progress(sorted);
        }
    }
    co_return results;
}

QList<KeywordSuggestion> mergeSuggestions(const QList<KeywordSuggestion> &current,
                                          const QList<KeywordSuggestion> &mined)
{
    QSet<QString> texts;
    for (const KeywordSuggestion &suggestion : current)
        texts.insert(suggestion.text);
    QList<KeywordSuggestion> merged = current;
    for (const KeywordSuggestion &suggestion : mined) {
        if (texts.contains(suggestion.text))
            continue;
        // Recording the text here also drops repeats inside the mined list: current [a] with mined
        // [b, a, b] gives [a, b].
        texts.insert(suggestion.text);
        merged.append(suggestion);
    }
    return merged;
}

} // namespace Velmora::Research
