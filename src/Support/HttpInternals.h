#pragma once

#include "Support/HttpTypes.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace Velmora::Support::detail {

// Why a URL cannot be requested (not absolute http(s) with a host), or none.
std::optional<HttpError> checkUrl(const QUrl &url);
// Starts the request on `manager`; TLS peer verification forced on for https. Redirects are
// followed unless they go from https to http; for a request with credentials, only those that
// stay on its scheme, host and port, and watchRedirects() must be called on the reply.
QNetworkReply *startRequest(QNetworkAccessManager &manager, const HttpRequest &request);
// For a request with credentials: lets redirects within its origin go on and calls `refused` with
// the message of the failure for any other (the reply is then left waiting: abort it).
void watchRedirects(QNetworkReply *reply, const HttpRequest &request, QObject *context,
                    std::function<void(const QString &message)> refused);
// True for failures below HTTP (connection, TLS, proxy, protocol): no usable response.
bool isTransportFailure(QNetworkReply::NetworkError error);
// A declared Content-Length above `cap`.
bool declaresMoreThan(const QNetworkReply &reply, qint64 cap);
QList<std::pair<QByteArray, QByteArray>> responseHeaders(const QNetworkReply &reply);
int responseStatus(const QNetworkReply &reply);
// A redirect (3xx with a Location) that the reply is about to follow or refuse: not its answer yet.
bool isRedirect(const QNetworkReply &reply);
QString describe(const QNetworkReply &reply);

} // namespace Velmora::Support::detail
