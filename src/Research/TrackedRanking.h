#pragma once

#include "Model/AppStoreApp.h"
#include "Services/KeywordMetrics.h"

#include <QList>

namespace Velmora::Research {

// A term measured live: its figures and the search results they were computed from, in result order.
struct TrackedRanking {
    Services::KeywordMetrics metrics;
    QList<Model::AppStoreApp> results; // at most 200

    bool operator==(const TrackedRanking &) const = default;
};

} // namespace Velmora::Research
