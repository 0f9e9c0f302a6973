#pragma once

#include "Research/KeywordSuggestion.h"
#include "Research/SuggestionSources.h"

#include "Model/AppStoreApp.h"
#include "Model/Country.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace Velmora::Research {

// What mining an app's keyword suggestions reads.
struct SuggestionMiningSources
{
    AppSearch search;
    SubtitleLookup subtitles;
    Services::HintLookup hints;
    // The language model's phrases describing the listing; empty when no model answered.
    std::function<QCoro::Task<QStringList>(QString name, QString description)> listingPhrases;
    // The storefront's Apple Ads keyword signals by lower-cased term.
    std::function<QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>>(QString countryCode)> keywordSignals;
};

// Descriptions longer than this are worth asking the model about.
inline constexpr int listingPhrasesFrom = 39;
// Listing phrases measured per load.
inline constexpr int maxListingPhrases = 20;

// The words that name the app's maker: its seller's words and the first word of its name.
QSet<QString> brandWordsOf(const Model::AppStoreApp &app);

// The phrases shared by the apps (and the first 40 apps' pooled subtitles) that the App Store shows
// for the app's own seed phrases, in the order of suggestKeywords; `tracked` (lower-cased) and the
// app's brand words are left out. `publish` (when given) receives each partial list. None when every
// seed search failed.
QCoro::Task<std::optional<QList<KeywordSuggestion>>> mineCompetingPhrases(
    AppSearch search, SubtitleLookup subtitles, Model::AppStoreApp app, QString storefront, QSet<QString> tracked,
    std::function<void(const QList<KeywordSuggestion> &)> publish);

// An app's keyword suggestions in its storefront: phrases competing apps share (found by searching
// the app's own seed phrases), then, for a description of more than 39 characters, the model's
// listing phrases people search for, mapped to their demand. `tracked` (lower-cased) is left out.
// `publish` receives each partial list as it grows. None when every seed search failed (offline):
// nothing was learnt, and an earlier list must stay.
QCoro::Task<std::optional<QList<KeywordSuggestion>>> mineSuggestions(
    SuggestionMiningSources sources, Model::AppStoreApp app, Model::Country storefront, QSet<QString> tracked,
    std::function<void(const QList<KeywordSuggestion> &)> publish);

} // namespace Velmora::Research
