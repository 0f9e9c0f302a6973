#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>

namespace Velmora::Support {

namespace detail {
struct GateState;
}

// One held slot of an AsyncGate. Move-only; gives the slot back when destroyed or released, on
// every path including exceptions. A default-constructed slot holds nothing.
class GateSlot final
{
public:
    GateSlot() = default;
    GateSlot(GateSlot &&other) noexcept;
    GateSlot &operator=(GateSlot &&other) noexcept;
    GateSlot(const GateSlot &) = delete;
    GateSlot &operator=(const GateSlot &) = delete;
    ~GateSlot();

    bool isHeld() const { return bool(m_state); }
    // Gives the slot back now (a no-op when nothing is held).
    void release();

private:
    friend class AsyncGate;
    explicit GateSlot(std::shared_ptr<detail::GateState> state);

    std::shared_ptr<detail::GateState> m_state;
};

// Lets at most `limit` holders in at once; the others wait in FIFO order and a released slot
// passes straight to the first waiter. Waiting is not cut short by cancellation. One thread.
// Slots may outlive the gate.
class AsyncGate final
{
public:
    explicit AsyncGate(int limit);
    AsyncGate(const AsyncGate &) = delete;
    AsyncGate &operator=(const AsyncGate &) = delete;
    ~AsyncGate();

    QCoro::Task<GateSlot> acquire();

    int limit() const;
    // Free slots now (limit minus holders).
    int available() const;
    // Callers suspended in acquire().
    int waiting() const;

private:
    std::shared_ptr<detail::GateState> m_state;
};

} // namespace Velmora::Support
