#pragma once

#include "Support/TaskOutcome.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace Velmora::Support {

// A task that runs once and that any number of callers await (keyed loads in flight).
// Copies share the same run. result() hands each caller a copy of the value, or rethrows the
// task's exception. A default-constructed handle is empty (isValid() false). One thread.
template<class T>
class SharedTask final
{
public:
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task) : m_state(std::make_shared<State>())
    {
        drive(m_state, std::move(task));
    }

    bool isValid() const { return bool(m_state); }
    bool isFinished() const { return m_state && m_state->outcome.has_value(); }

    QCoro::Task<T> result() const
    {
        auto state = m_state;
        if (!state)
            throw std::logic_error("SharedTask::result() on an empty handle");
        if (!state->outcome)
            co_await WaitForRun{state.get()};
        if (auto *error = std::get_if<std::exception_ptr>(&*state->outcome))
            std::rethrow_exception(*error);
        if constexpr (!std::is_void_v<T>) {
            // A named copy: QCoro moves from an lvalue handed to co_return, which would empty the
            // shared value for later callers.
            T copy = std::get<Value>(*state->outcome);
            co_return copy;
        }
    }

    friend bool operator==(const SharedTask &a, const SharedTask &b) { return a.m_state == b.m_state; }

private:
    using Value = detail::TaskValue<T>;
    using Outcome = detail::TaskOutcome<T>;
    struct State
    {
        std::optional<Outcome> outcome;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct WaitForRun
    {
        State *state;
        bool await_ready() const noexcept { return state->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> drive(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        return detail::settle(std::move(task), [state = std::move(state)](Outcome outcome) {
            state->outcome = std::move(outcome);
            // Waiters may add new waiters or drop handles while being resumed: take the list first.
            auto waiters = std::exchange(state->waiters, {});
            for (auto waiter : waiters)
                waiter.resume();
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace Velmora::Support
