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

} // namespace Velmora::Services
