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
    emit m_wire->requestUnreached();
}

} // namespace Velmora::Services
