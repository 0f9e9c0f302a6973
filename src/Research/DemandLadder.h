#pragma once

#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandEstimate.h"
#include "Services/DemandProbe.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Research {

// Reading a term's search demand from App Store autocomplete: type ever longer beginnings of the term
// and see where it shows among the hints. The research features each read it their own way; the
// rules below hold their numbers.
struct DemandLadderRules
{
    QList<int> typedLengths;   // beginnings tried, shortest first (only those not longer than the term)
    int wholeTermFrom = 9;     // from this many characters on, the hints of the whole term are read too
    int estimateProbes = Services::secondWordOnly; // later words `estimateDemand` probes as the last resort
};

// Trending candidates and Idea Lab phrases: 2, 3 and 5 characters, the whole term, the second word.
inline const DemandLadderRules trendingLadder{{2, 3, 5}, 9, Services::secondWordOnly};
inline const DemandLadderRules ideaLadder{{2, 3, 5}, 9, Services::secondWordOnly};
// Explored terms: six beginnings, the whole term, the second and third words.
inline const DemandLadderRules exploreLadder{{2, 3, 4, 5, 6, 8}, 9, Services::secondThenThirdWord};

// Demand a term found only among the hints of its whole text gets.
inline constexpr int wholeTermDemand = 16;

// The autocomplete demand of `term` (trimmed and lower-cased here; none below 2 characters): the
// first typed beginning whose hints hold it, else the hints of the whole term (demand 16), else its
// later words. Source `autocomplete`, confidence 1; none when nothing holds it. A hint lookup that
// fails counts as no hints (a cancelled one ends the reading with Support::CancelledError).
QCoro::Task<std::optional<Services::DemandEstimate>> ladderDemand(QString term, qint64 storefrontId,
                                                                  DemandLadderRules rules,
                                                                  Services::HintLookup hints);

// The hints of `text`, or none when there are none or the lookup failed; cancellation passes through.
QCoro::Task<std::optional<QStringList>> hintsOrNone(const Services::HintLookup &hints, QString text,
                                                    qint64 storefrontId);

// A phrase's demand for the Idea Lab and the listing phrases: the ladder, else 0 from the
// competition proxy, then blended with the phrase's Apple Ads signal (keyed by the lower-cased phrase).
QCoro::Task<int> phraseDemand(QString phrase, qint64 storefrontId,
                              QHash<QString, Services::AppleAdsKeywordSignal> adsSignals, Services::HintLookup hints);

} // namespace Velmora::Research
