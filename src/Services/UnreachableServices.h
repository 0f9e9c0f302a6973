#pragma once

#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace Velmora::Services {

// The services a client could not reach a moment ago: the connection was refused, the host not found
// or there was no route, so no answer at all. For a back-off after such a failure, background work
// bound for the service is turned away with the same failure at once, instead of going on, one paced
// request after another, into the same refusal; a request a person waits on still tries. Any answer
// from the service, or the end of the back-off, lets everything through again. Main thread.
class UnreachableServices final
{
public:
    static constexpr std::chrono::seconds backOff{30};

    explicit UnreachableServices(std::shared_ptr<Support::Clock> clock) : m_clock(std::move(clock)) {}

    // The service a URL goes to: its scheme, host and port.
    static QString serviceOf(const QUrl &url);

    // While background work for `service` is turned away: the failure that started it.
    std::optional<QString> turnedAway(const QString &service) const;
    // Cancelled the next time `service` is found unreachable, so work waiting its turn can leave then.
    Support::CancelToken whenFoundUnreachable(const QString &service);

    // A request to `service` failed before any answer.
    void noteUnreachable(const QString &service, const QString &failure);
    // The service answered (whatever its status).
    void noteAnswered(const QString &service);

private:
    struct Service
    {
        QDateTime until; // background work is turned away before this time
        QString failure;
        Support::CancelSource found;
    };

    std::shared_ptr<Support::Clock> m_clock;
    QHash<QString, Service> m_services;
};

} // namespace Velmora::Services
