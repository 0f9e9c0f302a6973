#pragma once

#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace Velmora::Views::Testing {

// Time that jumps over every wait, yet lets the event loop run a moment on each one, so a loop that
// waits between passes (the sweep's money follower) does not spin without end.
class YieldingClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        m_now = m_now.addMSecs(std::max<qint64>(duration.count(), 0));
        auto yielding = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await yielding;
    }
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds, Support::CancelToken cancel = {}) override
    {
        return waitForCancel(cancel);
    }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

} // namespace Velmora::Views::Testing
