#pragma once

#include "Research/ExploredTerm.h"

#include "Research/WorkspaceReads.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Research {

// What term exploration reads besides the workspace basics.
struct ExplorationSources : WorkspaceReads
{
    // The language model's searches with the same intent; empty when no model answered.
    std::function<QCoro::Task<QStringList>(QString seed, QStringList categories, QStringList hints)> relatedPhrases;
    // The lower-cased phrases the selected app tracks in the storefront (none without a selected app).
    std::function<QSet<QString>(QString countryCode)> trackedPhrases;
};

inline constexpr int maxExploredTerms = 24;

// The text lower-cased, cut into runs of letters, marks and numbers, joined with single spaces.
QString normalizedPhrase(const QString &text);

// Whether the term and the normalised seed are equal or one holds the other; never for an empty seed.
bool isSeedVariant(const QString &term, const QString &normalizedSeed);

// The measured term, or none when it has no positive demand or its search lists no apps.
QCoro::Task<std::optional<ExploredTerm>> scoreExploredTerm(
    ExplorationSources sources, QString term, QString countryCode, qint64 storefrontId,
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals);

// Searches people make around a seed phrase (seed mode, whenever the normalised seed is not empty)
// or in App Store categories, without what is already known, measured for demand and difficulty:
// at most 24, highest demand first (equal demands in finishing order). `progress` receives the
// stage texts; `onPartial` the growing sorted list. Never throws (except on cancellation).
QCoro::Task<QList<ExploredTerm>> exploreTerms(ExplorationSources sources, QString seed, QStringList categories,
                                              std::function<void(const QList<ExploredTerm> &)> onPartial,
                                              std::function<void(const QString &)> progress);

} // namespace Velmora::Research
