#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace Velmora::Support {

// Children run at once when added; next() hands back their results in the order they finish.
// TaskGroup<void> yields std::monostate per finished child. Children keep running (and their
// results are dropped) when the group is destroyed first. One thread (the main thread).
template<class T>
class TaskGroup final
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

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
    using Outcome = std::variant<Value, std::exception_ptr>;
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
        std::optional<Outcome> outcome;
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
        state->finished.push_back(std::move(*outcome));
        if (!state->waiters.empty()) {
            auto waiter = state->waiters.front();
            state->waiters.pop_front();
            waiter.resume();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace Velmora::Support
