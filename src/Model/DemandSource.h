#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace Velmora::Model {

// Where a demand figure came from. The raw values are the case names.
enum class DemandSource {
    applePopularity,
    appleAdsObserved,
    autocomplete,
    competitionProxy,
};

// Every case, in declaration order.
const QList<DemandSource> &allDemandSources();
QString demandSourceRawValue(DemandSource source);
// None for a text that names no case.
std::optional<DemandSource> demandSourceFromRawValue(const QString &rawValue);
// The label shown to people and language models, e.g. "Live search data".
QString demandSourceLabel(DemandSource source);

} // namespace Velmora::Model
