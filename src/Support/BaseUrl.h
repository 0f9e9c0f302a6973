#pragma once

#include <QString>
#include <QUrl>

namespace Velmora::Support {

// The base URL of an outside service: the environment variable `envName` when it holds an
// absolute http(s) URL with a host, otherwise `fallback`. Lets tests point services at fake servers.
QUrl baseUrl(const char *envName, const QString &fallback);

} // namespace Velmora::Support
