#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Velmora::Support::detail {

// What a finished task left: its value (std::monostate for a void task) or its exception.
template<class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
template<class T>
using TaskOutcome = std::variant<TaskValue<T>, std::exception_ptr>;

// Awaits `task` to its end and hands what it left to `done`.
template<class T, class Done>
QCoro::Task<> settle(QCoro::Task<T> task, Done done)
{
    std::optional<TaskOutcome<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.emplace(std::in_place_index<0>, std::monostate{});
        } else {
            outcome.emplace(std::in_place_index<0>, co_await task);
        }
    } catch (...) {
        outcome.emplace(std::in_place_index<1>, std::current_exception());
    }
    done(std::move(*outcome));
}

} // namespace Velmora::Support::detail
