#pragma once

#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace Velmora::Support {

// Time that jumps over every wait at once: request pacers keep their real spacings in clock time
// while no real time passes.
class JumpingClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        m_now = m_now.addMSecs(std::max<qint64>(duration.count(), 0));
        co_return;
    }
    // A day-long background wait never ends on its own here: jumping over it would spin its loop.
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds, CancelToken cancel = {}) override
    {
        return waitForCancel(cancel);
    }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
};

} // namespace Velmora::Support
