#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace Velmora::Support {

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{20000};
    // When above zero, the exchange also fails with a time-out once this long passes without any
    // data arriving (headers or body); `timeout` still bounds the whole exchange.
    std::chrono::milliseconds idleTimeout{0};
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // A secret travels in the body (a token exchange). Requests with a secret header (Authorization,
    // x-api-key, a device signature, cookies) are recognised without it. Either way a redirect
    // away from the request's scheme, host and port fails the request instead of being followed.
    bool carriesSecret = false;

    // True when the request carries credentials (see carriesSecret).
    bool hasCredentials() const;

    bool operator==(const HttpRequest &) const = default;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;

    bool operator==(const HttpResponse &) const = default;
};

struct HttpError : std::exception
{
    enum class Kind { transport, timeout, tooLarge, cancelled, badUrl };

    HttpError() = default;
    HttpError(Kind kind, QString detail) : kind(kind), detail(std::move(detail)) {}

    Kind kind = Kind::transport;
    QString detail;

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

} // namespace Velmora::Support
