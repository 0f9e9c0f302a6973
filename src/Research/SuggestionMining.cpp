/*
 * Mines keyword suggestions for an app in two stages. The first searches the app's seed phrases,
 * gathers subtitles for the apps found and counts the phrases they share; the second asks a
 * language model about the listing and maps its new phrases to demand. Both stages report through
 * the same `publish` callback, and a first stage without a single answered search ends the whole
 * run with none.
 */
#include "Research/SuggestionMining.h"

#include "Research/DemandMapping.h"
#include "Research/KeywordText.h"
#include "Research/TextOrder.h"

namespace Velmora::Research {

QSet<QString> brandWordsOf(const Model::AppStoreApp &app)
{
    const QStringList seller = keywordTokens(app.sellerName);
    QSet<QString> words(seller.cbegin(), seller.cend());
    const QStringList name = keywordTokens(app.trackName);
    // Only the first name word joins the seller's words; a name without tokens adds nothing.
    if (!name.isEmpty())
        words.insert(name.first());
    return words;
}

QCoro::Task<std::optional<QList<KeywordSuggestion>>> mineCompetingPhrases(
    AppSearch search, SubtitleLookup subtitleLookup, Model::AppStoreApp app, QString storefront, QSet<QString> tracked,
    std::function<void(const QList<KeywordSuggestion> &)> publish)
{
    const QStringList seeds = listingSeedPhrases(app);
    const QSet<QString> brandWords = brandWordsOf(app);
    auto searching = searchSeedApps(seeds, storefront, tracked, brandWords, publish, std::move(search));
    const SeedApps found = co_await searching;
    // One answered search is enough to go on, even with an empty page. Without seeds nothing was
    // asked, so that is an empty result and not a failure.
    if (!seeds.isEmpty() && found.answered == 0)
        co_return std::nullopt;

    auto gathering = gatherSuggestionSources(found.apps, storefront, std::move(subtitleLookup));
    const QHash<qint64, QString> subtitles = co_await gathering;
    // Counts again over all the apps, now with subtitles, so this list replaces the partial ones
    // published during the searches.
    QList<KeywordSuggestion> suggestions = suggestKeywords(found.apps, tracked, brandWords, subtitles);
    if (publish)
        publish(suggestions);
    co_return suggestions;
}

QCoro::Task<std::optional<QList<KeywordSuggestion>>> mineSuggestions(
    SuggestionMiningSources sources, Model::AppStoreApp app, Model::Country storefront, QSet<QString> tracked,
    std::function<void(const QList<KeywordSuggestion> &)> publish)
{
    auto mining = mineCompetingPhrases(sources.search, sources.subtitles, app, storefront.code, tracked, publish);
    const std::optional<QList<KeywordSuggestion>> competing = co_await mining;
    if (!competing)
        co_return std::nullopt;
    QList<KeywordSuggestion> suggestions = *competing;
    // A description of 39 characters ends here; one of 40 goes on to the model.
    if (characterCount(app.description) <= listingPhrasesFrom)
        co_return suggestions;

    auto asking = sources.listingPhrases(app.trackName, app.description);
    const QStringList phrases = co_await asking;
    QSet<QString> held;
    for (const KeywordSuggestion &suggestion : std::as_const(suggestions))
        held.insert(suggestion.text);
    QStringList fresh;
    for (const QString &phrase : phrases) {
        // The limit counts accepted phrases only: of 25 phrases with 6 already held, the other 19
        // all go on.
        if (fresh.size() >= maxListingPhrases)
            break;
        if (!held.contains(phrase) && !fresh.contains(phrase))
            fresh.append(phrase);
    }
    if (fresh.isEmpty())
        co_return suggestions;

    auto readSignals = sources.keywordSignals(storefront.code);
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals = co_await readSignals;
    const QList<KeywordSuggestion> base = suggestions;
    // The callback refers to `base` and `publish` in this coroutine's frame, which stay alive
    // because the mapping is awaited below. Merging with `base` keeps the competing apps' phrases
    // in each published list.
    auto mapping = mapPhrasesToDemand(fresh, storefront.storefrontId, adsSignals, sources.hints,
                                      [&base, &publish](const QList<KeywordSuggestion> &mapped) {
                                          publish(mergeSuggestions(base, mapped));
                                      });
    const QList<KeywordSuggestion> mapped = co_await mapping;
    co_return mergeSuggestions(suggestions, mapped);
}

} // namespace Velmora::Research
