#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace Velmora::Support {

// Thrown where a cancelled operation stops.
struct CancelledError : std::exception
{
    const char *what() const noexcept override { return "The operation was cancelled."; }
};

namespace detail {
struct CancelState;
}

// Keeps a cancellation callback registered while it lives; moving transfers it.
class CancelRegistration final
{
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration &&other) noexcept;
    CancelRegistration &operator=(CancelRegistration &&other) noexcept;
    CancelRegistration(const CancelRegistration &) = delete;
    CancelRegistration &operator=(const CancelRegistration &) = delete;
    ~CancelRegistration();

    void reset();

private:
    friend class CancelToken;
    CancelRegistration(std::weak_ptr<detail::CancelState> state, unsigned long long id);

    std::weak_ptr<detail::CancelState> m_state;
    unsigned long long m_id = 0;
};

// The observing side of a cancellation. Copyable; a default token is never cancelled.
// Meant for the thread that runs the coroutines (the main thread).
class CancelToken final
{
public:
    CancelToken() = default;

    bool isCancelled() const;
    // Throws CancelledError when cancelled; called where work checks for cancellation.
    void checkCancelled() const;
    // Runs `callback` once when the token is cancelled (at once when it already is).
    // The callback runs inside CancelSource::cancel(); dropping the registration unregisters it.
    [[nodiscard]] CancelRegistration onCancel(std::function<void()> callback) const;

    // Equal when both observe the same source (or both are default tokens).
    bool operator==(const CancelToken &) const = default;

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<detail::CancelState> state);

    std::shared_ptr<detail::CancelState> m_state;
};

// The owning side: cancel() cancels every token handed out by token().
class CancelSource final
{
public:
    CancelSource();

    void cancel();
    bool isCancelled() const;
    CancelToken token() const;

private:
    std::shared_ptr<detail::CancelState> m_state;
};

} // namespace Velmora::Support
