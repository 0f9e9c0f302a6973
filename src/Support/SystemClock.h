#pragma once

#include "Support/Clock.h"

namespace Velmora::Support {

// Wall-clock time (UTC) and timer-based sleeping on the calling thread's event loop.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override;
};

} // namespace Velmora::Support
