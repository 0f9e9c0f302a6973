/*
 * Reads pooled App Store data from the shared cache service and publishes this installation's own
 * search results to it. Fetches go through getJson and contributions through signedPost; both end
 * in send, which has the request signed by the authenticator. Failures stay inside: a fetch gives
 * nullopt and a contribution is dropped. m_contributed remembers the country and keyword pairs
 * already handled, which keeps plain search rankings from being published twice in one process.
 */
#include "Services/CacheClient.h"

#include "Services/AppStoreAppJson.h"
#include "Services/CacheServiceError.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/PooledDataChecks.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace Velmora::Services {

namespace {

using Protocol = CacheServiceProtocol;
using Checks = PooledDataChecks;

constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
// Bounds for the review-rates reply, by number of entries and by value. One breach rejects the
// whole table.
constexpr int maxReviewRates = 200;
constexpr double maxDownloadsPerReview = 1000000;

// Storefront codes go into queries and keys only as two ASCII letters, lower-cased.
std::optional<QString> normalizedCountry(const QString &code)
{
    if (code.size() != 2)
        return std::nullopt;
    for (const QChar c : code) {
        // The ASCII test is needed because isLetter accepts letters of every script. "US" becomes
        // "us", while "usa", "u1" and "éa" give nullopt.
        if (c.unicode() > 0x7f || !c.isLetter())
            return std::nullopt;
    }
    return code.toLower();
}

QByteArray encodeQuery(const QList<std::pair<QString, QString>> &items)
{
    // Keys and values are encoded before they are joined, so a separator inside a term cannot
    // split the query: the term "a&b" with country "us" gives kw=a%26b&cc=us.
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

QJsonArray rankObjects(const CacheClient::Ranks &ranks)
{
    QJsonArray apps;
    // JSON numbers are written from a double, which holds whole numbers exactly up to 2^53, so ids
    // below that survive unchanged.
    for (const auto &[id, rank] : ranks)
        apps.append(QJsonObject{{QStringLiteral("id"), double(id)}, {QStringLiteral("rank"), rank}});
    return apps;
}

QJsonArray firstIcons(const QStringList &icons)
{
    return QJsonArray::fromStringList(icons.mid(0, CacheClient::maxIcons));
}

// Logs only which kind of data was refused, not its content.
void refused(const char *what)
{
    qWarning().noquote() << "Cache service: refused pooled" << what << "that failed its checks";
}

} // namespace

// A variable that fails its check is logged and leaves the default in place, so a bad address does
// not stop the program and a bad token does not switch the service off.
CacheClient::Configuration CacheClient::configurationFromEnvironment()
{
    Configuration configuration;
    if (const auto url = LocalEnvironment::value(QStringLiteral("VELMORA_CACHE_URL"))) {
        // Strict mode reports a malformed address as invalid instead of repairing it. Loopback
        // http is refused here whatever the variable says, as only a Configuration made in code
        // can allow it.
        const QUrl parsed(url->trimmed(), QUrl::StrictMode);
        if (isUsableBaseUrl(parsed, false))
            configuration.baseUrl = parsed;
        else
            qWarning().noquote() << "VELMORA_CACHE_URL is not a plain https address; the cache service stays off";
    }
    if (const auto token = LocalEnvironment::value(QStringLiteral("VELMORA_CACHE_TOKEN"))) {
        if (Protocol::isHeaderSafe(token->trimmed(), 4096))
            configuration.developerToken = token->trimmed();
        else
            qWarning().noquote() << "VELMORA_CACHE_TOKEN cannot be sent in a header; it is ignored";
    }
    return configuration;
}

bool CacheClient::isUsableBaseUrl(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return allowLoopbackHttp && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

// The initialisers read m_configuration, since the parameter has been moved from by then. The
// token is checked here again because a Configuration need not come from the environment; an unfit
// one becomes empty, which means the registered token is used. A null clock is replaced by the
// system clock.
CacheClient::CacheClient(Configuration configuration, Support::HttpClient &http, std::shared_ptr<Support::Clock> clock)
    : m_configuration(std::move(configuration))
    , m_configured(isUsableBaseUrl(m_configuration.baseUrl, m_configuration.allowLoopbackHttpForTesting))
    , m_http(http)
    , m_authenticator(m_configuration.baseUrl,
                      Protocol::isHeaderSafe(m_configuration.developerToken, 4096) ? m_configuration.developerToken
                                                                                   : QString(),
                      http, clock ? std::move(clock) : Support::Clock::system())
{
}

// Built on the first call, which is when the environment is read; changing the variables
// afterwards has no effect.
CacheClient &CacheClient::shared()
{
    static CacheClient client(configurationFromEnvironment(), Support::HttpClient::shared(), Support::Clock::system());
    return client;
}

// The fetches and contributions do not ask this, only m_configured. They can therefore register
// the device while this is still false.
bool CacheClient::isAvailable() const
{
    return m_configured && m_authenticator.hasToken();
}

// Every request of this class passes here. It throws on failure, and getJson and the contribute
// methods decide what that means for their callers.
QCoro::Task<QByteArray> CacheClient::send(QByteArray method, QString path, QByteArray encodedQuery, QByteArray body)
{
    if (!m_configured)
        throw CacheServiceError(CacheServiceError::Kind::notConfigured, QStringLiteral("the cache service is off"));
    Support::HttpRequest request;
    request.method = method;
    request.url = Protocol::endpoint(m_configuration.baseUrl, path, encodedQuery);
    // Method, address and body go into the signature, so all three must be final at this point and
    // sent as they were signed. The headers added afterwards are not handed to the signing step.
    request.headers = co_await m_authenticator.headersFor(method, request.url, body);
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    if (!body.isEmpty())
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = body;
    request.maxBodyBytes = maxReplyBytes;
    co_return co_await Protocol::exchange(m_http, std::move(request), path);
}

// The one place where read failures become nullopt, so the fetch methods handle a service that is
// off, a failed request and an unreadable reply as the same miss.
QCoro::Task<std::optional<QJsonValue>> CacheClient::getJson(QString path, QList<std::pair<QString, QString>> query)
{
    if (!m_configured)
        co_return std::nullopt;
    QByteArray body;
    try {
        body = co_await send("GET", path, encodeQuery(query), {});
    } catch (const CacheServiceError &error) {
        // A 404 is the ordinary answer for something nobody has pooled yet, so it is not logged.
        if (error.status != 404)
            qInfo().noquote() << "Cache service:" << error.detail;
        co_return std::nullopt;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An object goes through unwrapEnvelope and an array is taken as it stands. Text that is not
    // valid JSON gives a document that is neither, and so ends in nullopt.
    if (document.isObject())
        co_return Checks::unwrapEnvelope(document.object());
    if (document.isArray())
        co_return QJsonValue(document.array());
    co_return std::nullopt;
}

// The chart is taken whole or not at all.
QCoro::Task<std::optional<QList<Model::AppStoreApp>>> CacheClient::fetchChart(QString countryCode, QString feedRaw,
                                                                               int genre)
{
    const auto country = normalizedCountry(countryCode);
    if (!country || !m_configured)
        co_return std::nullopt;
    const QList<std::pair<QString, QString>> query{{QStringLiteral("cc"), *country},
                                                   {QStringLiteral("feed"), feedRaw},
                                                   {QStringLiteral("genre"), QString::number(genre)}};
    const auto reply = co_await getJson(QStringLiteral("/api/cache/charts"), query);
    if (!reply || !reply->isArray())
        co_return std::nullopt;
    const QJsonArray array = reply->toArray();
    // An empty chart counts as a miss, so callers do not receive a list without apps.
    if (array.isEmpty())
        co_return std::nullopt;
    // Checked before any record is decoded, so an oversized reply costs no further work.
    if (array.size() > Checks::maxApps) {
        refused("chart");
        co_return std::nullopt;
    }
    QList<Model::AppStoreApp> apps;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            co_return std::nullopt;
        try {
            // One undecodable or unacceptable app discards the whole chart; leaving it out would
            // move every app behind it up a place.
            Model::AppStoreApp app = decodeAppStoreApp(value.toObject());
            if (!Checks::isAcceptableApp(app)) {
                refused("chart");
                co_return std::nullopt;
            }
            apps.append(std::move(app));
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    }
    co_return apps;
}

QCoro::Task<std::optional<PooledAppFacts>> CacheClient::fetchAppFacts(qint64 trackId, QString countryCode)
{
    const auto country = normalizedCountry(countryCode);
    if (trackId < 1 || !country || !m_configured)
        co_return std::nullopt;
    const QList<std::pair<QString, QString>> query{{QStringLiteral("id"), QString::number(trackId)},
                                                   {QStringLiteral("cc"), *country}};
    const auto reply = co_await getJson(QStringLiteral("/api/cache/apps"), query);
    if (!reply || !reply->isObject())
        co_return std::nullopt;
    // Facts that fail their checks come back as nullopt, so the caller sees the same result as for
    // an app the service does not know, and only the log tells them apart.
    auto facts = PooledAppFacts::fromJson(reply->toObject());
    if (!facts)
        refused("app facts");
    co_return facts;
}

QCoro::Task<std::optional<PooledRanking>> CacheClient::fetchRanking(QString term, QString countryCode)
{
    // Trimmed and lower-cased exactly as in the contribute methods, so " Photo Editor " is looked
    // up under "photo editor", the keyword it would be published with. A change here has to be
    // made there too.
    const QString keyword = term.trimmed().toLower();
    const auto country = normalizedCountry(countryCode);
    if (keyword.isEmpty() || !country || !m_configured)
        co_return std::nullopt;
    const QList<std::pair<QString, QString>> query{{QStringLiteral("kw"), keyword}, {QStringLiteral("cc"), *country}};
    const auto reply = co_await getJson(QStringLiteral("/api/cache/rankings"), query);
    if (!reply || !reply->isObject())
        co_return std::nullopt;
    auto ranking = PooledRanking::fromJson(reply->toObject());
    if (!ranking)
        refused("ranking");
    co_return ranking;
}

QCoro::Task<std::optional<CategorySummary>> CacheClient::fetchCategories(QString countryCode, int genreId)
{
    const auto country = normalizedCountry(countryCode);
    if (!country || !m_configured)
        co_return std::nullopt;
    // Only the country is checked beforehand; the genre is sent as given.
    const QList<std::pair<QString, QString>> query{{QStringLiteral("cc"), *country},
                                                   {QStringLiteral("genre"), QString::number(genreId)}};
    const auto reply = co_await getJson(QStringLiteral("/api/cache/categories"), query);
    if (!reply || !reply->isObject())
        co_return std::nullopt;
    auto summary = CategorySummary::fromPooledJson(reply->toObject());
    if (!summary)
        refused("category summary");
    co_return summary;
}

// Returns the table under "rates" only when each entry passes, so one bad value gives nullopt
// rather than a table with gaps.
QCoro::Task<std::optional<QHash<QString, double>>> CacheClient::fetchReviewRates()
{
    if (!m_configured)
        co_return std::nullopt;
    const auto reply = co_await getJson(QStringLiteral("/api/cache/review-rates"), QList<std::pair<QString, QString>>());
    if (!reply || !reply->isObject())
        co_return std::nullopt;
    const QJsonValue ratesValue = reply->toObject().value(QStringLiteral("rates"));
    if (!ratesValue.isObject())
        co_return std::nullopt;
    const QJsonObject ratesObject = ratesValue.toObject();
    if (ratesObject.size() > maxReviewRates) {
        refused("review rates");
        co_return std::nullopt;
    }
    QHash<QString, double> rates;
    for (auto it = ratesObject.constBegin(); it != ratesObject.constEnd(); ++it) {
        if (it.key().size() > Checks::maxShortText || !it.value().isDouble()
            || !Checks::isFiniteInRange(it.value().toDouble(), 0, maxDownloadsPerReview)) {
            refused("review rates");
            co_return std::nullopt;
        }
        rates.insert(it.key(), it.value().toDouble());
    }
    co_return rates;
}

// Serialises the body once and hands over the bytes, so what is signed and what is sent cannot
// differ in spacing or key order.
QCoro::Task<QByteArray> CacheClient::signedPost(QByteArray method, QString path, QJsonObject body)
{
    co_return co_await send(method, path, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The body shape shared by both contribute methods. "appsMeta" is left out when there are no apps,
// and otherwise describes only the first maxAppsMetaRows of them.
QJsonObject CacheClient::rankingBody(const QString &keyword, const QString &country, const QJsonObject &payload,
                                     const QList<Model::AppStoreApp> &apps)
{
    QJsonObject body{
        {QStringLiteral("keyword"), keyword},
        {QStringLiteral("country"), country},
        {QStringLiteral("payload"), payload},
    };
    if (!apps.isEmpty()) {
        QJsonArray meta;
        for (const auto &app : apps.mid(0, maxAppsMetaRows))
            meta.append(rankingAppsMeta(app));
        body.insert(QStringLiteral("appsMeta"), meta);
    }
    return body;
}

// Adds to m_contributed without testing it. Calling this twice for "Photo Editor" in "US" sends
// twice, but the key "us|photo editor" then holds back a later contributeSearchRanking for the
// same pair. The arguments are taken by value because the coroutine still needs them after it
// suspends.
QCoro::Task<> CacheClient::contributeRanking(QString term, QString countryCode, int count, Ranks positions,
                                             std::optional<int> demand, int difficulty, int popularity,
                                             std::optional<int> confidence, QStringList icons,
                                             QList<Model::AppStoreApp> apps)
{
    const QString keyword = term.trimmed().toLower();
    const auto country = normalizedCountry(countryCode);
    if (keyword.isEmpty() || !country)
        co_return;
    // Measured figures are worth sending even when the search itself was published already.
    m_contributed.insert(*country + QLatin1Char('|') + keyword);
    // With the service off there is nobody to send them to: the body is not even made.
    if (!m_configured)
        co_return;

    QJsonObject payload{
        {QStringLiteral("total"), count},
        {QStringLiteral("apps"), rankObjects(positions)},
        {QStringLiteral("difficulty"), difficulty},
        {QStringLiteral("popularity"), popularity},
    };
    // An unknown demand or confidence is left out rather than sent as 0, so the service can tell
    // it from a measured 0.
    if (demand)
        payload.insert(QStringLiteral("demand"), *demand);
    if (confidence)
        payload.insert(QStringLiteral("confidence"), *confidence);
    if (!icons.isEmpty())
        payload.insert(QStringLiteral("icons"), firstIcons(icons));
    try {
        co_await signedPost("POST", QStringLiteral("/api/cache/rankings"), rankingBody(keyword, *country, payload, apps));
    } catch (const std::exception &) {
        // Publishing is best effort; the service simply misses this ranking.
    }
}

// Sends a search result without difficulty, popularity, demand or confidence, at most once per
// country and keyword. A search without ranks returns before its key is recorded, so a later one
// with ranks can still be published.
QCoro::Task<> CacheClient::contributeSearchRanking(QString term, QString storefront, QList<Model::AppStoreApp> apps,
                                                   Ranks ranks, QStringList icons)
{
    const QString keyword = term.trimmed().toLower();
    const auto country = normalizedCountry(storefront);
    if (ranks.isEmpty() || keyword.isEmpty() || !country)
        co_return;
    // Tested and recorded before the first suspension, so two searches finishing together publish once.
    const QString key = *country + QLatin1Char('|') + keyword;
    if (m_contributed.contains(key))
        co_return;
    // Recorded even when the service is off or the request then fails, so the pair stays used up
    // until the process ends.
    m_contributed.insert(key);
    if (!m_configured)
        co_return;

    // The total counts the apps passed in, not the ranks, so the two can differ.
    QJsonObject payload{
        {QStringLiteral("total"), int(apps.size())},
        {QStringLiteral("apps"), rankObjects(ranks)},
    };
    if (!icons.isEmpty())
        payload.insert(QStringLiteral("icons"), firstIcons(icons));
    try {
        co_await signedPost("POST", QStringLiteral("/api/cache/rankings"), rankingBody(keyword, *country, payload, apps));
    } catch (const std::exception &) {
        // Publishing is best effort; a failed term is not retried in this process.
    }
}

// Reduces an app to the few fields sent along with a ranking; its long texts stay out of the body.
QJsonObject CacheClient::rankingAppsMeta(const Model::AppStoreApp &app)
{
    // The larger artwork is optional and may also be present but empty; both cases fall back to
    // the 100 version.
    const QString artwork = app.artworkUrl512 && !app.artworkUrl512->isEmpty() ? *app.artworkUrl512 : app.artworkUrl100;
    return QJsonObject{
        {QStringLiteral("id"), double(app.trackId)},
        {QStringLiteral("name"), app.trackName},
        {QStringLiteral("developer"), app.sellerName},
        {QStringLiteral("price"), app.price},
        {QStringLiteral("ratingCount"), double(app.userRatingCount)},
        {QStringLiteral("bundleId"), app.bundleId},
        {QStringLiteral("artworkUrl"), artwork},
    };
}

} // namespace Velmora::Services
