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

    // Held for the life of one request on the wire; harmless when the wire's client went first (a
    // request's frame may outlive the client that sent it).
    class Request
    {
    public:
        explicit Request(RequestsOnWire &wire);
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

    private:
        QPointer<RequestsOnWire> m_wire;
    };

signals:
    // The first request went out or the last one came back.
    void busyChanged(bool busy);

private:
    int m_count = 0;
};

} // namespace Velmora::Services
