#pragma once

#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace Velmora::Services {

// Requests in a row that never reached the service before it counts as one that cannot be reached:
// one refused or timed-out request may be a blip, three are a service that is down or a computer
// without a network.
inline constexpr int unreachableAfter = 3;
// While the service cannot be reached, how long after the last failure work in the background waits
// before it asks again.
inline constexpr std::chrono::seconds unreachableRetry{60};

// How many requests of a client are on the wire now: past their pacer and not yet answered. Work
// that waits its turn at a pacer has none there, so a view can show it as queued (a still spinner)
// and turn its spinner only while something is really being fetched. Main thread.
class RequestsOnWire final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestsOnWire)

public:
    explicit RequestsOnWire(std::shared_ptr<Support::Clock> clock, QObject *parent = nullptr)
        : QObject(parent), m_clock(std::move(clock))
    {
    }

    int count() const { return m_count; }
    bool isBusy() const { return m_count > 0; }
    // How many requests in a row, up to the last one back, never reached the service (refused, no
    // route, timed out); an answer of any status starts the count again. Work that walks many
    // requests in the background reads it to give up while the service cannot be reached.
    int unreachedInARow() const { return m_unreachedInARow; }
    // Whether work in the background should leave the service alone now: it could not be reached
    // (unreachableAfter requests in a row) and its last failure came back less than
    // unreachableRetry ago. Any answer ends the hold; so does the time, after which the next
    // request in the background asks again.
    bool holdsBackgroundOff() const;
    // Fires once the service counts as one that cannot be reached, a moment after the failure that
    // made it so: background work that gives way and still waits its turn ends with it. The token
    // handed out after the hold is over is a new one.
    Support::CancelToken becameUnreachable();

    // Held for the life of one request on the wire; harmless when the wire's client went first (a
    // request's frame may outlive the client that sent it).
    class Request
    {
    public:
        explicit Request(RequestsOnWire &wire);
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

        // How it came back, told by the client: answered (whatever the status), or failed on the way.
        // A request that is neither (cancelled, refused before sending) leaves the count alone.
        void answered();
        void unreached();

    private:
        QPointer<RequestsOnWire> m_wire;
    };

signals:
    // The first request went out or the last one came back.
    void busyChanged(bool busy);
    // A request came back without reaching the service.
    void requestUnreached();

private:
    std::shared_ptr<Support::Clock> m_clock;
    int m_count = 0;
    int m_unreachedInARow = 0;
    QDateTime m_lastUnreachedAt;
    Support::CancelSource m_becameUnreachable;
};

} // namespace Velmora::Services
