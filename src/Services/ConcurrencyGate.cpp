/*
 * Limits how many holders work at once by wrapping an AsyncGate, whose slots callers await through
 * acquire(). Each shared gate is built on first use, and its callers then compete for the same
 * slots.
 */
#include "Services/ConcurrencyGate.h"

namespace Velmora::Services {

ConcurrencyGate::ConcurrencyGate(int limit) : m_gate(limit) {}

QCoro::Task<Support::GateSlot> ConcurrencyGate::acquire()
{
    return m_gate.acquire();
}

int ConcurrencyGate::limit() const { return m_gate.limit(); }
int ConcurrencyGate::active() const { return m_gate.limit() - m_gate.available(); }
int ConcurrencyGate::waiting() const { return m_gate.waiting(); }

ConcurrencyGate &ConcurrencyGate::enrichmentGate()
{
    static ConcurrencyGate gate(3);
    return gate;
}

ConcurrencyGate &ConcurrencyGate::rankingSweepGate()
{
    static ConcurrencyGate gate(1);
    return gate;
}

} // namespace Velmora::Services
