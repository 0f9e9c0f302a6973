#pragma once

#include "Research/KeywordSuggestion.h"

#include "Model/AppStoreApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Research {

// The terms a ranking sweep looks up for an app, in the order they are checked, and those that are
// certainly about the app (they skip the relevance judgement).
struct RankingScanCandidates
{
    QStringList candidates;
    QSet<QString> trusted;
    bool operator==(const RankingScanCandidates &) const = default;
};

// What the candidates are gathered from, each list in its own order.
struct RankingScanSources
{
    // The app's tracked phrases of the sweep's storefront, newest first.
    QStringList trackedPhrases;
    // The app's listing record (name, seller, description) for its own phrases.
    Model::AppStoreApp listing;
    std::optional<QString> subtitle;
    // Terms the Apple Ads account has figures for, highest exposure first.
    QStringList adsTerms;
    // The app's stored keyword suggestions.
    QList<KeywordSuggestion> suggestions;
};

// Most candidates a sweep checks.
inline constexpr int rankingScanCandidateLimit = 75;
// Listing phrases and Apple Ads terms taken into a sweep, each.
inline constexpr int rankingScanMinedLimit = 20;
inline constexpr int rankingScanAdsLimit = 20;

// Words too common in app names and subtitles to tie a suggestion to the listing.
const QSet<QString> &listingStopWords();

// The words of the name and subtitle, lower-cased, split at everything that is not a letter or a
// digit, keeping those of at least 3 characters that are not stop words; duplicates stay.
QStringList listingWords(const QString &name, const std::optional<QString> &subtitle);

// Whether the term starts like one of the listing words: the first 4 characters (3 when the shorter
// of the two has exactly 3) agree; a word or term under 3 characters must equal the other.
bool sharesListingStem(const QString &term, const QStringList &words);

// Tracked phrases, then the listing's own phrases, then Apple Ads terms, then the stored suggestions
// that are the app's own, several words long or share a listing stem; trimmed and lower-cased, at
// least 3 characters, the first of each kept, at most `limit`. Trusted: tracked phrases, Apple Ads
// terms, the app's own suggestions, and anything the app's name contains.
RankingScanCandidates gatherRankingScanCandidates(const RankingScanSources &sources, int limit);

} // namespace Velmora::Research
