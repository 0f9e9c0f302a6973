/*
 * Sends one provider request and turns its reply into a sequence of JSON objects, one per call to
 * next(). The first next() opens the stream; after that, chunks collect in m_buffer, takeLine()
 * cuts whole lines off its front, and lines without a JSON object in a data field are passed over.
 * An HTTP failure status has its body read, up to a limit, and becomes a user-facing sentence.
 * Cancellation ends the sequence quietly instead of throwing, and the key is cut out of failure
 * texts before they leave.
 */
#include "Assistant/AgentSSE.h"

#include "Assistant/AgentWire.h"

#include "Support/HttpClient.h"
#include "Support/HttpStream.h"

namespace Velmora::Assistant {

namespace {

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Strips only these two characters, so other whitespace stays. Text made up wholly of them comes
// back empty, because begin stops at end.
QByteArray trimSpacesAndTabs(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == ' ' || text.at(begin) == '\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == ' ' || text.at(end - 1) == '\t'))
        --end;
    return text.mid(begin, end - begin);
}

bool isCancellation(const Support::HttpError &error)
{
    return error.kind == Support::HttpError::Kind::cancelled;
}

} // namespace

AgentSSE::AgentSSE(Support::HttpRequest request, Services::LLMProvider provider, QString secret,
                   Support::CancelToken cancel, Support::HttpClient &http)
    : m_request(std::move(request)), m_provider(provider), m_secret(std::move(secret)), m_cancel(std::move(cancel)),
      m_http(http)
{
}

// Defined here because the header only forward-declares HttpStream, and the unique_ptr needs the
// complete type to delete it.
AgentSSE::~AgentSSE() = default;

QString AgentSSE::providerName(Services::LLMProvider provider)
{
    return provider == Services::LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

QString AgentSSE::closedEarlyMessage(Services::LLMProvider provider)
{
    return QStringLiteral("The connection to ") + providerName(provider)
           + QStringLiteral(" closed before the reply was complete.");
}

QString AgentSSE::withoutSecret(QString text, const QString &secret)
{
    // Replacing an empty string would insert the marker between all the characters, so an empty
    // key leaves the text alone.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("[redacted]"));
    return text;
}

QString AgentSSE::errorDetail(const QByteArray &body)
{
    if (const auto parsed = AgentJSON::parse(body)) {
        const AgentJSON error = (*parsed)[QStringLiteral("error")];
        const AgentJSON message = error[QStringLiteral("message")];
        // The message counts only if the body, its error and the message have the expected types;
        // a bare string or an HTML page falls through to the raw text.
        if (parsed->isObject() && error.isObject() && message.isString())
            return message.toString();
    }
    return QString::fromUtf8(body).left(200);
}

QString AgentSSE::failureMessage(int status, const QByteArray &body, Services::LLMProvider provider)
{
    const QString name = providerName(provider);
    const QString detail = errorDetail(body);
    const QString lowered = detail.toLower();
    // Only a 400 that mentions credit or billing is read as an unpaid key. Another 400 falls to
    // the end and reads like "OpenAI returned 400: " plus the detail.
    if (status == 400 && (lowered.contains(QLatin1String("credit")) || lowered.contains(QLatin1String("billing"))))
        return name + QStringLiteral(" reports no billing credit on the key. API usage is billed separately from a "
                                     "subscription.");
    if (status == 401 || status == 403)
        return name + QStringLiteral(" rejected the key. Check it in Settings under Intelligence.");
    if (status == 404)
        return name + QStringLiteral(" does not know that model, or the key cannot reach it. Check the model id in "
                                     "Settings.");
    if (status == 429)
        return name + QStringLiteral(" is rate limiting the key. Wait a moment and try again.");
    if (status >= 500 && status <= 599)
        return name + QStringLiteral(" is having trouble. Try again shortly.");
    if (!detail.isEmpty())
        return name + QStringLiteral(" returned ") + QString::number(status) + QStringLiteral(": ") + detail;
    return name + QStringLiteral(" returned ") + QString::number(status) + QLatin1Char('.');
}

bool AgentSSE::isCancelled() const
{
    return m_cancel.isCancelled();
}

QCoro::Task<> AgentSSE::open()
{
    // Set before the first suspension, so the request goes out at most once per object.
    m_opened = true;
    m_stream = co_await m_http.openStream(m_request, m_cancel);
    if (m_stream->status() == 0)
        throw AgentTransportError(QStringLiteral("No response from ") + providerName(m_provider) + QLatin1Char('.'));
    if (!isSuccess(m_stream->status())) {
        const QByteArray body = co_await readFailureBody();
        // The provider may quote the key in its error text, so the finished sentence is redacted,
        // not just our own part of it.
        throw AgentTransportError(withoutSecret(failureMessage(m_stream->status(), body, m_provider), m_secret));
    }
}

QCoro::Task<QByteArray> AgentSSE::readFailureBody()
{
    QByteArray body;
    while (body.size() < failureBodyLimit) {
        const auto chunk = co_await m_stream->readSome();
        if (!chunk)
            break;
        body += *chunk;
    }
    // The last chunk can overshoot: 60 KiB held plus a 10 KiB chunk makes 70 KiB, cut here to 64.
    body.truncate(failureBodyLimit);
    // The body's lines are joined with nothing between them.
    body.replace('\r', QByteArray()).replace('\n', QByteArray());
    co_return body;
}

std::optional<QByteArray> AgentSSE::takeLine()
{
    // With an empty buffer the flag stays set, since the LF may still be on its way. For the
    // chunks "a\r" and "\nb\n", the first gives "a" and sets the flag; the LF of the second is
    // then dropped and "b" follows, with no empty line between them.
    if (m_skipLineFeed && !m_buffer.isEmpty()) {
        if (m_buffer.startsWith('\n'))
            m_buffer.remove(0, 1);
        m_skipLineFeed = false;
    }
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer.at(i);
        // Searching bytes is sound for UTF-8, where neither value occurs inside a multi-byte
        // character.
        if (c != '\n' && c != '\r')
            continue;
        QByteArray line = m_buffer.left(i);
        qsizetype consumed = i + 1;
        if (c == '\r') {
            if (i + 1 < m_buffer.size()) {
                if (m_buffer.at(i + 1) == '\n')
                    ++consumed;
            } else {
                m_skipLineFeed = true;
            }
        }
        m_buffer.remove(0, consumed);
        return line;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<AgentJSON::Object>> AgentSSE::next()
{
    try {
        if (!m_opened)
            co_await open();
        for (;;) {
            // Tested before each line, so lines still buffered are not handed over after a cancel.
            // It also ends the loop after the unterminated last line has been used.
            if (isCancelled() || m_ended)
                co_return std::nullopt;
            std::optional<QByteArray> line = takeLine();
            if (!line) {
                const auto chunk = co_await m_stream->readSome();
                if (chunk) {
                    m_buffer += *chunk;
                    continue;
                }
                // The body ended: a last line without a line break still counts.
                m_ended = true;
                if (m_buffer.isEmpty())
                    co_return std::nullopt;
                // takeLine() found no line break, so all that is left is a single line.
                line = std::exchange(m_buffer, {});
            }
            // Blank lines, comments and other fields are dropped. Each data line is parsed by
            // itself and not joined to the one after it.
            if (!line->startsWith("data:"))
                continue;
            const QByteArray payload = trimSpacesAndTabs(line->mid(5));
            // The [DONE] marker is only skipped; the sequence ends when the body does.
            if (payload.isEmpty() || payload == "[DONE]")
                continue;
            const auto object = AgentJSON::parse(payload);
            if (object && object->isObject())
                co_return object->toObject();
        }
    } catch (const Support::HttpError &error) {
        // The token is asked as well, because a cancelled request may surface as some other kind
        // of error.
        if (isCancellation(error) || isCancelled())
            co_return std::nullopt;
        // A reply that had begun and then lost its connection reads like one cut short.
        if (error.kind == Support::HttpError::Kind::transport && m_stream && isSuccess(m_stream->status()))
            throw AgentTransportError(closedEarlyMessage(m_provider));
        // The kind is kept so that the caller can still choose its wording by it.
        throw Support::HttpError(error.kind, withoutSecret(error.detail, m_secret));
    } catch (const Support::CancelledError &) {
        co_return std::nullopt;
    }
}

} // namespace Velmora::Assistant
