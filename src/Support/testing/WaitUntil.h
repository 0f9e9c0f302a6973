#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace Velmora::Support {

// Processes events until `done` holds; false when `limit` passes first. Counted in time, not in rounds
// of events: a round with nothing pending passes at once, while Qt's network thread on a busy machine
// may not run for a while. The limit only ends a wait that would never succeed.
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace Velmora::Support
