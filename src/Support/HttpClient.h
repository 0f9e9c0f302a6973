#pragma once

#include "Support/BaseUrl.h"
#include "Support/CancelToken.h"
#include "Support/HttpStream.h"
#include "Support/HttpTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace Velmora::Support {

// Sends HTTP(S) requests from the thread that owns it (the main thread for shared()).
// Any status is a response; transport failure, time-out, an over-size body, cancellation and an
// unusable URL throw HttpError. TLS peers are always verified; certificate errors are never ignored.
class HttpClient final : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Time-out covers the whole exchange (and idleTimeout each wait for data); a body over maxBodyBytes is refused (a Content-Length
    // over the cap before any of it is read, otherwise as soon as the count passes the cap).
    // An idempotent request whose connection closes before any answer is sent once more on a
    // new connection, within the same time-out.
    QCoro::Task<HttpResponse> send(HttpRequest request, CancelToken cancel = {});

    // Opens a streamed reply (server-sent events): returns once the status and headers are in.
    // The time-out then applies to each wait for more data; maxBodyBytes caps the whole stream.
    // The token also cancels later reads.
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request, CancelToken cancel = {});

    // The process-wide client of the main thread.
    static HttpClient &shared();

private:
    // One exchange within `timeout`; sets `staleConnection` when the connection closed before
    // any answer arrived (a kept-alive connection the server had already given up).
    QCoro::Task<HttpResponse> sendOnce(const HttpRequest &request, std::chrono::milliseconds timeout,
                                       const CancelToken &cancel, bool *staleConnection);

    QNetworkAccessManager *m_manager;
    // Set while the client goes away: what its failed requests lead to is refused at once.
    bool m_closing = false;
};

} // namespace Velmora::Support
