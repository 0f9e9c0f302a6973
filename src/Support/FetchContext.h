#pragma once

#include "Support/CancelToken.h"

#include <string_view>

namespace Velmora::Support {

// Priority of an outgoing request at the request pacers: background work waits while user work waits.
enum class FetchPriority { user, background };

// Passed by value down every App Store call: the priority and the cancellation of the work it serves,
// and who asked ("Store.operation", a literal), which the request log names.
struct FetchContext
{
    FetchPriority priority = FetchPriority::user;
    CancelToken cancel;
    std::string_view origin = {};

    // Work a person waits on, or work that runs on its own, asked for by `origin`.
    static FetchContext forUser(std::string_view origin, CancelToken cancel = {})
    {
        return FetchContext{FetchPriority::user, std::move(cancel), origin};
    }
    static FetchContext forBackground(std::string_view origin, CancelToken cancel = {})
    {
        return FetchContext{FetchPriority::background, std::move(cancel), origin};
    }

    // The same context at background priority (same cancellation and origin).
    FetchContext background() const
    {
        FetchContext copy = *this;
        copy.priority = FetchPriority::background;
        return copy;
    }
    bool operator==(const FetchContext &) const = default;
};

} // namespace Velmora::Support
