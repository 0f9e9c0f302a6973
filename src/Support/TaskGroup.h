#pragma once

#include "Support/TaskOutcome.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Velmora::Support {

// Children run at once when added; next() hands back their results in the order they finish.
// TaskGroup<void> yields std::monostate per finished child. Children keep running (and their
// results are dropped) when the group is destroyed first. One thread (the main thread).
template<class T>
class TaskGroup final
{
public:
    using Value = detail::TaskValue<T>;

    TaskGroup() : m_state(std::make_shared<State>()) {}
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;
    TaskGroup(TaskGroup &&) noexcept = default;
    TaskGroup &operator=(TaskGroup &&) noexcept = default;

    void add(QCoro::Task<T> task)
    {
        ++m_state->outstanding;
        drive(m_state, std::move(task));
    }

    // The next finished child's result; none when every added child has been handed back.
    // Rethrows the exception of a child that failed (that child counts as handed back).
    QCoro::Task<std::optional<Value>> next()
    {
        auto state = m_state;
        while (state->finished.empty()) {
            if (state->outstanding == 0)
                co_return std::nullopt;
            co_await WaitForChild{state.get()};
        }
        Outcome outcome = std::move(state->finished.front());
        state->finished.pop_front();
        --state->outstanding;
        // Other consumers still waiting would wait for a child that never comes: they end with none.
        if (state->outstanding == 0) {
            for (auto waiters = std::exchange(state->waiters, {}); auto waiter : waiters)
                waiter.resume();
        }
        if (auto *error = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*error);
        // Spelled out: QCoro's promise would store a bare std::monostate as its own empty state.
        std::optional<Value> result(std::move(std::get<Value>(outcome)));
        co_return result;
    }

    // Children added and not yet handed back by next().
    int size() const { return m_state->outstanding; }
    bool isEmpty() const { return m_state->outstanding == 0; }

private:
    using Outcome = detail::TaskOutcome<T>;
    struct State
    {
        std::deque<Outcome> finished;
        std::deque<std::coroutine_handle<>> waiters;
        int outstanding = 0;
    };
    struct WaitForChild
    {
        State *state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> drive(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        return detail::settle(std::move(task), [state = std::move(state)](Outcome outcome) {
            state->finished.push_back(std::move(outcome));
            if (!state->waiters.empty()) {
                auto waiter = state->waiters.front();
                state->waiters.pop_front();
                waiter.resume();
            }
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace Velmora::Support
