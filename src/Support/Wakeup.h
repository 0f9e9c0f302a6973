#pragma once

#include <coroutine>
#include <utility>

namespace Velmora::Support {

// A flag one coroutine can await: `co_await wakeup.wait()` suspends until fire() (or returns at
// once when fire() came first) and re-arms it. fire() resumes the waiter inline. Single waiter,
// one thread.
class Wakeup final
{
public:
    Wakeup() = default;
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    void fire()
    {
        m_fired = true;
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    bool isWaiting() const { return bool(m_waiter); }

    struct Awaiter
    {
        Wakeup *wakeup;
        bool await_ready() const noexcept { return wakeup->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup->m_waiter = waiter; }
        void await_resume() const noexcept { wakeup->m_fired = false; }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    std::coroutine_handle<> m_waiter;
    bool m_fired = false;
};

} // namespace Velmora::Support
