#pragma once

#include "Model/AppStoreApp.h"
#include "Services/KeywordMetrics.h"

#include <QList>

namespace Velmora::Services {

// A measured term: its figures and the search results they were computed from, in result order
// (empty for a reading taken from the shared pool).
struct TrackedRanking {
    KeywordMetrics metrics;
    QList<Model::AppStoreApp> results; // at most 200; past the first describedResultLimit without their long texts

    bool operator==(const TrackedRanking &) const = default;
};

} // namespace Velmora::Services
