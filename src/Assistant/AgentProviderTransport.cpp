/*
 * Builds the streamed POST for a provider and turns the objects of its reply into a queue of
 * events. A reader calls next(), which hands out queued events first; when there are none it
 * awaits the next object and passes it to the subclass's handle(), which may queue events, mark
 * the reply closed or throw through fail(). m_closed records that the closing event came, m_done
 * that nothing more will be read.
 */
#include "Assistant/AgentProviderTransport.h"

#include "Assistant/AgentSSE.h"

#include "Support/HttpClient.h"

#include <cmath>

namespace Velmora::Assistant::detail {

namespace {

// A long reply streams a few megabytes at most; the cap only guards against a runaway peer.
constexpr qint64 streamedBodyLimit = 64 * 1024 * 1024;

} // namespace

QUrl endpointUrl(const QUrl &base, const QString &path)
{
    if (!base.isValid() || base.host().isEmpty())
        return {};
    QUrl url = base;
    QString basePath = url.path();
    // Base path "/v1/" and path "/messages" give "/v1/messages"; `path` must bring its own leading
    // slash.
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url.isValid() ? url : QUrl();
}

Support::HttpRequest streamedPost(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, const AgentJSON &body,
                                  const AgentProviderTransport::Options &options)
{
    Support::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/json"}};
    request.headers.append(headers);
    request.body = body.jsonBytes();
    request.timeout = options.idleTimeout;
    request.maxBodyBytes = streamedBodyLimit;
    return request;
}

Support::HttpClient &httpClient(const AgentProviderTransport::Options &options)
{
    return options.http ? *options.http : Support::HttpClient::shared();
}

std::optional<qint64> integerMember(const AgentJSON &object, const QString &key)
{
    const AgentJSON value = object[key];
    // 3.0 passes and 3.5 gives none. The text "3" is refused here, though intValue() alone would
    // read it.
    if (!value.isNumber() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return value.intValue();
}

std::optional<QString> stringMember(const AgentJSON &object, const QString &key)
{
    const AgentJSON value = object[key];
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

SSEEventStream::SSEEventStream(std::optional<Support::HttpRequest> request, QString failure,
                               Services::LLMProvider provider, QString apiKey, Support::CancelToken cancel,
                               Support::HttpClient &http)
    : m_failure(std::move(failure)), m_provider(provider), m_apiKey(apiKey), m_cancel(cancel)
{
    // The members hold their own copies, so key and token can be moved on here. Without a request
    // m_sse stays null, which next() takes as the sign to throw m_failure.
    if (request)
        m_sse = std::make_unique<AgentSSE>(std::move(*request), provider, std::move(apiKey), std::move(cancel), http);
}

SSEEventStream::~SSEEventStream() = default;

void SSEEventStream::fail(const QString &message)
{
    // Set before the throw, so a call after the failure gets none instead of a second error.
    m_done = true;
    m_events.clear();
    throw AgentTransportError(AgentSSE::withoutSecret(message, m_apiKey));
}

QCoro::Task<std::optional<AgentStreamEvent>> SSEEventStream::next()
{
    if (!m_sse) {
        if (m_done)
            co_return std::nullopt;
        fail(m_failure);
    }
    for (;;) {
        if (!m_events.isEmpty())
            co_return m_events.takeFirst();
        if (m_done)
            co_return std::nullopt;
        const auto object = co_await m_sse->next();
        if (!object) {
            m_done = true;
            if (m_cancel.isCancelled())
                co_return std::nullopt;
            // A body cut before the closing event is a failed reply, not a short one.
            if (!m_closed)
                fail(AgentSSE::closedEarlyMessage(m_provider));
            // m_done is already set, so the finished event is handed out once.
            co_return finished();
        }
        const AgentJSON event(*object);
        if (const auto type = stringMember(event, QStringLiteral("type")))
            handle(*type, event);
    }
}

} // namespace Velmora::Assistant::detail
