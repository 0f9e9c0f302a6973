/*
 * Decides whether a request counts as carrying credentials, looks up response headers and builds
 * error text.
 */
#include "Support/HttpTypes.h"

namespace Velmora::Support {

bool HttpRequest::hasCredentials() const
{
    // A secret in another header is noticed only when the request sets `carriesSecret`.
    static const char *const secretHeaders[] = {"authorization", "proxy-authorization", "cookie", "x-api-key",
                                                "x-device-signature"};
    if (carriesSecret)
        return true;
    for (const auto &[name, value] : headers) {
        for (const char *secret : secretHeaders) {
            if (name.compare(secret, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

const char *HttpError::what() const noexcept
{
    // Indexed by Kind, so the order must match the enum.
    static const char *const names[] = {"transport", "timeout", "tooLarge", "cancelled", "badUrl"};
    // Kept in a member so the returned pointer outlives this call; another what() call rebuilds
    // it.
    m_what = std::string("HTTP ") + names[int(kind)] + ": " + detail.toStdString();
    return m_what.c_str();
}

} // namespace Velmora::Support
