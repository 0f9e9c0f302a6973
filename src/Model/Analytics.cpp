/*
 * Builds usage events as JSON POST requests and sends them without the caller waiting. capture()
 * runs on the calling thread up to a finished request: makeRequest() checks the switch, reads host
 * and key, and assembles the body. The request then crosses to the application's thread through a
 * queued call, where sendDetached() performs the exchange and swallows its errors. The state
 * shared between threads here is the mutex around the stored id and the atomic count of running
 * exchanges.
 */
#include "Model/Analytics.h"

#include "Model/AppSettings.h"
#include "Support/HttpClient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <atomic>

namespace Velmora::Model {

namespace {

constexpr std::chrono::milliseconds captureTimeout{10000};
constexpr qint64 maxReplyBytes = 64 * 1024;

// Held across both the lookup and the creation of the id, so two threads sending their first event
// cannot store two different ids.
QMutex distinctIdMutex;
std::atomic<int> eventsInFlight{0};

// Both sources are trimmed, so an environment variable holding only spaces counts as unset and the
// user defaults decide.
QString configured(const char *environmentName, const UserDefaults &defaults, const QString &key)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentName).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return defaults.stringValue(key).value_or(QString()).trimmed();
}

// Accepts only an absolute http or https URL; a bare host name has no scheme and yields none. A
// base path is kept: "/base/" becomes "/base/capture/", and a lone "/" becomes "/capture/".
std::optional<QUrl> captureUrl(const QString &host)
{
    QUrl url(host, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/capture/"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// One anonymous id per installation, created on first use.
QString distinctId(UserDefaults &defaults)
{
    QMutexLocker lock(&distinctIdMutex);
    const QString stored = defaults.stringValue(Analytics::distinctIdKey).value_or(QString());
    if (!stored.isEmpty())
        return stored;
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
    defaults.setValue(Analytics::distinctIdKey, created);
    return created;
}

// The request is taken by value so that it lives in the coroutine frame while the exchange is
// suspended.
QCoro::Task<> sendDetached(Support::HttpRequest request)
{
    // The counter is tied to scope, so it drops again on success and on exception alike. An event
    // still waiting in the queue of capture() is not counted yet.
    struct InFlight
    {
        InFlight() { ++eventsInFlight; }
        ~InFlight() { --eventsInFlight; }
    } inFlight;
    try {
        co_await Support::HttpClient::shared().send(std::move(request));
    } catch (...) {
        // Usage events are best effort: failures are neither retried nor reported.
    }
}

} // namespace

std::optional<Support::HttpRequest> Analytics::makeRequest(UserDefaults &defaults, const QString &event,
                                                           const AnalyticsProperties &properties)
{
    if (!analyticsEnabled(defaults))
        return std::nullopt;
    const QString host = configured(hostEnvironmentName, defaults, hostKey);
    const QString projectKey = configured(projectKeyEnvironmentName, defaults, projectKeyKey);
    if (host.isEmpty() || projectKey.isEmpty())
        return std::nullopt;
    // This is the last check that can refuse the event. distinctId() runs after it, so no id is
    // created for an event that is not sent.
    const auto url = captureUrl(host);
    if (!url)
        return std::nullopt;

    QJsonObject props;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (const auto *number = std::get_if<qint64>(&it.value()))
            props.insert(it.key(), QJsonValue(*number));
        else
            props.insert(it.key(), std::get<QString>(it.value()));
    }
    // Inserted after the caller's properties, so these three values replace any caller property of
    // the same name.
    props.insert(QStringLiteral("$lib"), QStringLiteral("velmora-linux"));
    props.insert(QStringLiteral("$app_version"), QCoreApplication::applicationVersion());
    props.insert(QStringLiteral("$os_version"), QSysInfo::productVersion());

    const QJsonObject body{
        {QStringLiteral("api_key"), projectKey},
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), distinctId(defaults)},
        {QStringLiteral("properties"), props},
    };

    Support::HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = captureTimeout;
    request.maxBodyBytes = maxReplyBytes;
    return request;
}

int Analytics::inFlight()
{
    return eventsInFlight.load();
}

void Analytics::capture(const QString &event, const AnalyticsProperties &properties)
{
    // Without an application object there is no target for the queued call, so the event is
    // dropped.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    auto request = makeRequest(*UserDefaults::standard(), event, properties);
    if (!request)
        return;
    // The shared HTTP client lives on the main thread; hand the request over from any caller.
    QMetaObject::invokeMethod(
        application, [request = std::move(*request)]() mutable { sendDetached(std::move(request)); },
        Qt::QueuedConnection);
}

} // namespace Velmora::Model
