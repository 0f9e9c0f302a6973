#pragma once

#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>

#include <type_traits>
#include <utility>

namespace Velmora::Services {

// Runs `operation` with the background variant of `context` (same cancellation)
// and returns its result. Work it starts gets that context passed on, which is
// how the priority reaches every request it makes.
template<class Operation>
auto withBackgroundPriority(Support::FetchContext context, Operation operation)
    -> std::invoke_result_t<Operation &, Support::FetchContext>
{
    co_return co_await operation(context.background());
}

} // namespace Velmora::Services
