#include "Support/CancelToken.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace Velmora::Support {

namespace detail {
struct CancelState
{
    std::atomic<bool> cancelled{false};
    QMutex mutex;
    std::map<unsigned long long, std::function<void()>> callbacks;
    unsigned long long nextId = 1;
};
} // namespace detail

CancelRegistration::CancelRegistration(std::weak_ptr<detail::CancelState> state, unsigned long long id)
    : m_state(std::move(state)), m_id(id)
{
}

CancelRegistration::CancelRegistration(CancelRegistration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{
}

CancelRegistration &CancelRegistration::operator=(CancelRegistration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancelRegistration::~CancelRegistration()
{
    reset();
}

void CancelRegistration::reset()
{
    if (auto state = m_state.lock(); state && m_id != 0) {
        QMutexLocker lock(&state->mutex);
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

CancelToken::CancelToken(std::shared_ptr<detail::CancelState> state) : m_state(std::move(state)) {}

bool CancelToken::isCancelled() const
{
    return m_state && m_state->cancelled.load(std::memory_order_acquire);
}

void CancelToken::checkCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->cancelled.load(std::memory_order_acquire)) {
            const auto id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return CancelRegistration(m_state, id);
        }
    }
    callback();
    return {};
}

CancelSource::CancelSource() : m_state(std::make_shared<detail::CancelState>()) {}

void CancelSource::cancel()
{
    // A callback may resume work that destroys this source (its owner finishing); the state stays
    // alive until the last callback has run.
    const std::shared_ptr<detail::CancelState> state = m_state;
    {
        QMutexLocker lock(&state->mutex);
        if (state->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
    }
    // One at a time, taken out under the lock: a callback may resume a coroutine that drops other
    // registrations (and the objects their callbacks point at); those must not run afterwards.
    for (;;) {
        std::function<void()> callback;
        {
            QMutexLocker lock(&state->mutex);
            if (state->callbacks.empty())
                return;
            auto first = state->callbacks.begin();
            callback = std::move(first->second);
            state->callbacks.erase(first);
        }
        callback();
    }
}

bool CancelSource::isCancelled() const
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

CancelToken CancelSource::token() const
{
    return CancelToken(m_state);
}

} // namespace Velmora::Support
