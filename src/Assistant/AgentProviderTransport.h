#pragma once

#include "Assistant/AgentTool.h"
#include "Assistant/AgentWire.h"

#include "Support/CancelToken.h"
#include "Support/HttpTypes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace Velmora::Support {
class HttpClient;
}
namespace Velmora::Services {
enum class LLMProvider;
}

namespace Velmora::Assistant {

class AgentSSE;

// The events of one streamed reply, read one at a time on the main thread.
class AgentEventStream
{
public:
    virtual ~AgentEventStream() = default;

    // The next event; none after `finished`, and none once the request was cancelled. Throws
    // AgentTransportError (a provider failure, in a sentence for the user) or Support::HttpError
    // (the network failed). Dropping the stream aborts its request.
    virtual QCoro::Task<std::optional<AgentStreamEvent>> next() = 0;
};

// One provider's streamed API. Calling stream() sends nothing; the first next() does.
class AgentProviderTransport
{
public:
    struct Options
    {
        // None: the main thread's shared client.
        Support::HttpClient *http = nullptr;
        // The longest wait for more of the reply before it is given up.
        std::chrono::milliseconds idleTimeout{300000};
    };

    virtual ~AgentProviderTransport() = default;

    virtual std::unique_ptr<AgentEventStream> stream(QString systemPrompt, QList<AgentTool> tools,
                                                     QList<AgentWireMessage> messages, QString apiKey, QString model,
                                                     Support::CancelToken cancel) const = 0;
};

} // namespace Velmora::Assistant

namespace Velmora::Assistant::detail {

// base + path, keeping any path the base already has; invalid when the base cannot carry the key.
QUrl endpointUrl(const QUrl &base, const QString &path);
// The POST both transports send: JSON body, the given headers, the options' idle time-out.
Support::HttpRequest streamedPost(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, const AgentJSON &body,
                                  const AgentProviderTransport::Options &options);
Support::HttpClient &httpClient(const AgentProviderTransport::Options &options);
// A number member with no fraction, as an integer.
std::optional<qint64> integerMember(const AgentJSON &object, const QString &key);
// A string member's text, or none.
std::optional<QString> stringMember(const AgentJSON &object, const QString &key);

// What both transports' event streams share: the driver, the queue of events made from one
// object, failures with the key cut out, and the rule that a reply is complete only once the
// provider sent its closing event.
class SSEEventStream : public AgentEventStream
{
public:
    // `request` none: `failure` is thrown by the first next().
    SSEEventStream(std::optional<Support::HttpRequest> request, QString failure, Services::LLMProvider provider,
                   QString apiKey, Support::CancelToken cancel, Support::HttpClient &http);
    ~SSEEventStream() override;

    QCoro::Task<std::optional<AgentStreamEvent>> next() override;

protected:
    // Handles one event object with a "type": deliver() what it shows, close() on the closing
    // event, fail() on an error. Objects without a type never get here.
    virtual void handle(const QString &type, const AgentJSON &event) = 0;
    // The finished event after a closed reply.
    virtual AgentStreamEvent finished() const = 0;

    void deliver(AgentStreamEvent event) { m_events.push_back(std::move(event)); }
    void close() { m_closed = true; }
    [[noreturn]] void fail(const QString &message);

private:
    std::unique_ptr<AgentSSE> m_sse;
    QString m_failure;
    Services::LLMProvider m_provider;
    QString m_apiKey;
    Support::CancelToken m_cancel;
    QList<AgentStreamEvent> m_events;
    bool m_closed = false;
    bool m_done = false;
};

// The stream of one call; a request that cannot be built fails its first next().
template<class Stream, class MakeRequest>
std::unique_ptr<AgentEventStream> makeEventStream(MakeRequest makeRequest, Services::LLMProvider provider,
                                                  const QString &apiKey, Support::CancelToken cancel,
                                                  const AgentProviderTransport::Options &options)
{
    std::optional<Support::HttpRequest> request;
    QString failure;
    try {
        request = makeRequest();
    } catch (const AgentTransportError &error) {
        failure = error.message;
    }
    return std::make_unique<Stream>(std::move(request), failure, provider, apiKey, std::move(cancel),
                                    httpClient(options));
}

} // namespace Velmora::Assistant::detail
