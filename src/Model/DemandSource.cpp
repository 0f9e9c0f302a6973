/*
 * Gives each demand source a raw string that can be read back and a label for display.
 * demandSourceFromRawValue() runs demandSourceRawValue() over allDemandSources() and compares, so
 * a new source needs an entry in the list as well as a case in both switches. Labels have no
 * reverse function, so rewording one leaves the parsing of raw values unaffected.
 */
#include "Model/DemandSource.h"

namespace Velmora::Model {

const QList<DemandSource> &allDemandSources()
{
    static const QList<DemandSource> sources{DemandSource::applePopularity, DemandSource::appleAdsObserved,
                                             DemandSource::autocomplete, DemandSource::competitionProxy};
    return sources;
}

QString demandSourceRawValue(DemandSource source)
{
    switch (source) {
    case DemandSource::applePopularity:
        return QStringLiteral("applePopularity");
    case DemandSource::appleAdsObserved:
        return QStringLiteral("appleAdsObserved");
    case DemandSource::autocomplete:
        return QStringLiteral("autocomplete");
    case DemandSource::competitionProxy:
        return QStringLiteral("competitionProxy");
    }
    // Reached only for a value outside the enumerators; demandSourceLabel() falls back to the same
    // source.
    return QStringLiteral("competitionProxy");
}

std::optional<DemandSource> demandSourceFromRawValue(const QString &rawValue)
{
    for (DemandSource source : allDemandSources()) {
        // An exact, case-sensitive match: "Autocomplete" yields nullopt.
        if (demandSourceRawValue(source) == rawValue)
            return source;
    }
    return std::nullopt;
}

QString demandSourceLabel(DemandSource source)
{
    switch (source) {
    case DemandSource::applePopularity:
        return QStringLiteral("Apple search popularity");
    case DemandSource::appleAdsObserved:
        return QStringLiteral("Apple Ads calibrated");
    case DemandSource::autocomplete:
        return QStringLiteral("Live search data");
    case DemandSource::competitionProxy:
        return QStringLiteral("Estimated from competition");
    }
    return QStringLiteral("Estimated from competition");
}

} // namespace Velmora::Model
