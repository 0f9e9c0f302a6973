/*
 * Builds the messages by which an installation registers, obtains a nonce and signs its requests,
 * and checks the replies. The functions keep no state: bodies and headers come from the arguments
 * alone, and a reply becomes a typed value or none. Registration comes first because the challenge
 * names the device id, and the challenge precedes a signed request because the signature covers
 * its nonce.
 */
#include "Services/CacheServiceProtocol.h"

#include "Services/CacheServiceError.h"
#include "Services/PooledDataChecks.h"
#include "Support/HttpClient.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <algorithm>

namespace Velmora::Services {

namespace {

// Upper bounds, in characters, on reply values that go into later request headers. A longer value
// makes the whole reply unusable; it is not cut.
constexpr int maxDeviceIdLength = 200;
constexpr int maxTokenLength = 4096;
constexpr int maxNonceLength = 512;

// Malformed JSON gives a null document, which is not an object, so broken, empty and array replies
// all end as none by one test. The object check is repeated after unwrapping because the inner
// value may be of another JSON type.
std::optional<QJsonObject> replyObject(const QByteArray &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue inner = PooledDataChecks::unwrapEnvelope(document.object());
    if (!inner.isObject())
        return std::nullopt;
    return inner.toObject();
}

} // namespace

// Request and path are taken by value since the coroutine may be suspended after the caller's
// temporaries are gone. The client is held by reference and must live until the task ends.
QCoro::Task<QByteArray> CacheServiceProtocol::exchange(Support::HttpClient &http, Support::HttpRequest request,
                                                      QString path)
{
    Support::HttpResponse response;
    try {
        response = co_await http.send(std::move(request));
    } catch (const Support::HttpError &error) {
        // HttpError alone is translated here; other exceptions reach the awaiting caller
        // unchanged.
        throw CacheServiceError(CacheServiceError::Kind::transport, error.detail);
    }
    if (response.status < 200 || response.status > 299)
        throw CacheServiceError(CacheServiceError::Kind::http,
                                QStringLiteral("%1 answered with status %2").arg(path).arg(response.status),
                                response.status);
    co_return response.body;
}

bool CacheServiceProtocol::isHeaderSafe(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    // Both bounds are exclusive: 0x21 to 0x7e pass, so a space fails just as a line break does.
    // Text that passes is plain ASCII, which toLatin1() carries over without loss.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

QJsonObject CacheServiceProtocol::registerBody(const DeviceKey &key)
{
    return QJsonObject{{QStringLiteral("publicKey"), QString::fromLatin1(key.publicKeyDer().toBase64())}};
}

std::optional<CacheServiceProtocol::Registration> CacheServiceProtocol::parseRegistration(const QByteArray &reply)
{
    const auto object = replyObject(reply);
    if (!object)
        return std::nullopt;
    // A missing key yields an undefined value, which fails isString(), so absent and wrongly typed
    // members need no separate test.
    const QJsonValue deviceId = object->value(QStringLiteral("deviceId"));
    const QJsonValue token = object->value(QStringLiteral("token"));
    if (!deviceId.isString() || !token.isString() || !isHeaderSafe(deviceId.toString(), maxDeviceIdLength)
        || !isHeaderSafe(token.toString(), maxTokenLength))
        return std::nullopt;
    return Registration{deviceId.toString(), token.toString()};
}

QJsonObject CacheServiceProtocol::challengeBody(const QString &deviceId)
{
    return QJsonObject{{QStringLiteral("deviceId"), deviceId}};
}

std::optional<CacheServiceProtocol::Challenge> CacheServiceProtocol::parseChallenge(const QByteArray &reply)
{
    const auto object = replyObject(reply);
    if (!object)
        return std::nullopt;
    const QJsonValue nonce = object->value(QStringLiteral("nonce"));
    if (!nonce.isString() || !isHeaderSafe(nonce.toString(), maxNonceLength))
        return std::nullopt;
    Challenge challenge{nonce.toString(), std::nullopt};
    // The lifetime is optional: when wholeNumber() gives none for the bounds 0 to 86400, the field
    // stays empty and the nonce is still used.
    if (const auto expires = PooledDataChecks::wholeNumber(object->value(QStringLiteral("expiresIn")), 0, 86400))
        challenge.expiresInSeconds = int(*expires);
    return challenge;
}

QUrl CacheServiceProtocol::endpoint(const QUrl &baseUrl, const QString &path, const QByteArray &encodedQuery)
{
    QUrl url = baseUrl;
    // Trailing slashes go because the appended path brings its own leading one: "/cache/" with
    // "/api/device/register" gives "/cache/api/device/register".
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // A null string removes the query together with its "?"; an empty non-null one would leave a
    // lone "?" that pathAndQuery() would include. StrictMode takes the query as already encoded,
    // without repairing it.
    if (encodedQuery.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

QByteArray CacheServiceProtocol::pathAndQuery(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    // An HTTP request for an empty path is sent with "/" as its target, so the signed text has to
    // say the same.
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// Line breaks separate the fields, so none may occur inside the nonce; parseChallenge() rejects
// such nonces. An empty body is hashed too, so the last field is 64 hex digits for a GET as well.
QByteArray CacheServiceProtocol::signedMessage(const QByteArray &method, const QByteArray &pathAndQuery,
                                               const QString &nonce, const QByteArray &body)
{
    return method + '\n' + pathAndQuery + '\n' + nonce.toLatin1() + '\n'
         + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

CacheServiceProtocol::Headers CacheServiceProtocol::bearerHeader(const QString &token)
{
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toLatin1()}};
}

CacheServiceProtocol::Headers CacheServiceProtocol::signedHeaders(const QString &token, const QString &deviceId,
                                                                  const QString &nonce, const DeviceKey &key,
                                                                  const QByteArray &method, const QUrl &url,
                                                                  const QByteArray &body)
{
    Headers headers = bearerHeader(token);
    // Method, URL and body must be exactly those of the request that is sent, since a change to
    // one of them alters the signed message.
    const QByteArray signature = key.sign(signedMessage(method, pathAndQuery(url), nonce, body));
    headers.append({QByteArrayLiteral("X-Device-Id"), deviceId.toLatin1()});
    headers.append({QByteArrayLiteral("X-Device-Nonce"), nonce.toLatin1()});
    headers.append({QByteArrayLiteral("X-Device-Signature"), signature.toBase64()});
    return headers;
}

} // namespace Velmora::Services
