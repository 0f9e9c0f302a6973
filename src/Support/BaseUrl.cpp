/*
 * Reads the environment anew on each call; an unset or blank variable gives the fallback silently,
 * an unusable one with a warning. The fallback itself is returned without these checks.
 */
#include "Support/BaseUrl.h"

#include <QtGlobal>

namespace Velmora::Support {

QUrl baseUrl(const char *envName, const QString &fallback)
{
    const QString value = qEnvironmentVariable(envName).trimmed();
    if (!value.isEmpty()) {
        const QUrl url(value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && !url.host().isEmpty())
            return url;
        qWarning("Ignoring %s: not an absolute http(s) URL", envName);
    }
    return QUrl(fallback);
}

} // namespace Velmora::Support
