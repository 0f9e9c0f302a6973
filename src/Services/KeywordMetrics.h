#pragma once

#include "Model/DemandSource.h"

#include <QStringList>

namespace Velmora::Services {

// The measured figures of one term in one storefront. Scores are 0…100.
struct KeywordMetrics {
    int position = 0;    // 1-based place of the app among the results; 0 when absent
    int difficulty = 0;
    int popularity = 0;
    int demand = -1;     // -1 when not estimated
    int confidence = 0;  // 0 low, 1 medium, 2 high
    Model::DemandSource demandSource = Model::DemandSource::competitionProxy;
    int adsImpressions = 0;
    int rankedAppsTotal = 0;
    QStringList topIcons; // artwork addresses of the leading results

    bool operator==(const KeywordMetrics &) const = default;

    // round(√(demand × (100 − min(difficulty, 100)))); -1 when either figure
    // is negative (not measured).
    static int opportunity(int demand, int difficulty);
};

} // namespace Velmora::Services
