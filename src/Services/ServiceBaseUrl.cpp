/*
 * Chooses the base URL for a service that receives secrets and builds endpoint addresses from it.
 * A configured candidate must pass carriesSecretsSafely(), otherwise the next one is tried, down
 * to the public host.
 */
#include "Services/ServiceBaseUrl.h"

#include "Model/UserDefaults.h"
#include "Support/BaseUrl.h"

namespace Velmora::Services {

bool carriesSecretsSafely(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // The whole host is compared, so a name that merely begins with localhost is refused over
    // http.
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

QUrl configuredBaseUrl(const Model::UserDefaults &defaults, const QString &settingKey, const char *environmentName,
                       const QString &publicHost)
{
    if (const auto stored = defaults.stringValue(settingKey)) {
        const QUrl url(stored->trimmed(), QUrl::StrictMode);
        if (carriesSecretsSafely(url))
            return url;
    }
    const QUrl fromEnvironment = Support::baseUrl(environmentName, publicHost);
    return carriesSecretsSafely(fromEnvironment) ? fromEnvironment : QUrl(publicHost);
}

QUrl endpointUrl(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = url.path();
    // A base path of /api// with /v1 gives /api/v1, and a bare / gives /v1.
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

} // namespace Velmora::Services
