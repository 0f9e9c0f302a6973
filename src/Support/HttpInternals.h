#pragma once

#include "Support/HttpTypes.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <optional>

class QNetworkAccessManager;

namespace Velmora::Support::detail {

// Why a URL cannot be requested (not absolute http(s) with a host), or none.
std::optional<HttpError> checkUrl(const QUrl &url);
// Starts the request on `manager`; TLS peer verification forced on for https.
QNetworkReply *startRequest(QNetworkAccessManager &manager, const HttpRequest &request);
// True for failures below HTTP (connection, TLS, proxy, protocol): no usable response.
bool isTransportFailure(QNetworkReply::NetworkError error);
// A declared Content-Length above `cap`.
bool declaresMoreThan(const QNetworkReply &reply, qint64 cap);
QList<std::pair<QByteArray, QByteArray>> responseHeaders(const QNetworkReply &reply);
int responseStatus(const QNetworkReply &reply);
QString describe(const QNetworkReply &reply);

} // namespace Velmora::Support::detail
