/*
 * Counts requests through the lifetime of Request objects and signals when the count leaves zero
 * or returns to it. A run of failures, broken by an answer, decides whether background work is
 * held off and when its token is cancelled.
 */
#include "Services/RequestsOnWire.h"

namespace Velmora::Services {

RequestsOnWire::Request::Request(RequestsOnWire &wire) : m_wire(&wire)
{
    if (wire.m_count++ == 0)
        emit wire.busyChanged(true);
}

RequestsOnWire::Request::~Request()
{
    if (m_wire && --m_wire->m_count == 0)
        emit m_wire->busyChanged(false);
}

void RequestsOnWire::Request::answered()
{
    if (m_wire)
        m_wire->m_unreachedInARow = 0;
}

void RequestsOnWire::Request::unreached()
{
    if (!m_wire)
        return;
    ++m_wire->m_unreachedInARow;
    m_wire->m_lastUnreachedAt = m_wire->m_clock->now();
    // Queued: the waiters that give way end after this request's own failure is handled.
    if (m_wire->m_unreachedInARow >= unreachableAfter && !m_wire->m_becameUnreachable.isCancelled()) {
        QMetaObject::invokeMethod(
            m_wire.data(),
            [wire = m_wire] {
                // Checked again because an answer may arrive before the queued call runs and end
                // the hold.
                if (wire && wire->holdsBackgroundOff())
                    wire->m_becameUnreachable.cancel();
            },
            Qt::QueuedConnection);
    }
    emit m_wire->requestUnreached();
}

Support::CancelToken RequestsOnWire::becameUnreachable()
{
    // A cancelled source stays cancelled, so it is replaced once the hold is over; during the hold
    // callers get the spent token.
    if (m_becameUnreachable.isCancelled() && !holdsBackgroundOff())
        m_becameUnreachable = Support::CancelSource();
    return m_becameUnreachable.token();
}

bool RequestsOnWire::holdsBackgroundOff() const
{
    if (m_unreachedInARow < unreachableAfter || !m_lastUnreachedAt.isValid())
        return false;
    // The hold ends 60 s after the last failure, but the run is kept, so one more failure starts
    // it again.
    const qint64 since = m_lastUnreachedAt.msecsTo(m_clock->now());
    // A clock set back counts as time passed.
    return since >= 0 && since < std::chrono::milliseconds(unreachableRetry).count();
}

} // namespace Velmora::Services
