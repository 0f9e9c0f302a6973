#pragma once

#include "Research/IdeaReport.h"
#include "Research/WorkspaceReads.h"

#include "Services/LLMTypes.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace Velmora::Research {

// What the Idea Lab reads besides the workspace basics.
struct IdeaSources : WorkspaceReads
{
    // The model's split of the idea into niches with their phrases, and compound phrases; two empty
    // lists when no model answered.
    std::function<QCoro::Task<Services::IdeaPartsResult>(QString name, QString description)> ideaParts;
    // The market of a niche's top phrase in the storefront (without forcing a reload); none when no
    // market could be read.
    std::function<QCoro::Task<std::optional<IdeaMarket>>(QString term, QString countryCode)> loadMarket;
};

inline constexpr int maxIdeaComponents = 4;
inline constexpr int maxMeasuredPhrases = 8;

// The demand of the first 8 phrases, measured at once; those of demand 15 or more as unmapped
// suggestions, highest first (equal demands in finishing order), spelled as given.
QCoro::Task<QList<KeywordSuggestion>> measurePhrases(QStringList phrases, qint64 storefrontId,
                                                     QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
                                                     Services::HintLookup hints);

// Judges a product idea: the model splits it into niches (the first 4 are kept), each niche's
// phrases are measured and its market read when one is searched, the compound phrases are measured
// and the apps on the leading one counted, and the niches' review requests are scanned for asks of
// another niche. `progress` receives each stage's text. Never throws (except on cancellation).
QCoro::Task<IdeaReport> analyzeIdea(IdeaSources sources, QString name, QString description,
                                    std::function<void(const QString &)> progress);

} // namespace Velmora::Research
