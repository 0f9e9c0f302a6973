#pragma once

#include "Research/TrendingKeyword.h"

#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace Velmora::Research {

// The trending analysis: longer searches the App Store's autocomplete offers around an app's seed
// phrases, scored by how many seeds lead to them and how high, the most relevant measured for demand.
// Holds no state. Main thread (the hint lookup's thread).
namespace TrendingAnalyzer {

inline constexpr int maxSeeds = 10;
inline constexpr int maxMeasured = 40;
inline constexpr int minimumRelevance = 20;
inline constexpr int minimumSeedLength = 3;
inline constexpr int minimumCandidateLength = 3;
inline constexpr int maximumCandidateLength = 60;

struct Candidate
{
    QString text;
    int relevance = 0;            // 0…100
    double discoveryStrength = 0; // 0…1, the unrounded score behind relevance

    bool operator==(const Candidate &) const = default;
};

// One seed that listed a candidate, with the strength of its place: (n − p)/n for place p of n hints.
using Source = std::pair<QString, double>;

// Relevance from the share of seeds listing the candidate (65 %) and their mean strength (35 %).
Candidate scoreCandidate(const QString &text, const QList<Source> &sources, int seedCount);

using PartialResults = std::function<void(const QList<TrendingKeyword> &)>;

// Up to 40 trending terms around the first 10 usable seeds (lower-cased, trimmed, 3 characters or
// more, repeats dropped), leaving out `excluded` and the seeds themselves, ordered by
// demand × relevance, then relevance, then text. `onPartial` gets the growing list in that order.
// Failed hint requests count as none; never throws (except on cancellation).
QCoro::Task<QList<TrendingKeyword>> analyze(QStringList seeds, qint64 storefrontId, QSet<QString> excluded,
                                            QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
                                            PartialResults onPartial, Services::HintLookup hints);

// The final order of trending terms (stable).
void sortTrending(QList<TrendingKeyword> &keywords);

} // namespace TrendingAnalyzer

// Whether the candidate holds the seed as a whole word: a candidate starting with the seed is judged
// only by the character after it (none, a space, a hyphen or a colon); otherwise the seed must stand
// between spaces or at the end after a space.
bool containsWholeWord(const QString &seed, const QString &candidate);

// The demand of one trending candidate from autocomplete (2, 3 and 5 typed characters, the whole
// term, its second word), else 0 from the competition proxy, blended with its Apple Ads signal.
QCoro::Task<TrendingKeyword> measureCandidate(QString text, int relevance, qint64 storefrontId,
                                              std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                                              Services::HintLookup hints);

} // namespace Velmora::Research
