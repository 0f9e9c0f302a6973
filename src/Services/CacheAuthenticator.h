#pragma once

#include "Services/CacheServiceProtocol.h"
#include "Services/DeviceKey.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QUrl>

#include <memory>
#include <optional>

namespace Velmora::Support {
class Clock;
class HttpClient;
}

namespace Velmora::Services {

// Holds this installation's identity towards the shared cache service: the device key, the registration
// (device id and bearer token) and challenge nonces, all secrets kept in the keychain only. Main thread.
class CacheAuthenticator final
{
public:
    static inline const QString keyAccount = QStringLiteral("cache-device-key");
    static inline const QString deviceIdAccount = QStringLiteral("cache-device-id");
    static inline const QString tokenAccount = QStringLiteral("cache-device-token");
    // After a failed registration the next attempt waits this long.
    static constexpr int registrationRetrySeconds = 300;

    // `developerToken`, when not empty, is sent as the bearer token instead of the registered one.
    CacheAuthenticator(QUrl baseUrl, QString developerToken, Support::HttpClient &http,
                       std::shared_ptr<Support::Clock> clock);
    CacheAuthenticator(const CacheAuthenticator &) = delete;
    CacheAuthenticator &operator=(const CacheAuthenticator &) = delete;

    // A bearer token is known without asking the service (developer token or a stored registration).
    bool hasToken() const;

    // The authorisation and signature headers of one request; registers the device and fetches a
    // nonce when needed. Throws CacheServiceError.
    QCoro::Task<CacheServiceProtocol::Headers> headersFor(QByteArray method, QUrl url, QByteArray body);

private:
    struct Identity {
        DeviceKey key;
        CacheServiceProtocol::Registration registration;
    };

    QCoro::Task<Identity> identity();
    QCoro::Task<Identity> registerDevice();
    QCoro::Task<QString> nonce(Identity identity);
    QCoro::Task<QByteArray> post(QString path, QJsonObject body, CacheServiceProtocol::Headers headers);
    std::optional<DeviceKey> storedOrNewKey();

    const QUrl m_baseUrl;
    const QString m_developerToken;
    Support::HttpClient &m_http;
    const std::shared_ptr<Support::Clock> m_clock;

    std::optional<Identity> m_identity;
    Support::SharedTask<Identity> m_registering;
    QDateTime m_retryRegistrationAt;
    std::optional<std::pair<QString, QDateTime>> m_nonce; // reusable nonce and when it expires
};

} // namespace Velmora::Services
