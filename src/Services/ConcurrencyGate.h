#pragma once

#include "Support/AsyncGate.h"

#include <QCoro/QCoroTask>

namespace Velmora::Services {

// Lets at most `limit` holders through at once; the others wait first come,
// first served, and a freed slot passes straight to the longest waiter.
// Waiting is not cut short by cancellation. The slot is given back when the
// returned GateSlot goes away, so a holder that leaves early (exception,
// destroyed coroutine) cannot keep it. Main thread only.
class ConcurrencyGate final
{
public:
    explicit ConcurrencyGate(int limit);
    ConcurrencyGate(const ConcurrencyGate &) = delete;
    ConcurrencyGate &operator=(const ConcurrencyGate &) = delete;

    QCoro::Task<Support::GateSlot> acquire();

    int limit() const;
    int active() const;  // holders now
    int waiting() const; // callers suspended in acquire()

    // The process-wide gate of app enrichment (limit 3).
    static ConcurrencyGate &enrichmentGate();
    // The process-wide gate of ranking sweeps (limit 1: one sweep at a time).
    static ConcurrencyGate &rankingSweepGate();

private:
    Support::AsyncGate m_gate;
};

} // namespace Velmora::Services
