/*
 * Feeds a network reply to a coroutine that reads it by line or by chunk. Reply signals fill the
 * buffer, record the status or set a failure flag, then wake the reader, which loops: check for
 * failure, take from the buffer, otherwise wait again. Aborts record their reason in a flag first,
 * so failIfBroken() can name the real cause. The signal handlers and the reader share all this
 * state without locks, so they must run on one thread.
 */
#include "Support/HttpStream.h"

#include "Support/HttpInternals.h"

#include <QNetworkReply>
#include <QTimer>

namespace Velmora::Support {

HttpStream::HttpStream(QNetworkReply *reply, const HttpRequest &request, CancelToken cancel)
    : m_context(std::make_unique<QObject>()),
      m_reply(reply),
      m_request(request),
      m_cancel(std::move(cancel)),
      m_idleTimer(new QTimer)
{
    QObject *context = m_context.get();
    // Started only in waitForMore(), so time the caller spends between reads does not count
    // against the time-out.
    m_idleTimer->setSingleShot(true);
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, context, [this] { abortWith(m_timedOut); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this] {
        readHeaders();
        m_wakeup.fire();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [this] {
        pull();
        m_wakeup.fire();
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [this] {
        m_finished = true;
        m_idleTimer->stop();
        m_wakeup.fire();
    });
    // A reply deleted with its client never finishes; wake the reader rather than leave it waiting.
    QObject::connect(reply, &QObject::destroyed, context, [this] { m_wakeup.fire(); });
    m_cancelRegistration = m_cancel.onCancel([this] { abortWith(m_cancelled); });
    detail::watchRedirects(reply, m_request, context, [this](const QString &message) {
        m_refusal = message;
        abortSoon(m_redirectRefused);
    });
}

HttpStream::~HttpStream()
{
    // The cancel callback and the signal handlers capture `this`, so both are dropped before the
    // reply is aborted; the queued abort then finds no handler of this stream.
    m_cancelRegistration.reset();
    m_idleTimer->stop();
    m_context.reset();
    if (m_reply) {
        // The stream may be dropped from inside one of the reply's signals: abort through the
        // event loop, ahead of the deletion.
        if (!m_reply->isFinished())
            QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        m_reply->deleteLater();
    }
}

QByteArray HttpStream::header(const QByteArray &name) const
{
    // The first match wins. A missing header and an empty one look the same to the caller.
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpStream::abortWith(bool &flag)
{
    flag = true;
    // Aborting makes the reply emit finished(), whose handler wakes the reader. A reply that is
    // gone or already finished sends no such signal, so the reader is woken directly.
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
    else
        m_wakeup.fire();
}

void HttpStream::abortSoon(bool &flag)
{
    // Called from the reply's own signals: Qt does not expect an abort while it is emitting.
    flag = true;
    if (m_reply)
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

void HttpStream::readHeaders()
{
    if (!m_reply || m_headersIn)
        return;
    const int status = detail::responseStatus(*m_reply);
    // A redirect still in progress is skipped so that its status is not kept as the answer. Once
    // the reply has finished on it, it is the answer.
    if (status == 0 || (!m_reply->isFinished() && detail::isRedirect(*m_reply)))
        return;
    m_status = status;
    m_headers = detail::responseHeaders(*m_reply);
    m_headersIn = true;
    if (detail::declaresMoreThan(*m_reply, m_request.maxBodyBytes))
        abortSoon(m_tooLarge);
}

void HttpStream::pull()
{
    if (!m_reply || m_tooLarge)
        return;
    readHeaders();
    const QByteArray chunk = m_reply->readAll();
    // Counts everything received, not what is still buffered. With a cap of 100 and 90 received, a
    // chunk of 10 is kept, while one of 20 makes 110 and is dropped whole.
    m_received += chunk.size();
    if (m_received > m_request.maxBodyBytes) {
        abortSoon(m_tooLarge);
        return;
    }
    m_buffer.append(chunk);
}

void HttpStream::failIfBroken() const
{
    // The flags come before the reply's own error: an aborted reply ends with a cancellation error
    // that would otherwise be reported as a transport failure.
    if (m_cancelled)
        throw HttpError(HttpError::Kind::cancelled, QStringLiteral("The request was cancelled."));
    if (m_redirectRefused)
        throw HttpError(HttpError::Kind::transport, m_refusal);
    if (m_timedOut)
        throw HttpError(HttpError::Kind::timeout,
                        QStringLiteral("No data within %1 ms.").arg(m_request.timeout.count()));
    if (m_tooLarge)
        throw HttpError(HttpError::Kind::tooLarge,
                        QStringLiteral("The answer is larger than %1 bytes.").arg(m_request.maxBodyBytes));
    if (!m_reply && !m_finished)
        throw HttpError(HttpError::Kind::transport, QStringLiteral("The HTTP client was closed."));
    if (m_finished && m_reply && (m_status == 0 || detail::isTransportFailure(m_reply->error())))
        throw HttpError(HttpError::Kind::transport, detail::describe(*m_reply));
}

QCoro::Task<> HttpStream::waitForMore()
{
    m_idleTimer->start(m_request.timeout);
    co_await m_wakeup.wait();
    m_idleTimer->stop();
}

QCoro::Task<> HttpStream::waitForHeaders()
{
    for (;;) {
        // The headers may be in already, so look before waiting.
        if (m_reply && !m_headersIn)
            readHeaders();
        failIfBroken();
        if (m_headersIn || m_finished)
            co_return;
        co_await waitForMore();
    }
}

QCoro::Task<std::optional<QByteArray>> HttpStream::readLine()
{
    for (;;) {
        // These failures win over buffered lines. A transport failure is left for later, so
        // complete lines that arrived before it are still handed out.
        if (m_cancelled || m_redirectRefused || m_timedOut || m_tooLarge || (!m_reply && !m_finished))
            failIfBroken();
        const qsizetype newline = m_buffer.indexOf('\n');
        // For "a\r\nb" the newline is at 2: "a" is returned and "b" stays until a newline or the
        // end arrives.
        if (newline >= 0) {
            QByteArray line = m_buffer.left(newline);
            m_buffer.remove(0, newline + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            co_return line;
        }
        if (m_finished) {
            // Collects what the reply still holds at its end; new complete lines go round the loop
            // again.
            pull();
            if (m_buffer.contains('\n'))
                continue;
            // Must precede the return of an unterminated rest, or a line cut off by a broken
            // connection would pass for a whole one.
            failIfBroken();
            if (m_buffer.isEmpty())
                co_return std::nullopt;
            co_return std::exchange(m_buffer, {});
        }
        co_await waitForMore();
    }
}

QCoro::Task<std::optional<QByteArray>> HttpStream::readSome()
{
    for (;;) {
        if (m_cancelled || m_redirectRefused || m_timedOut || m_tooLarge || (!m_reply && !m_finished))
            failIfBroken();
        if (!m_buffer.isEmpty())
            co_return std::exchange(m_buffer, {});
        if (m_finished) {
            pull();
            if (!m_buffer.isEmpty())
                continue;
            // Tells a broken reply from a normal end before reporting the end of the stream.
            failIfBroken();
            co_return std::nullopt;
        }
        co_await waitForMore();
    }
}

} // namespace Velmora::Support
