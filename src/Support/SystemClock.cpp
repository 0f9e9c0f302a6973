#include "Support/SystemClock.h"

#include "Support/DeleteLater.h"
#include "Support/Wakeup.h"

#include <QTimer>

namespace Velmora::Support {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    cancel.checkCancelled();
    if (duration.count() <= 0)
        co_return;
    Wakeup wakeup;
    LaterPtr<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [&wakeup] { wakeup.fire(); });
    auto registration = cancel.onCancel([&wakeup, t = timer.get()] {
        t->stop();
        wakeup.fire();
    });
    timer->start(duration);
    co_await wakeup.wait();
    registration.reset();
    timer->disconnect();
    cancel.checkCancelled();
}

} // namespace Velmora::Support
