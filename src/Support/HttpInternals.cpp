/*
 * Turns a checked request into a call on the network manager and reads facts back from the reply,
 * keeping no state between calls. startRequest() settles redirect policy and TLS verification
 * before it picks the call for the method. With credentials the reply pauses at a redirect until
 * watchRedirects() allows it, so the two belong together. The remaining helpers tell callers
 * whether a reply has a status, is too large, failed below HTTP or is still only a redirect.
 */
#include "Support/HttpInternals.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <iterator>

namespace Velmora::Support::detail {

std::optional<HttpError> checkUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A relative URL has an empty scheme, so it is refused here too. toDisplayString() leaves a
    // password in the URL out of the message.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return HttpError(HttpError::Kind::badUrl, QStringLiteral("Not an http(s) URL: %1").arg(url.toDisplayString()));
    return std::nullopt;
}

QNetworkReply *startRequest(QNetworkAccessManager &manager, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Never follow a redirect from https down to http; credentials never leave their origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.hasCredentials() ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                         : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        // Set on a copy of the default configuration, so a changed process-wide default cannot
        // relax verification for this request.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        networkRequest.setSslConfiguration(tls);
    }
    const QByteArray method = request.method.toUpper();
    // A GET with a body goes on to sendCustomRequest(), because get() as called here would drop
    // the body.
    if (method == "GET" && request.body.isEmpty())
        return manager.get(networkRequest);
    if (method == "HEAD")
        return manager.head(networkRequest);
    return manager.sendCustomRequest(networkRequest, method, request.body);
}

namespace {

bool sameOrigin(const QUrl &origin, const QUrl &target)
{
    const QString scheme = origin.scheme().toLower();
    // A missing port counts as the scheme's default, so https without a port matches https with
    // port 443 but not 8443.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return target.scheme().toLower() == scheme && target.host().toLower() == origin.host().toLower()
           && target.port(defaultPort) == origin.port(defaultPort);
}

QString originText(const QUrl &url)
{
    // Path, query, fragment and user info may hold private values, so the refusal message shows
    // only where the request would go.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toDisplayString();
}

} // namespace

void watchRedirects(QNetworkReply *reply, const HttpRequest &request, QObject *context,
                    std::function<void(const QString &message)> refused)
{
    if (!request.hasCredentials())
        return;
    // Copied because the handler runs after this call returns, when `request` may be gone.
    const QUrl origin = request.url;
    QObject::connect(reply, &QNetworkReply::redirected, context, [reply, origin, refused](const QUrl &location) {
        const QUrl target = origin.resolved(location);
        if (sameOrigin(origin, target)) {
            // Under the user-verified policy the reply follows the redirect only after this
            // signal.
            emit reply->redirectAllowed();
            return;
        }
        refused(QStringLiteral("The server redirected the request to %1; a request carrying credentials is only "
                               "sent to %2.")
                    .arg(originText(target), originText(origin)));
    });
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    // 1-199: connection, TLS and proxy failures. Qt also reports some HTTP statuses as protocol
    // errors (400 arrives as ProtocolInvalidOperationError), so anything else that carries a status
    // is an answer; the callers treat a reply without a status as a transport failure.
    return code >= 1 && code < 200;
}

bool declaresMoreThan(const QNetworkReply &reply, qint64 cap)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    // A missing length gives false, so callers must still count bytes. A length equal to the cap
    // passes.
    return length.isValid() && length.toLongLong() > cap;
}

QList<std::pair<QByteArray, QByteArray>> responseHeaders(const QNetworkReply &reply)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    for (const auto &pair : reply.rawHeaderPairs())
        headers.append({pair.first, pair.second});
    return headers;
}

int responseStatus(const QNetworkReply &reply)
{
    // Without a status the attribute is invalid and converts to 0, which callers read as no answer
    // yet.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirect(const QNetworkReply &reply)
{
    // 304 is not listed: it is an answer in itself.
    static const int redirects[] = {301, 302, 303, 307, 308};
    const int status = responseStatus(reply);
    return std::find(std::begin(redirects), std::end(redirects), status) != std::end(redirects)
           && !reply.rawHeader("Location").isEmpty();
}

QString describe(const QNetworkReply &reply)
{
    return reply.errorString();
}

} // namespace Velmora::Support::detail
