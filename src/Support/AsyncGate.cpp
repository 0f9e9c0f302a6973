/*
 * Limits concurrent holders with a counter and a queue of suspended coroutines kept in one shared
 * state. acquire takes a free slot at once or queues its coroutine; releasing a slot resumes the
 * first in the queue. Gate, slots and suspended calls share ownership of the state.
 */
#include "Support/AsyncGate.h"

#include <algorithm>
#include <utility>

namespace Velmora::Support {

namespace detail {
struct GateState
{
    int limit = 1;
    int active = 0;
    std::deque<std::coroutine_handle<>> waiting;

    // Passes the slot to the first waiter, or frees it.
    void release()
    {
        // The count drops only when nobody waits. With limit 2 and one waiter, a release leaves it
        // at 2.
        if (waiting.empty()) {
            --active;
            return;
        }
        // Removed before resuming, because the waiter runs inside this call and may use the gate
        // again.
        auto next = waiting.front();
        waiting.pop_front();
        next.resume();
    }
};
} // namespace detail

namespace {
struct WaitForSlot
{
    detail::GateState *state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { state->waiting.push_back(waiter); }
    void await_resume() const noexcept {}
};
} // namespace

GateSlot::GateSlot(std::shared_ptr<detail::GateState> state) : m_state(std::move(state)) {}

GateSlot::GateSlot(GateSlot &&other) noexcept : m_state(std::move(other.m_state)) {}

GateSlot &GateSlot::operator=(GateSlot &&other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

GateSlot::~GateSlot()
{
    release();
}

void GateSlot::release()
{
    // Emptied first, so a repeated release does nothing.
    if (auto state = std::exchange(m_state, nullptr))
        state->release();
}

AsyncGate::AsyncGate(int limit) : m_state(std::make_shared<detail::GateState>())
{
    // A limit below 1 would let nobody in.
    m_state->limit = std::max(1, limit);
}

AsyncGate::~AsyncGate() = default;

QCoro::Task<GateSlot> AsyncGate::acquire()
{
    auto state = m_state;
    if (state->active < state->limit && state->waiting.empty()) {
        ++state->active;
        co_return GateSlot(state);
    }
    // Resumed by a release that hands its slot over: `active` already counts this holder.
    co_await WaitForSlot{state.get()};
    co_return GateSlot(state);
}

int AsyncGate::limit() const
{
    return m_state->limit;
}

int AsyncGate::available() const
{
    return std::max(0, m_state->limit - m_state->active);
}

int AsyncGate::waiting() const
{
    return int(m_state->waiting.size());
}

} // namespace Velmora::Support
