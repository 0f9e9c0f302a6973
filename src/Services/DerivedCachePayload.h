#pragma once

#include "Services/CachedValue.h"
#include "Services/RatingSample.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

namespace Velmora::Services {

// Everything the derived-data cache holds: per section name, the dated raw JSON values by key, and the
// rating samples (kept undated, they carry their own dates). Values stay raw JSON so that each later
// subsystem decodes its own types, and one value that no longer decodes costs only itself.
struct DerivedCachePayload {
    QHash<QString, QHash<QString, CachedValue<QJsonValue>>> sections;
    QHash<QString, RatingSample> ratingSamples;

    bool operator==(const DerivedCachePayload &) const = default;
};

} // namespace Velmora::Services
