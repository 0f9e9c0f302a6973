/*
 * Signs in to the Apple Ads API and carries queries and changes to it. Both follow one path: the
 * PEM key signs a JWT that serves as client secret, a form POST trades it for an access token, and
 * the authorised request goes out with that token. The task methods defined here hand a copy of
 * the object to a private static coroutine; the copies share the clock and the HTTP client. A
 * status outside 200…299 becomes an ASAError whose text has passed through the redaction.
 */
#include "SearchAds/AppleSearchAds.h"

#include "SearchAds/ASAError.h"
#include "Model/UserDefaults.h"
#include "Services/DeviceKey.h"
#include "Services/LLMJson.h"
#include "Services/ServiceBaseUrl.h"
#include "Services/TermText.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>

namespace Velmora::SearchAds {

namespace {

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// ECDSA signatures come DER-encoded; a JWT carries r and s as 32 big-endian bytes each.
QByteArray rawSignature(const QByteArray &der)
{
    // d2i_ECDSA_SIG moves the pointer it is given past what it read, so it gets this separate
    // cursor.
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(d2i_ECDSA_SIG(nullptr, &cursor, long(der.size())),
                                                                     ECDSA_SIG_free);
    if (!signature)
        throw std::runtime_error("could not read the ECDSA signature");
    // r and s stay owned by the signature object: they must not be freed here and are valid only
    // while it lives.
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);
    QByteArray raw(64, '\0');
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    // Pads on the left with zeros to the full 32 bytes, so s starts at offset 32 even when r is
    // shorter: a 31-byte r gets one leading zero byte. A number too big for 32 bytes gives -1 and
    // ends in the throw.
    if (BN_bn2binpad(r, out, 32) != 32 || BN_bn2binpad(s, out + 32, 32) != 32)
        throw std::runtime_error("ECDSA signature out of range");
    return raw;
}

// The identity provider's origin: scheme and host (and a port other than the default), no path.
QString origin(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of keeping it
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result and the conversion to QString does the work, so hasError()
    // means something only after this line; with auto here the check would come too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Apple's error text, with any echoed secret hidden (before the text is cut short, so no part of
// one survives).
QString apiErrorText(const QByteArray &body, const ASARedaction &redaction)
{
    // The second pass is needed because errorMessage decodes JSON escapes: a value written with
    // escapes in the body, such as line breaks as \n, takes its plain form only afterwards.
    return redaction.apply(AppleSearchAds::errorMessage(redaction.apply(body)));
}

} // namespace

AppleSearchAds::Endpoints AppleSearchAds::configuredEndpoints(const Model::UserDefaults &defaults)
{
    return Endpoints{
        Services::configuredBaseUrl(defaults, apiBaseKey, apiEnvironmentName, publicApiBase),
        Services::configuredBaseUrl(defaults, authBaseKey, authEnvironmentName, publicAuthBase),
    };
}

// The HTTP client is kept as a bare pointer, also in the copies made for running calls, so it must
// outlive them all. The clock is shared and needs no such care.
AppleSearchAds::AppleSearchAds(std::function<Endpoints()> endpoints, std::shared_ptr<Support::Clock> clock,
                               Support::HttpClient &http)
    : m_endpoints(std::move(endpoints)), m_clock(std::move(clock)), m_http(&http)
{
}

QString AppleSearchAds::clientSecret(const ASACredentials &credentials) const
{
    const auto key = Services::DeviceKey::fromPem(credentials.privateKeyPEM.toUtf8());
    if (!key)
        throw ASAError::invalidKey();
    // Read once, so that exp minus iat is exactly the lifetime: iat 1000000 gives exp 16552000.
    const qint64 issuedAt = m_clock->now().toSecsSinceEpoch();
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("ES256")},
                             {QStringLiteral("kid"), credentials.keyId}};
    const QJsonObject claims{
        {QStringLiteral("sub"), credentials.clientId},
        {QStringLiteral("aud"), origin(endpoints().auth)},
        {QStringLiteral("iss"), credentials.teamId},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("exp"), issuedAt + secretLifetimeSeconds},
    };
    // The signature covers these exact bytes, so the same text must be signed and sent;
    // serialising the objects a second time for either use would risk a mismatch.
    const QByteArray signingInput = base64Url(compact(header)) + '.' + base64Url(compact(claims));
    // The 64 raw signature bytes become 86 characters, as the two padding signs of the 88 are
    // dropped.
    return QString::fromLatin1(signingInput + '.' + base64Url(rawSignature(key->sign(signingInput))));
}

// Not a coroutine itself: it copies the object into a parameter of fetchToken, which lives in the
// coroutine frame. A member coroutine would keep only the this pointer across its suspensions.
// postQuery and send do the same.
QCoro::Task<QString> AppleSearchAds::accessToken(ASACredentials credentials) const
{
    return fetchToken(*this, std::move(credentials));
}

QCoro::Task<QString> AppleSearchAds::fetchToken(AppleSearchAds self, ASACredentials credentials)
{
    // Signing comes first, so an unreadable key ends the call before anything is sent.
    const QString secret = self.clientSecret(credentials);
    // Percent-encoding keeps an '&', '=' or '+' inside a value from being read as form syntax:
    // "a+b" is sent as "a%2Bb".
    const auto field = [](const char *name, const QString &value) {
        return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    Support::HttpRequest request;
    request.method = "POST";
    request.url = Services::endpointUrl(self.endpoints().auth, QStringLiteral("/auth/oauth2/token"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = field("grant_type", QStringLiteral("client_credentials")) + '&'
                   + field("client_id", credentials.clientId) + '&' + field("client_secret", secret) + '&'
                   + field("scope", QStringLiteral("searchadsorg"));
    request.timeout = requestTimeout;
    request.idleTimeout = idleTimeout;
    request.carriesSecret = true; // the client secret is in the form
    if (!request.url.isValid())
        throw ASAError::http(0, QStringLiteral("bad url"));

    const Support::HttpResponse response = co_await self.http().send(std::move(request));
    // The function name is qualified because the variable being declared hides it. The client
    // secret is added separately, since redaction() covers just the PEM text and a token.
    ASARedaction redaction = AppleSearchAds::redaction(credentials, {});
    redaction.add(secret);
    if (!isSuccess(response.status)) {
        const auto text = utf8Text(response.body);
        throw ASAError::auth(text ? redaction.apply(*text) : QStringLiteral("unknown"));
    }
    // A body that is not JSON gives an empty object here, so it ends in the same error as an
    // answer without the token.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonValue token = document.object().value(QStringLiteral("access_token"));
    if (!token.isString() || token.toString().isEmpty())
        throw ASAError::auth(QStringLiteral("no access token in response"));
    co_return token.toString();
}

// Leaves the method and the body to the caller, which must set both before sending a query.
Support::HttpRequest AppleSearchAds::apiRequest(const QString &apiPath, const QString &token,
                                                std::optional<qint64> adAccountId) const
{
    Support::HttpRequest request;
    request.url = Services::endpointUrl(endpoints().api, apiPath);
    // The host is checked too, because a relative URL such as "/v1/acls" alone counts as valid.
    // Status 0 marks an error raised before any HTTP answer.
    if (!request.url.isValid() || request.url.host().isEmpty())
        throw ASAError::http(0, QStringLiteral("bad url"));
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    if (adAccountId) {
        request.headers.append(std::pair<QByteArray, QByteArray>("X-AP-Context", "adAccountId=" + QByteArray::number(*adAccountId)));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    }
    request.timeout = requestTimeout;
    request.idleTimeout = idleTimeout;
    return request;
}

ASARedaction AppleSearchAds::redaction(const ASACredentials &credentials, const QString &token)
{
    ASARedaction redaction;
    redaction.addPem(credentials.privateKeyPEM).add(token);
    return redaction;
}

QCoro::Task<QList<QJsonObject>> AppleSearchAds::postQuery(ASACredentials credentials, qint64 adAccountId,
                                                          QString path, QJsonObject body) const
{
    return runQuery(*this, std::move(credentials), adAccountId, std::move(path), std::move(body));
}

QCoro::Task<QList<QJsonObject>> AppleSearchAds::runQuery(AppleSearchAds self, ASACredentials credentials,
                                                         qint64 adAccountId, QString path, QJsonObject body)
{
    // The credentials are copied, not moved, because the error branch below still needs them for
    // the redaction.
    const QString token = co_await self.accessToken(credentials);
    Support::HttpRequest request = self.apiRequest(QStringLiteral("/v1/") + path, token, adAccountId);
    request.method = "POST";
    request.body = compact(body);
    const Support::HttpResponse response = co_await self.http().send(std::move(request));
    if (!isSuccess(response.status))
        throw ASAError::http(response.status, apiErrorText(response.body, redaction(credentials, token)));
    // A successful answer that is not a JSON object ends as an empty list, not as an error. "data"
    // is looked at only when "result" holds no list of objects.
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    if (auto rows = Services::LLMJson::objectList(answer.value(QStringLiteral("result"))))
        co_return *rows;
    if (auto rows = Services::LLMJson::objectList(answer.value(QStringLiteral("data"))))
        co_return *rows;
    co_return QList<QJsonObject>{};
}

QCoro::Task<QByteArray> AppleSearchAds::send(ASAChange change, ASACredentials credentials, qint64 adAccountId) const
{
    return runSend(*this, std::move(change), std::move(credentials), adAccountId);
}

QCoro::Task<QByteArray> AppleSearchAds::runSend(AppleSearchAds self, ASAChange change, ASACredentials credentials,
                                                qint64 adAccountId)
{
    const QString token = co_await self.accessToken(credentials);
    Support::HttpRequest request = self.apiRequest(QStringLiteral("/v1/") + change.request.path, token, adAccountId);
    request.method = ASARequest::methodText(change.request.method).toLatin1();
    if (change.request.method != ASARequest::Method::delete_) {
        QJsonObject body = change.request.body;
        // A new campaign names its account in the body as well as in the X-AP-Context header;
        // insert replaces a value already under that key.
        if (change.kind == ASAChange::Kind::createCampaign)
            body.insert(QStringLiteral("adAccountId"), adAccountId);
        request.body = compact(body);
    }
    const Support::HttpResponse response = co_await self.http().send(std::move(request));
    if (!isSuccess(response.status))
        throw ASAError::http(response.status, apiErrorText(response.body, redaction(credentials, token)));
    co_return response.body;
}

QString AppleSearchAds::errorMessage(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    // Once the list is recognised it alone decides the text. Entries without a string message are
    // skipped, and if none is left the result is empty.
    if (const auto entries = Services::LLMJson::objectList(error.toObject().value(QStringLiteral("errors")));
        error.isObject() && entries) {
        QStringList lines;
        for (const QJsonObject &entry : *entries) {
            const QJsonValue message = entry.value(QStringLiteral("message"));
            if (!message.isString())
                continue;
            const QJsonValue field = entry.value(QStringLiteral("field"));
            // For example, field "name" with message "too long" gives "name: too long".
            if (field.isString() && !field.toString().isEmpty())
                lines.append(field.toString() + QStringLiteral(": ") + message.toString());
            else
                lines.append(message.toString());
        }
        return lines.join(u'\n');
    }
    // Reached when the body has no such error list, for instance a plain-text or HTML answer;
    // bytes that are not valid UTF-8 go on to the fixed text.
    if (const auto text = utf8Text(body))
        return Services::termPrefix(*text, 200);
    return QStringLiteral("Unknown error");
}

} // namespace Velmora::SearchAds
