#pragma once

#include "Assistant/AgentJSON.h"

#include "Services/LLMTypes.h"
#include "Support/CancelToken.h"
#include "Support/HttpTypes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Support {
class HttpClient;
class HttpStream;
}

namespace Velmora::Assistant {

// The streaming driver both provider transports share: sends one request and reads its reply as
// server-sent events, handing over the JSON object of each "data:" line as soon as the line is
// complete. Lines end at LF, CRLF or a lone CR; a line or character split between chunks waits
// for the rest. Main thread only.
class AgentSSE final
{
public:
    // The most of a failure body that is read.
    static constexpr qint64 failureBodyLimit = 64 * 1024;

    // Nothing is sent until the first next(). `secret` (the API key) is cut out of every text the
    // driver produces.
    AgentSSE(Support::HttpRequest request, Services::LLMProvider provider, QString secret,
             Support::CancelToken cancel, Support::HttpClient &http);
    ~AgentSSE();
    AgentSSE(const AgentSSE &) = delete;
    AgentSSE &operator=(const AgentSSE &) = delete;

    // The next event's object; none at the end of the body, and none once cancelled. Throws
    // AgentTransportError for an HTTP failure or a connection broken during the reply, and
    // Support::HttpError for any other network failure.
    QCoro::Task<std::optional<AgentJSON::Object>> next();

    // "Anthropic" or "OpenAI".
    static QString providerName(Services::LLMProvider provider);
    // The sentence for a reply whose connection ended before the provider closed it, whether the
    // body just stopped or the connection broke.
    static QString closedEarlyMessage(Services::LLMProvider provider);
    // The sentence for an HTTP failure of that status and body.
    static QString failureMessage(int status, const QByteArray &body, Services::LLMProvider provider);
    // The provider's own error text in a failure body: error.message, else its first 200 characters.
    static QString errorDetail(const QByteArray &body);
    // `text` with every occurrence of `secret` replaced.
    static QString withoutSecret(QString text, const QString &secret);

private:
    QCoro::Task<> open();
    QCoro::Task<QByteArray> readFailureBody();
    // The next complete line in the buffer, or none until more arrives.
    std::optional<QByteArray> takeLine();
    bool isCancelled() const;

    Support::HttpRequest m_request;
    Services::LLMProvider m_provider;
    QString m_secret;
    Support::CancelToken m_cancel;
    Support::HttpClient &m_http;
    std::unique_ptr<Support::HttpStream> m_stream;
    QByteArray m_buffer;
    // The last line ended at a CR that closed a chunk: an LF opening the next chunk belongs to it.
    bool m_skipLineFeed = false;
    bool m_opened = false;
    bool m_ended = false;
};

} // namespace Velmora::Assistant
