#include "Support/HttpClient.h"

#include "Support/DeleteLater.h"
#include "Support/HttpInternals.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Velmora::Support {

namespace {

// Owns a reply for the length of one exchange: drops this exchange's connections (all made with
// `context` as receiver, which goes first) and aborts the reply when left early. Qt's own
// connections to the reply stay: they free what the network layer holds for it once it is
// aborted and deleted. A receiver may go while its slot runs; a sender may not, hence deleteLater.
struct ReplyOwner
{
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    ~ReplyOwner()
    {
        context.reset();
        if (!reply)
            return;
        if (!reply->isFinished())
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        reply->deleteLater();
    }
};

HttpError cancelledError()
{
    return HttpError(HttpError::Kind::cancelled, QStringLiteral("The request was cancelled."));
}

HttpError closedError()
{
    return HttpError(HttpError::Kind::transport, QStringLiteral("The HTTP client was closed."));
}

} // namespace

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient()
{
    // The network layer goes first, while the client is still whole: its replies end now and their
    // requests fail, and whatever those failures lead to is refused instead of started on it.
    m_closing = true;
    delete m_manager;
    m_manager = nullptr;
}

HttpClient &HttpClient::shared()
{
    // Parented to the application so it goes away with it, on the main thread.
    static QPointer<HttpClient> client;
    if (!client) {
        Q_ASSERT(QCoreApplication::instance());
        client = new HttpClient(QCoreApplication::instance());
    }
    return *client;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, CancelToken cancel)
{
    if (auto error = detail::checkUrl(request.url))
        throw *error;
    const QByteArray method = request.method.toUpper();
    const bool idempotent = method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE"
                            || method == "OPTIONS";
    const QDeadlineTimer deadline(request.timeout);
    for (int attempt = 1;; ++attempt) {
        bool staleConnection = false;
        try {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline.remainingTimeAsDuration());
            HttpResponse response = co_await sendOnce(request, remaining, cancel, &staleConnection);
            co_return response;
        } catch (const HttpError &) {
            if (!(staleConnection && idempotent && attempt == 1 && !deadline.hasExpired()))
                throw;
        }
    }
}

QCoro::Task<HttpResponse> HttpClient::sendOnce(const HttpRequest &request, std::chrono::milliseconds timeout,
                                               const CancelToken &cancel, bool *staleConnection)
{
    if (cancel.isCancelled())
        throw cancelledError();
    if (m_closing)
        throw closedError();

    ReplyOwner owner{detail::startRequest(*m_manager, request)};
    QNetworkReply *reply = owner.reply;
    QObject *context = owner.context.get();

    Wakeup done;
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    bool cancelled = false;
    auto abortWith = [guard = owner.reply](bool &flag) {
        flag = true;
        if (guard)
            guard->abort();
    };
    // From inside the reply's own signals the abort waits for the event loop: Qt does not expect
    // a reply to be aborted while it is still emitting.
    auto abortSoon = [reply](bool &flag) {
        flag = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // Refuse before reading when the declared size is already over the cap; otherwise count.
    auto pull = [&] {
        if (tooLarge)
            return;
        if (detail::declaresMoreThan(*reply, request.maxBodyBytes)) {
            abortSoon(tooLarge);
            return;
        }
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (body.size() + available > request.maxBodyBytes) {
            abortSoon(tooLarge);
            return;
        }
        // Read straight into the body, sized once from the declared length where there is one: large
        // replies are otherwise copied chunk by chunk and regrown.
        if (body.isEmpty()) {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid())
                body.reserve(qsizetype(std::clamp<qint64>(declared.toLongLong(), 0, request.maxBodyBytes)));
        }
        const qsizetype before = body.size();
        body.resize(before + qsizetype(available));
        const qint64 read = reply->read(body.data() + before, available);
        body.resize(before + qsizetype(std::max<qint64>(read, 0)));
    };
    // Any sign of data from the peer restarts the idle wait.
    LaterPtr<QTimer> idle(new QTimer);
    idle->setSingleShot(true);
    bool idledOut = false;
    connect(idle.get(), &QTimer::timeout, context, [&] { abortWith(idledOut); });
    const auto dataArrived = [&] {
        if (request.idleTimeout.count() > 0)
            idle->start(request.idleTimeout);
    };
    dataArrived();
    connect(reply, &QNetworkReply::metaDataChanged, context, [&] {
        dataArrived();
        if (detail::declaresMoreThan(*reply, request.maxBodyBytes))
            abortSoon(tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, context, [&] {
        dataArrived();
        pull();
    });
    connect(reply, &QNetworkReply::uploadProgress, context, [&](qint64, qint64) { dataArrived(); });
    connect(reply, &QNetworkReply::finished, context, [&done] { done.fire(); });
    // A reply deleted with its client never finishes; wake up rather than wait forever.
    connect(reply, &QObject::destroyed, context, [&done] { done.fire(); });

    LaterPtr<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, context, [&] { abortWith(timedOut); });
    timer->start(timeout);
    auto registration = cancel.onCancel([&] { abortWith(cancelled); });
    bool redirectRefused = false;
    QString refusal;
    detail::watchRedirects(reply, request, context, [&](const QString &message) {
        refusal = message;
        abortSoon(redirectRefused);
    });

    if (!reply->isFinished())
        co_await done.wait();
    timer->stop();
    timer->disconnect();
    idle->stop();
    idle->disconnect();
    registration.reset();
    if (!owner.reply)
        throw closedError();

    if (cancelled)
        throw cancelledError();
    if (redirectRefused)
        throw HttpError(HttpError::Kind::transport, refusal);
    if (timedOut)
        throw HttpError(HttpError::Kind::timeout,
                        QStringLiteral("No complete answer within %1 ms.").arg(request.timeout.count()));
    if (idledOut)
        throw HttpError(HttpError::Kind::timeout,
                        QStringLiteral("No data within %1 ms.").arg(request.idleTimeout.count()));
    if (!tooLarge)
        pull();
    if (tooLarge)
        throw HttpError(HttpError::Kind::tooLarge,
                        QStringLiteral("The answer is larger than %1 bytes.").arg(request.maxBodyBytes));
    const int status = detail::responseStatus(*reply);
    if (status == 0 || detail::isTransportFailure(reply->error())) {
        *staleConnection = status == 0 && body.isEmpty() && reply->error() == QNetworkReply::RemoteHostClosedError;
        throw HttpError(HttpError::Kind::transport, detail::describe(*reply));
    }

    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = detail::responseHeaders(*reply);
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::openStream(HttpRequest request, CancelToken cancel)
{
    if (auto error = detail::checkUrl(request.url))
        throw *error;
    if (cancel.isCancelled())
        throw cancelledError();
    if (m_closing)
        throw closedError();
    std::unique_ptr<HttpStream> stream(new HttpStream(detail::startRequest(*m_manager, request), request, cancel));
    co_await stream->waitForHeaders();
    co_return stream;
}

} // namespace Velmora::Support
