#pragma once

#include "Model/AppStoreApp.h"
#include "Services/CacheAuthenticator.h"
#include "Services/CategorySummary.h"
#include "Services/PooledAppFacts.h"
#include "Services/PooledRanking.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace Velmora::Support {
class Clock;
class HttpClient;
}

namespace Velmora::Services {

// Client of the shared market-data cache service, where installations pool rankings, charts, app facts
// and category summaries. Off unless a base URL is configured (https only); every request carries the
// device's bearer token and signature. Data pooled by others is checked before it is handed out.
// Main thread, one instance per process (shared()).
class CacheClient final
{
public:
    using PooledAppFacts = Services::PooledAppFacts;
    using PooledRanking = Services::PooledRanking;
    // (App Store id, 1-based place) of each result.
    using Ranks = QList<std::pair<qint64, int>>;

    struct Configuration {
        QUrl baseUrl;          // VELMORA_CACHE_URL
        QString developerToken; // VELMORA_CACHE_TOKEN, for development only
        // Tests only: lets plain http to 127.0.0.1 through, for a local fake server.
        bool allowLoopbackHttpForTesting = false;
    };

    static constexpr int maxAppsMetaRows = 250;
    static constexpr int maxIcons = 5;

    // The base URL and developer token from the environment or the user's `.env` file.
    static Configuration configurationFromEnvironment();
    // An https URL with a host and nothing but a path (or, with the test hook, http://127.0.0.1).
    static bool isUsableBaseUrl(const QUrl &url, bool allowLoopbackHttp);

    CacheClient(Configuration configuration, Support::HttpClient &http, std::shared_ptr<Support::Clock> clock);
    CacheClient(const CacheClient &) = delete;
    CacheClient &operator=(const CacheClient &) = delete;

    // The process's client, configured from the environment on first use.
    static CacheClient &shared();

    bool isConfigured() const { return m_configured; }
    // Configured, and a bearer token is at hand (the developer's, or from an earlier registration).
    bool isAvailable() const;

    // Lower-cased storefront code + "|" + trimmed lower-cased term of each ranking published by this process.
    const QSet<QString> &contributedThisSession() const { return m_contributed; }

    // The pooled top chart's apps; none when off, failed, undecodable, refused or empty.
    QCoro::Task<std::optional<QList<Model::AppStoreApp>>> fetchChart(QString countryCode, QString feedRaw, int genre);
    // None for an id below 1 (no request), when off, failed or undecodable.
    QCoro::Task<std::optional<PooledAppFacts>> fetchAppFacts(qint64 trackId, QString countryCode);
    // None for a blank term (no request), when off, failed, missing or refused.
    QCoro::Task<std::optional<PooledRanking>> fetchRanking(QString term, QString countryCode);
    // The genre's category summary; none when off, failed, undecodable or out of range.
    QCoro::Task<std::optional<CategorySummary>> fetchCategories(QString countryCode, int genreId);
    // Downloads per review by genre name: the reply's "rates" member.
    QCoro::Task<std::optional<QHash<QString, double>>> fetchReviewRates();

    // Sends `body` as JSON with the authorisation and signature headers; the reply's bytes.
    // Throws CacheServiceError (also for an answer outside 200-299).
    QCoro::Task<QByteArray> signedPost(QByteArray method, QString path, QJsonObject body);

    // Publishes a measured ranking with its figures (demand and confidence left out when none) and records
    // the storefront and term as published. Never throws.
    QCoro::Task<> contributeRanking(QString term, QString countryCode, int count, Ranks positions,
                                    std::optional<int> demand, int difficulty, int popularity,
                                    std::optional<int> confidence, QStringList icons, QList<Model::AppStoreApp> apps);
    // Publishes the observed results of a live search, once per storefront and term per process.
    // Never throws.
    QCoro::Task<> contributeSearchRanking(QString term, QString storefront, QList<Model::AppStoreApp> apps,
                                          Ranks ranks, QStringList icons);

    // One "appsMeta" row: "id", "name", "developer", "price", "ratingCount", "bundleId", "artworkUrl".
    static QJsonObject rankingAppsMeta(const Model::AppStoreApp &app);

private:
    // GET with the signed headers; the unwrapped JSON reply, or none on any failure.
    QCoro::Task<std::optional<QJsonValue>> getJson(QString path, QList<std::pair<QString, QString>> query);
    QCoro::Task<QByteArray> send(QByteArray method, QString path, QByteArray encodedQuery, QByteArray body);
    static QJsonObject rankingBody(const QString &keyword, const QString &country, const QJsonObject &payload,
                                   const QList<Model::AppStoreApp> &apps);

    const Configuration m_configuration;
    const bool m_configured;
    Support::HttpClient &m_http;
    CacheAuthenticator m_authenticator;
    QSet<QString> m_contributed;
};

} // namespace Velmora::Services
