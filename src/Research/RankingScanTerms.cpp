/*
 * Gathers an app's search phrases from its tracked keywords, its last fresh ranking scan, its
 * mapped suggestions and its own listing, in that order. The joined list is reduced to distinct
 * phrases at the end, because one phrase can come from several sources.
 */
#include "Research/RankingScanStore.h"

#include "Research/KeywordSuggestion.h"
#include "Research/KeywordText.h"
#include "Research/SuggestionStore.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Store/ListOrders.h"

namespace Velmora::Research {

namespace {

// Phrases of the app's own listing that research adds to its terms.
constexpr int listingTermLimit = 8;
constexpr int listingNameLimit = 4;

} // namespace

QStringList RankingScanStore::appTerms(const Model::TrackedApp &app) const
{
    QStringList phrases;
    const QString storefront = m_store.country(app).code;
    QList<Model::Keyword *> keywords = app.keywords();
    // Keywords tracked for other countries are left out; the scan belongs to the app's own
    // storefront.
    keywords.removeIf([&](const Model::Keyword *keyword) { return keyword->countryCode() != storefront; });
    Store::sortKeywordsNewestFirst(keywords);
    for (const Model::Keyword *keyword : std::as_const(keywords))
        phrases.append(keyword->text());

    // Without a fresh scan result the fallback is an empty list, so this source just adds nothing.
    const auto found = decodeRanks(
        m_store.derivedCache().freshValue(Services::DerivedCache::Section::profiles, rankingScanKey(app), resultMaxAge));
    for (const Model::AppKeywordRank &rank : found.value_or(QList<Model::AppKeywordRank>{}))
        phrases.append(rank.term);

    for (const KeywordSuggestion &suggestion : m_suggestions.suggestions(app).value_or(QList<KeywordSuggestion>{})) {
        if (suggestion.mapped)
            phrases.append(suggestion.text);
    }
    phrases.append(KeywordSuggestion::mine(app.appRecord(), listingTermLimit, listingNameLimit, false));
    return distinctPhrases(phrases);
}

} // namespace Velmora::Research
