#pragma once

#include <QString>
#include <QUrl>

namespace Velmora::Model {
class UserDefaults;
}

namespace Velmora::Services {

// Whether requests to `url` may carry a key or token: https with a host anywhere, plain http only
// to this machine (127.0.0.1, ::1, localhost).
bool carriesSecretsSafely(const QUrl &url);

// The base URL of a service that receives secrets: the setting `settingKey` of `defaults`, else the
// environment variable `environmentName`, else `publicHost`; a value that could not carry secrets
// safely is passed over.
QUrl configuredBaseUrl(const Model::UserDefaults &defaults, const QString &settingKey, const char *environmentName,
                       const QString &publicHost);

// `base` with `path` (which starts with "/") appended to its own path, its trailing slashes dropped.
QUrl endpointUrl(const QUrl &base, const QString &path);

} // namespace Velmora::Services
