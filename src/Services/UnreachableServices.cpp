#include "Services/UnreachableServices.h"

#include <utility>

namespace Velmora::Services {

QString UnreachableServices::serviceOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':')
           + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

std::optional<QString> UnreachableServices::turnedAway(const QString &service) const
{
    const auto found = m_services.constFind(service);
    if (found == m_services.cend() || !found->until.isValid())
        return std::nullopt;
    // A wall clock set back ends the back-off rather than stretch it.
    const qint64 left = m_clock->now().msecsTo(found->until);
    if (left <= 0 || left > std::chrono::milliseconds(backOff).count())
        return std::nullopt;
    return found->failure;
}

Support::CancelToken UnreachableServices::whenFoundUnreachable(const QString &service)
{
    return m_services[service].found.token();
}

void UnreachableServices::noteUnreachable(const QString &service, const QString &failure)
{
    Service &entry = m_services[service];
    entry.until = m_clock->now().addMSecs(std::chrono::milliseconds(backOff).count());
    entry.failure = failure;
    // The waiting work resumes inside cancel() and may come back here: the state is set first, and
    // the entry is not touched afterwards.
    Support::CancelSource waiting = std::exchange(entry.found, Support::CancelSource());
    waiting.cancel();
}

void UnreachableServices::noteAnswered(const QString &service)
{
    if (const auto found = m_services.find(service); found != m_services.end())
        found->until = QDateTime();
}

} // namespace Velmora::Services
