#pragma once

#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <chrono>

namespace Velmora::Services::Testing {

// A clock for tests that run a whole request chain in one go: every sleep moves
// the time forward at once and is recorded, so waits can be checked without
// real time passing.
class SteppingClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }

    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        if (duration.count() > 0) {
            sleeps.append(duration);
            m_now = m_now.addMSecs(duration.count());
        }
        co_return;
    }

    QList<std::chrono::milliseconds> sleeps;

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

} // namespace Velmora::Services::Testing
