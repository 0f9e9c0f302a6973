#pragma once

#include "Services/CachedValue.h"
#include "Services/RatingSample.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

namespace Velmora::Services {

// Everything the derived-data cache holds: per section name, the dated raw JSON values by key, and the
// rating samples (kept undated, they carry their own dates). Values stay raw JSON so that each later
// subsystem decodes its own types, and one value that no longer decodes costs only itself.
struct DerivedCachePayload {
    QHash<QString, QHash<QString, CachedValue<QJsonValue>>> sections;
    // Entries stored as their JSON text, which goes to the file as it is; a key is in `sections` or
    // here, never in both. A load reads them back into `sections`.
    QHash<QString, QHash<QString, CachedValue<QByteArray>>> texts;
    QHash<QString, RatingSample> ratingSamples;

    bool operator==(const DerivedCachePayload &) const = default;
};

} // namespace Velmora::Services
