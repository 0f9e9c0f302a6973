#pragma once

#include "Model/Country.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"
#include "Services/RankedPage.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>

namespace Velmora::Research {

// What the research operations that keep no state of their own (term exploration, the Idea Lab)
// read of the workspace and the App Store. Each is asked when the operation reaches the step that
// needs it.
struct WorkspaceReads
{
    // The storefront selected in the workspace (read once, when the operation starts).
    std::function<Model::Country()> storefront;
    // The storefront's Apple Ads keyword signals by lower-cased term (without forcing a new report).
    std::function<QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>>(QString countryCode)> keywordSignals;
    // Autocomplete hints; a failed lookup counts as none.
    Services::HintLookup hints;
    // The term's search page in the storefront; a failed search is a page without results.
    std::function<QCoro::Task<Services::RankedPage>(QString term, QString countryCode)> rankedApps;
};

} // namespace Velmora::Research
