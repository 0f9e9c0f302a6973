#pragma once

#include <QDateTime>

#include <optional>

namespace Velmora::Services {

// A dated entry of a cache: when the value was measured or stored, and the value.
template<class T>
struct CachedValue {
    QDateTime date;
    T value{};

    bool operator==(const CachedValue &) const = default;
};

// True while the entry is younger than `maxAgeSeconds`; an entry exactly that old is stale, one dated
// in the future is fresh. An entry without a valid date has no known age and is never fresh.
inline bool isFreshDate(const QDateTime &date, double maxAgeSeconds, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return false;
    const double ageSeconds = double(date.msecsTo(now)) / 1000.0;
    return ageSeconds < maxAgeSeconds;
}

// The entry's value while it is fresh for `maxAgeSeconds`, else none.
template<class T>
std::optional<T> freshCachedValue(const std::optional<CachedValue<T>> &entry, double maxAgeSeconds,
                                  const QDateTime &now)
{
    if (!entry || !isFreshDate(entry->date, maxAgeSeconds, now))
        return std::nullopt;
    return entry->value;
}

template<class T>
std::optional<T> freshCachedValue(const std::optional<CachedValue<T>> &entry, double maxAgeSeconds)
{
    return freshCachedValue(entry, maxAgeSeconds, QDateTime::currentDateTimeUtc());
}

} // namespace Velmora::Services
