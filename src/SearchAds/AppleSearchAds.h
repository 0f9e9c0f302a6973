#pragma once

#include "SearchAds/ASAChange.h"
#include "SearchAds/ASARedaction.h"
#include "SearchAds/ASAValues.h"
#include "Support/HttpTypes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Model {
class UserDefaults;
}
namespace Velmora::Support {
class Clock;
class HttpClient;
}

namespace Velmora::SearchAds {

// The lowest layer of the Apple Ads client: the OAuth client-credentials login with a client secret
// signed by the user's P-256 key, the authorised request, the query sender, the change sender, and
// the campaign management queries with their row readers. Nothing is kept between calls: every
// call signs a new client secret and fetches a new access token. A cheap value: each call works on
// its own copy, so a call in flight never depends on the object it was started from.
class AppleSearchAds final
{
public:
    // Where the API (to which "/v1" is appended) and the identity provider live.
    struct Endpoints
    {
        QUrl api;
        QUrl auth;
        bool operator==(const Endpoints &) const = default;
    };

    static inline const QString apiBaseKey = QStringLiteral("settings.appleAdsBaseURL");
    static inline const QString authBaseKey = QStringLiteral("settings.appleAdsAuthURL");
    static constexpr const char *apiEnvironmentName = "VELMORA_APPLE_ADS_URL";
    static constexpr const char *authEnvironmentName = "VELMORA_APPLE_ADS_AUTH_URL";
    static inline const QString publicApiBase = QStringLiteral("https://api.ads.apple.com");
    static inline const QString publicAuthBase = QStringLiteral("https://appleid.apple.com");

    static constexpr qint64 secretLifetimeSeconds = 15552000; // 180 days
    static constexpr std::chrono::milliseconds requestTimeout{60000};
    static constexpr std::chrono::milliseconds idleTimeout{30000};

    // The settings, else the environment, else Apple's public hosts; plain http only to this machine.
    static Endpoints configuredEndpoints(const Model::UserDefaults &defaults);

    // `endpoints` is asked afresh for every call, so a changed setting applies to the next request.
    AppleSearchAds(std::function<Endpoints()> endpoints, std::shared_ptr<Support::Clock> clock,
                   Support::HttpClient &http);

    Endpoints endpoints() const { return m_endpoints(); }
    Support::Clock &clock() const { return *m_clock; }
    Support::HttpClient &http() const { return *m_http; }

    // --- Login and authorised requests -----------------------------------------------------------
    // The ES256 client secret: header "alg"/"kid", claims sub, aud (the identity provider's origin),
    // iss, iat (whole seconds of the clock), exp = iat + 180 days; base64url without padding.
    // Throws ASAError::invalidKey when the PEM text is not a readable P-256 private key.
    QString clientSecret(const ASACredentials &credentials) const;
    // A fresh access token. Throws ASAError::auth when refused or without a token; transport
    // failures as Support::HttpError.
    QCoro::Task<QString> accessToken(ASACredentials credentials) const;
    // POSTs the query and returns the rows of the answer ("result", else "data", else none).
    // Throws ASAError::http for a status outside 200…299.
    QCoro::Task<QList<QJsonObject>> postQuery(ASACredentials credentials, qint64 adAccountId, QString path,
                                              QJsonObject body) const;
    // Sends the change's request (the ad account joins a new campaign's body; a DELETE has no body)
    // and returns the answer's body. Throws ASAError::http for a status outside 200…299.
    QCoro::Task<QByteArray> send(ASAChange change, ASACredentials credentials, qint64 adAccountId) const;
    // The text for the user of an error answer: the field-and-message lines of Apple's "errors"
    // list, else the first 200 characters of the text, else "Unknown error".
    static QString errorMessage(const QByteArray &body);

    // The request to the API path ("/v1/…") with the bearer token; with an ad account also the
    // "X-AP-Context" and JSON content type. Throws ASAError::http(0, "bad url") when no URL forms.
    Support::HttpRequest apiRequest(const QString &apiPath, const QString &token,
                                    std::optional<qint64> adAccountId) const;
    // What to hide in texts built from answers to requests made with these credentials and token.
    static ASARedaction redaction(const ASACredentials &credentials, const QString &token);

    // --- Campaign management queries (first page of 1000) ---------------------------------------
    QCoro::Task<QList<ASACampaign>> queryCampaigns(ASACredentials credentials, qint64 adAccountId) const;
    QCoro::Task<QList<ASAAdGroup>> queryAdGroups(ASACredentials credentials, qint64 adAccountId,
                                                 qint64 campaignId) const;
    QCoro::Task<QList<ASANegativeKeyword>> queryNegativeKeywords(ASACredentials credentials, qint64 adAccountId,
                                                                 qint64 campaignId) const;
    QCoro::Task<QList<ASAKeyword>> queryKeywords(ASACredentials credentials, qint64 adAccountId,
                                                 qint64 adGroupId) const;

    // Tolerant row readers: a default for every member a row lacks; none when the row lacks its id
    // (or, for keywords, its text).
    static std::optional<ASACampaign> parseCampaign(const QJsonObject &row);
    static std::optional<ASAAdGroup> parseAdGroup(const QJsonObject &row, qint64 campaignId);
    static std::optional<ASAKeyword> parseKeyword(const QJsonObject &row, qint64 adGroupId);
    static std::optional<ASANegativeKeyword> parseNegativeKeyword(const QJsonObject &row);

private:
    static QCoro::Task<QString> fetchToken(AppleSearchAds self, ASACredentials credentials);
    static QCoro::Task<QList<QJsonObject>> runQuery(AppleSearchAds self, ASACredentials credentials,
                                                    qint64 adAccountId, QString path, QJsonObject body);
    static QCoro::Task<QByteArray> runSend(AppleSearchAds self, ASAChange change, ASACredentials credentials,
                                           qint64 adAccountId);

    std::function<Endpoints()> m_endpoints;
    std::shared_ptr<Support::Clock> m_clock;
    Support::HttpClient *m_http;
};

} // namespace Velmora::SearchAds
