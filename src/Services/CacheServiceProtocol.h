#pragma once

#include "Services/DeviceKey.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace Velmora::Support {
class HttpClient;
struct HttpRequest;
}

namespace Velmora::Services {

// How this installation proves itself to the shared cache service: device registration, challenge nonces
// and the signature headers. The service's contract is not published, so all of it lives here.
//
// Register: POST /api/device/register {"publicKey": base64 DER SubjectPublicKeyInfo} -> {"deviceId", "token"}
// Challenge: POST /api/device/challenge {"deviceId"} -> {"nonce", "expiresIn" (seconds, optional)}
// Every other request carries
//   Authorization: Bearer <token>, X-Device-Id, X-Device-Nonce,
//   X-Device-Signature: base64 DER ECDSA-SHA256 over
//     method "\n" path-and-query "\n" nonce "\n" lower-case hex SHA-256 of the body.
class CacheServiceProtocol final
{
public:
    static inline const QString registerPath = QStringLiteral("/api/device/register");
    static inline const QString challengePath = QStringLiteral("/api/device/challenge");

    struct Registration {
        QString deviceId;
        QString token;
        bool operator==(const Registration &) const = default;
    };
    struct Challenge {
        QString nonce;
        std::optional<int> expiresInSeconds;
        bool operator==(const Challenge &) const = default;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    static QJsonObject registerBody(const DeviceKey &key);
    static std::optional<Registration> parseRegistration(const QByteArray &reply);
    static QJsonObject challengeBody(const QString &deviceId);
    static std::optional<Challenge> parseChallenge(const QByteArray &reply);

    // `path` (and an already encoded query) appended to the base URL's own path.
    static QUrl endpoint(const QUrl &baseUrl, const QString &path, const QByteArray &encodedQuery = {});
    // The request target as the server sees it: encoded path plus "?" and the encoded query when present.
    static QByteArray pathAndQuery(const QUrl &url);
    static QByteArray signedMessage(const QByteArray &method, const QByteArray &pathAndQuery,
                                    const QString &nonce, const QByteArray &body);
    static Headers bearerHeader(const QString &token);
    // Bearer token plus the device headers for one request.
    static Headers signedHeaders(const QString &token, const QString &deviceId, const QString &nonce,
                                 const DeviceKey &key, const QByteArray &method, const QUrl &url,
                                 const QByteArray &body);

    // Sends one request to the service and gives the reply's bytes. A transport failure or an answer
    // outside 200-299 throws CacheServiceError; `path` names the request in its detail.
    static QCoro::Task<QByteArray> exchange(Support::HttpClient &http, Support::HttpRequest request, QString path);

    // Texts that go into headers: non-empty, bounded and printable ASCII (no line breaks).
    static bool isHeaderSafe(const QString &text, int maxLength);

    CacheServiceProtocol() = delete;
};

} // namespace Velmora::Services
