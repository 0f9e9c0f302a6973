/*
 * Supplies the inputs that suggestions are counted from: seed phrases taken from a listing, the
 * apps those seeds find, and the subtitles of these apps. The factories wrap the workspace store
 * and the cache service in plain functions, so the mining code depends on neither. Searches and
 * subtitle lookups run in task groups that are drained one answer at a time until the group
 * reports none left.
 */
#include "Research/SuggestionSources.h"

#include "Research/KeywordText.h"
#include "Research/TextOrder.h"

#include "Services/CacheClient.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"
#include "Support/TaskGroup.h"

#include <utility>

namespace Velmora::Research {

namespace {

constexpr int descriptionSeedWords = 4;
constexpr int nameSeedWords = 2;
constexpr int nameSeedLength = 4;

// The seed's results; none when the search failed.
QCoro::Task<std::optional<QList<Model::AppStoreApp>>> searched(AppSearch search, QString seed, QString storefront)
{
    // The await stays inside the try so that a failure during the request is caught as well.
    // Cancellation is passed on, since reading it as a failed seed would let the mining carry on.
    try {
        auto request = search(seed, storefront, seedSearchLimit);
        co_return co_await request;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

using Subtitled = std::pair<qint64, std::optional<QString>>;

// Holds the lookup by value: it may be a coroutine lambda, whose captures live in the function
// object and must last until the answer arrives. The id travels with the subtitle because answers
// come back in finishing order.
QCoro::Task<Subtitled> pooledSubtitle(SubtitleLookup subtitles, qint64 trackId, QString storefront)
{
    auto request = subtitles(trackId, storefront);
    std::optional<QString> subtitle = co_await request;
    co_return Subtitled{trackId, std::move(subtitle)};
}

} // namespace

// The returned function refers to `store`, which must outlive it; the context and `anew` are
// copied.
AppSearch storeSearch(Store::AppStore &store, Support::FetchContext context, bool anew)
{
    return [&store, context, anew](QString term, QString storefront, int limit) {
        return store.searchResults(std::move(term), std::move(storefront), limit, context, anew);
    };
}

SearchAt storeSearches(Store::AppStore &store, std::string_view origin, Support::CancelToken cancel)
{
    // `origin` is a view, so its characters must outlive this function and each search made from
    // it.
    return [&store, origin, cancel](Support::FetchPriority priority, bool anew) {
        return storeSearch(store, Support::FetchContext{priority, cancel, origin}, anew);
    };
}

SubtitleLookup pooledSubtitles(Services::CacheClient &cache)
{
    return [&cache](qint64 trackId, QString storefront) -> QCoro::Task<std::optional<QString>> {
        auto request = cache.fetchAppFacts(trackId, storefront);
        const std::optional<Services::PooledAppFacts> facts = co_await request;
        co_return facts ? facts->subtitle : std::nullopt;
    };
}

// The order of the candidates is their rank, as only the first 8 distinct ones stay. A primary
// genre, 4 description words and 2 name words make 7, which leaves one place for a further genre;
// the primary genre, if listed again, is skipped as a repeat.
QStringList listingSeedPhrases(const Model::AppStoreApp &app)
{
    QStringList candidates;
    if (!app.primaryGenreName.isEmpty())
        candidates.append(app.primaryGenreName.toLower());
    candidates.append(topTextWords(app.description, descriptionSeedWords));
    // Counts accepted words only: the tokens "go", "tidy", "habit", "planner" give "tidy" and
    // "habit".
    int nameWords = 0;
    for (const QString &word : keywordTokens(app.trackName)) {
        if (nameWords >= nameSeedWords)
            break;
        if (characterCount(word) >= nameSeedLength) {
            candidates.append(word);
            ++nameWords;
        }
    }
    for (const QString &genre : app.genres)
        candidates.append(genre.toLower());

    QStringList seeds;
    for (const QString &candidate : std::as_const(candidates)) {
        if (seeds.size() >= maxSeedPhrases)
            break;
        if (!candidate.isEmpty() && !seeds.contains(candidate))
            seeds.append(candidate);
    }
    return seeds;
}

QCoro::Task<SeedApps> searchSeedApps(
    QStringList seeds, QString storefront, QSet<QString> tracked, QSet<QString> brandWords,
    std::function<void(const QList<KeywordSuggestion> &)> onPartial, AppSearch search)
{
    Support::TaskGroup<std::optional<QList<Model::AppStoreApp>>> group;
    for (const QString &seed : seeds)
        group.add(searched(search, seed, storefront));
    SeedApps found;
    while (true) {
        auto next = group.next();
        // The outer optional is empty once the group is drained, the inner one when that seed's
        // search failed.
        const std::optional<std::optional<QList<Model::AppStoreApp>>> apps = co_await next;
        if (!apps)
            break;
        if (!*apps)
            continue;
        // An empty page counts as answered, which lets the caller tell "nothing found" from "could
        // not ask".
        ++found.answered;
        found.apps.append(**apps);
        if (!onPartial || (*apps)->isEmpty())
            continue;
        // Counted from all the apps so far, so each partial list stands in for the one before.
        const QList<KeywordSuggestion> partial = suggestKeywords(found.apps, tracked, brandWords, {});
        if (!partial.isEmpty())
            onPartial(partial);
    }
    co_return found;
}

QCoro::Task<QHash<qint64, QString>> gatherSuggestionSources(QList<Model::AppStoreApp> apps, QString storefront,
                                                           SubtitleLookup subtitles)
{
    QSet<qint64> seen;
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : apps) {
        // The limit applies to distinct apps; repeats from several seeds do not use it up.
        if (ids.size() >= maxSubtitledApps)
            break;
        if (!seen.contains(app.trackId)) {
            seen.insert(app.trackId);
            ids.append(app.trackId);
        }
    }
    QHash<qint64, QString> found;
    if (ids.isEmpty())
        co_return found;
    Support::TaskGroup<Subtitled> group;
    for (const qint64 id : ids)
        group.add(pooledSubtitle(subtitles, id, storefront));
    while (true) {
        auto next = group.next();
        const std::optional<Subtitled> answer = co_await next;
        if (!answer)
            break;
        // A missing and an empty subtitle are treated alike: the app has no entry.
        if (answer->second && !answer->second->isEmpty())
            found.insert(answer->first, *answer->second);
    }
    co_return found;
}

} // namespace Velmora::Research
