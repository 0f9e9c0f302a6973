/*
 * Produces the signed headers for requests to the cache service. headersFor first obtains the
 * identity, from memory, the keychain or a new registration, then a nonce for that identity, and
 * signs with both. Concurrent callers share one running registration, and a failed one blocks
 * further attempts for a while. Registration and challenge requests go out through post with at
 * most a bearer token, so they do not depend on headersFor.
 */
#include "Services/CacheAuthenticator.h"

#include "Model/Keychain.h"
#include "Services/CacheServiceError.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QJsonDocument>

namespace Velmora::Services {

namespace {

using Model::Keychain;
using Protocol = CacheServiceProtocol;

constexpr qint64 maxDeviceReplyBytes = 64 * 1024;
// Taken off a nonce's lifetime, so that one reused near its end still has time to reach the
// service.
constexpr int nonceExpiryMarginSeconds = 5;

CacheServiceError unauthorized(const QString &detail)
{
    return CacheServiceError(CacheServiceError::Kind::unauthorized, detail);
}

} // namespace

CacheAuthenticator::CacheAuthenticator(QUrl baseUrl, QString developerToken, Support::HttpClient &http,
                                       std::shared_ptr<Support::Clock> clock)
    : m_baseUrl(std::move(baseUrl))
    , m_developerToken(std::move(developerToken))
    , m_http(http)
    , m_clock(std::move(clock))
{
}

// Looks at the token alone. With a key or device id missing from the keychain this is still true,
// and the next request registers the device.
bool CacheAuthenticator::hasToken() const
{
    return !m_developerToken.isEmpty() || m_identity.has_value() || Keychain::read(tokenAccount).has_value();
}

QCoro::Task<CacheServiceProtocol::Headers> CacheAuthenticator::headersFor(QByteArray method, QUrl url, QByteArray body)
{
    // The identity has to come first, because the nonce is requested with its device id and token.
    const Identity current = co_await identity();
    const QString nonceText = co_await nonce(current);
    // A developer token replaces only the bearer token. Device id and signing key still come from
    // the registration, so the device is registered in that case too.
    const QString token = m_developerToken.isEmpty() ? current.registration.token : m_developerToken;
    try {
        co_return Protocol::signedHeaders(token, current.registration.deviceId, nonceText, current.key, method, url, body);
    } catch (const std::runtime_error &) {
        // Signing failures are turned into CacheServiceError, the type callers of headersFor
        // expect.
        throw unauthorized(QStringLiteral("the request could not be signed"));
    }
}

QCoro::Task<CacheAuthenticator::Identity> CacheAuthenticator::identity()
{
    // Values are handed out as copies: co_return of a member lvalue would move out of it.
    if (m_identity)
        co_return Identity(*m_identity);

    const auto pem = Keychain::read(keyAccount);
    const auto deviceId = Keychain::read(deviceIdAccount);
    const auto token = Keychain::read(tokenAccount);
    // The three entries count only together. If one is missing, unfit for a header or not a
    // readable key, the code falls through to registration.
    if (pem && deviceId && token && Protocol::isHeaderSafe(*deviceId, 200) && Protocol::isHeaderSafe(*token, 4096)) {
        if (auto key = DeviceKey::fromPem(pem->toUtf8())) {
            m_identity = Identity{*key, {*deviceId, *token}};
            co_return Identity(*m_identity);
        }
    }

    // A caller arriving during a registration joins it, whatever the retry time says; the wait
    // applies only to starting a new one.
    if (!m_registering.isValid() || m_registering.isFinished()) {
        // The time is invalid until a first failure. After one at 12:00:00, calls are refused
        // without a request until 12:05:00.
        if (m_retryRegistrationAt.isValid() && m_clock->now() < m_retryRegistrationAt)
            throw unauthorized(QStringLiteral("device registration failed recently"));
        m_registering = Support::SharedTask<Identity>(registerDevice());
    }
    // Every waiter reads the registration kept here rather than the shared result, which is handed out once.
    co_await m_registering.result();
    if (!m_identity)
        throw unauthorized(QStringLiteral("the device is not registered"));
    co_return Identity(*m_identity);
}

// A readable stored key is used again even when the device id or token is lost, so registering
// anew keeps the same key. A new key is made only when none can be read.
std::optional<DeviceKey> CacheAuthenticator::storedOrNewKey()
{
    if (const auto pem = Keychain::read(keyAccount)) {
        if (auto key = DeviceKey::fromPem(pem->toUtf8()))
            return key;
    }
    try {
        DeviceKey key = DeviceKey::generate();
        const QByteArray pem = key.toPem();
        // A key that cannot be kept would mean a new device at every start: do without the service instead.
        if (pem.isEmpty() || !Keychain::write(QString::fromLatin1(pem), keyAccount))
            return std::nullopt;
        return key;
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

QCoro::Task<CacheAuthenticator::Identity> CacheAuthenticator::registerDevice()
{
    // Building the error also starts the retry wait, so each `throw failed(...)` below does both.
    const auto failed = [this](const QString &detail) {
        m_retryRegistrationAt = m_clock->now().addSecs(registrationRetrySeconds);
        return unauthorized(detail);
    };

    const auto key = storedOrNewKey();
    if (!key)
        throw failed(QStringLiteral("the device key could not be kept in the keychain"));

    const Protocol::Headers headers =
        m_developerToken.isEmpty() ? Protocol::Headers{} : Protocol::bearerHeader(m_developerToken);
    QByteArray reply;
    try {
        reply = co_await post(Protocol::registerPath, Protocol::registerBody(*key), headers);
    } catch (const CacheServiceError &error) {
        throw failed(QStringLiteral("device registration failed: ") + error.detail);
    }
    const auto registration = Protocol::parseRegistration(reply);
    if (!registration)
        throw failed(QStringLiteral("the device registration reply could not be read"));
    // Stored before m_identity is set, so a registration that could not be kept is not used from
    // memory either.
    if (!Keychain::write(registration->deviceId, deviceIdAccount) || !Keychain::write(registration->token, tokenAccount))
        throw failed(QStringLiteral("the device registration could not be kept in the keychain"));

    m_identity = Identity{*key, *registration};
    // Nonces are requested for one device id, so none may outlive a change of registration.
    m_nonce.reset();
    co_return Identity(*m_identity);
}

QCoro::Task<QString> CacheAuthenticator::nonce(Identity identity)
{
    // Read before the request, so the lifetime counts from before the round trip and a kept nonce
    // expires early rather than late.
    const QDateTime now = m_clock->now();
    if (m_nonce && now < m_nonce->second)
        co_return QString(m_nonce->first);
    m_nonce.reset();

    const QString token = m_developerToken.isEmpty() ? identity.registration.token : m_developerToken;
    const QByteArray reply = co_await post(Protocol::challengePath, Protocol::challengeBody(identity.registration.deviceId),
                                           Protocol::bearerHeader(token));
    const auto challenge = Protocol::parseChallenge(reply);
    if (!challenge)
        throw unauthorized(QStringLiteral("the challenge reply could not be read"));
    // A lifetime of 60 seconds keeps the nonce for 55. With 5 seconds or less, or no stated
    // lifetime, it serves this one request and the next call asks for a new challenge.
    if (challenge->expiresInSeconds && *challenge->expiresInSeconds > nonceExpiryMarginSeconds)
        m_nonce.emplace(challenge->nonce, now.addSecs(*challenge->expiresInSeconds - nonceExpiryMarginSeconds));
    co_return challenge->nonce;
}

QCoro::Task<QByteArray> CacheAuthenticator::post(QString path, QJsonObject body, CacheServiceProtocol::Headers headers)
{
    Support::HttpRequest request;
    request.method = "POST";
    request.url = Protocol::endpoint(m_baseUrl, path);
    request.headers = headers;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.maxBodyBytes = maxDeviceReplyBytes;
    co_return co_await Protocol::exchange(m_http, std::move(request), path);
}

} // namespace Velmora::Services
