#pragma once

#include "Research/KeywordSuggestion.h"

#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace Velmora::Research {

// Listing phrases kept as suggestions need at least this demand.
inline constexpr int minimumListingDemand = 15;

// Measures the demand of every phrase at once and keeps those people search for (demand 15 or more)
// as mapped suggestions carrying their demand, in the order their measurements finish. After each
// kept phrase `progress` (when given) receives the list so far, highest demand first (equal demands
// in finishing order). Phrases keep the caller's spelling.
QCoro::Task<QList<KeywordSuggestion>> mapPhrasesToDemand(
    QStringList phrases, qint64 storefrontId, QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
    Services::HintLookup hints, std::function<void(const QList<KeywordSuggestion> &)> progress = {});

// `current` followed by the mined suggestions whose text it does not hold yet (the first of equal
// texts wins); texts compare exactly. The current list is never reordered.
QList<KeywordSuggestion> mergeSuggestions(const QList<KeywordSuggestion> &current,
                                          const QList<KeywordSuggestion> &mined);

// Highest frequency first; equal frequencies keep their order.
void sortByFrequency(QList<KeywordSuggestion> &suggestions);

} // namespace Velmora::Research
