#pragma once

#include "Research/KeywordSuggestion.h"

#include "Model/AppStoreApp.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

namespace Velmora::Services {
class CacheClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// Where keyword suggestions are counted: the apps the App Store shows for searches drawn from an
// app's own listing, and their subtitles from the shared market-data cache service.

inline constexpr int maxSeedPhrases = 8;
inline constexpr int seedSearchLimit = 50;
inline constexpr int maxSubtitledApps = 40;

// A search of the App Store: the results of a term in a storefront (throws when it fails).
using AppSearch = std::function<QCoro::Task<QList<Model::AppStoreApp>>(QString term, QString storefront, int limit)>;
// The pooled subtitle of an app in a storefront; none when the service has none or cannot be asked.
using SubtitleLookup = std::function<QCoro::Task<std::optional<QString>>(qint64 trackId, QString storefront)>;

// The searches of a research load at a priority; `anew` for a load the person forced, which asks
// the App Store again rather than taking a page kept today.
using SearchAt = std::function<AppSearch(Support::FetchPriority priority, bool anew)>;

// The workspace store's search (its day cache of search pages and the searches on their way, see
// Store::AppStore::searchResults) under `context`.
AppSearch storeSearch(Store::AppStore &store, Support::FetchContext context, bool anew);
// The same at any priority, asked by `origin` (a literal) and ended with `cancel`.
SearchAt storeSearches(Store::AppStore &store, std::string_view origin, Support::CancelToken cancel = {});
// The subtitle among the cache service's facts of the app.
SubtitleLookup pooledSubtitles(Services::CacheClient &cache);

// Up to 8 search seeds from the app's listing: its genre, the description's top 4 words, the first
// two name words of 4 or more characters, then its genres; lower-cased, each once.
QStringList listingSeedPhrases(const Model::AppStoreApp &app);

// What the seed searches found: the apps, and how many searches answered at all.
struct SeedApps
{
    QList<Model::AppStoreApp> apps;
    int answered = 0;
};

// The results (up to 50) of every seed searched at once, appended whole as each search finishes; a
// failed search adds nothing. With `onPartial`, after each search that brought apps the suggestions
// counted so far (no subtitles) are handed over when there are any.
QCoro::Task<SeedApps> searchSeedApps(
    QStringList seeds, QString storefront, QSet<QString> tracked, QSet<QString> brandWords,
    std::function<void(const QList<KeywordSuggestion> &)> onPartial, AppSearch search);

// The non-empty pooled subtitles of the first 40 distinct apps, by App Store id.
QCoro::Task<QHash<qint64, QString>> gatherSuggestionSources(QList<Model::AppStoreApp> apps, QString storefront,
                                                           SubtitleLookup subtitles);

} // namespace Velmora::Research
