#pragma once

#include "Support/CancelToken.h"

namespace Velmora::Support {

// Priority of an outgoing request at the request pacers: background work waits while user work waits.
enum class FetchPriority { user, background };

// Passed by value down every App Store call: the priority and the cancellation of the work it serves.
struct FetchContext
{
    FetchPriority priority = FetchPriority::user;
    CancelToken cancel;

    // The same context at background priority (same cancellation).
    FetchContext background() const
    {
        FetchContext copy = *this;
        copy.priority = FetchPriority::background;
        return copy;
    }

    bool operator==(const FetchContext &) const = default;
};

} // namespace Velmora::Support
