#pragma once

#include <QObject>
#include <QPointer>

namespace Velmora::Services {

// How many requests of a client are on the wire now: past their pacer and not yet answered. Work
// that waits its turn at a pacer has none there, so a view can show it as queued (a still spinner)
// and turn its spinner only while something is really being fetched. Main thread.
class RequestsOnWire final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestsOnWire)

public:
    explicit RequestsOnWire(QObject *parent = nullptr) : QObject(parent) {}

    int count() const { return m_count; }
    bool isBusy() const { return m_count > 0; }
    // How many requests in a row, up to the last one back, never reached the service (refused, no
    // route, timed out); an answer of any status starts the count again. Work that walks many
    // requests in the background reads it to give up while the service cannot be reached.
    int unreachedInARow() const { return m_unreachedInARow; }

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
    int m_count = 0;
    int m_unreachedInARow = 0;
};

} // namespace Velmora::Services
