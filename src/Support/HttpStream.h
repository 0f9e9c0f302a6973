#pragma once

#include "Support/CancelToken.h"
#include "Support/DeleteLater.h"
#include "Support/HttpTypes.h"
#include "Support/Wakeup.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkReply;
class QObject;
class QTimer;

namespace Velmora::Support {

// An open streamed reply read line by line (server-sent events). Destroying it aborts the reply.
class HttpStream final
{
public:
    ~HttpStream();
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    int status() const { return m_status; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    QByteArray header(const QByteArray &name) const;

    // The next line without its "\n" / "\r\n"; a last line without a newline is returned too;
    // none at the end of the stream. Throws HttpError on time-out, cancellation, transport
    // failure, or when the stream passes its size cap.
    QCoro::Task<std::optional<QByteArray>> readLine();
    // The bytes that have arrived and were not read yet, waiting for some when there are none;
    // none at the end of the stream. Fails like readLine(). Do not mix with readLine().
    QCoro::Task<std::optional<QByteArray>> readSome();

private:
    friend class HttpClient;
    HttpStream(QNetworkReply *reply, const HttpRequest &request, CancelToken cancel);

    // Waits for the status line and headers (or the end of the reply).
    QCoro::Task<> waitForHeaders();
    // Waits for more data or the end, within the time-out.
    QCoro::Task<> waitForMore();
    void readHeaders();
    void pull();
    void abortWith(bool &flag);
    void abortSoon(bool &flag);
    // Throws for cancellation, time-out, over-size and a closed client at once, and for a transport
    // failure once the reply has ended.
    void failIfBroken() const;

    // Receiver of every connection the stream makes; deleting it drops them all and leaves Qt's own.
    std::unique_ptr<QObject> m_context;
    QPointer<QNetworkReply> m_reply;
    HttpRequest m_request;
    CancelToken m_cancel;
    CancelRegistration m_cancelRegistration;
    LaterPtr<QTimer> m_idleTimer;
    Wakeup m_wakeup;
    QByteArray m_buffer;
    qint64 m_received = 0;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    bool m_cancelled = false;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    bool m_finished = false;
    bool m_headersIn = false;
    bool m_redirectRefused = false;
    QString m_refusal;
};

} // namespace Velmora::Support
