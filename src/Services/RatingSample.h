#pragma once

#include <QDateTime>

namespace Velmora::Services {

// Two readings of an app's rating count: the first one ever seen and the latest one kept.
struct RatingSample {
    qint64 firstCount = 0;
    QDateTime firstAt;
    qint64 lastCount = 0;
    QDateTime lastAt;

    bool operator==(const RatingSample &) const = default;
};

} // namespace Velmora::Services
