#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace Velmora::Support {

// Runs a task to its end in a nested event loop and returns its value or rethrows its exception.
// (QCoro::waitFor never returns when the awaited task throws; use this for tasks that may throw.)
template<class T>
T syncWait(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct Outcome
    {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    auto run = [](QCoro::Task<T> inner) -> QCoro::Task<Outcome> {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                outcome.value = true;
            } else {
                outcome.value.emplace(co_await inner);
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    Outcome outcome = QCoro::waitFor(run(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace Velmora::Support
