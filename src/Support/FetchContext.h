#pragma once

#include "Support/CancelToken.h"

#include <memory>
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
    // Background work that leaves a service alone while it cannot be reached: its requests then end
    // at once as failures on the way, before and after their turn at the pacer, instead of asking.
    // Lifted to user priority (a person shares the request), a request asks as usual.
    bool givesWayWhenUnreachable = false;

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

// Work that several askers share runs under a cancellation of its own, which follows the asker that
// starts it: lifting the work to another priority, or ending it for another reason, then touches
// nothing else of that asker. Keep `followsAsker` for as long as the work runs.
struct SharedWorkContext
{
    std::shared_ptr<CancelSource> stop;
    CancelRegistration followsAsker;
    FetchContext context;

    explicit SharedWorkContext(const FetchContext &asker)
        : stop(std::make_shared<CancelSource>()),
          followsAsker(asker.cancel.onCancel([stop = stop] { stop->cancel(); })),
          context{asker.priority, stop->token(), asker.origin, asker.givesWayWhenUnreachable}
    {
    }
};

} // namespace Velmora::Support
