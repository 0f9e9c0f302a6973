/*
 * Turns failures into one exception type and into text for the user. The factories share a private
 * constructor, and the message or body lands in the same text field, which the kind gives its
 * meaning. The description is composed on request rather than stored.
 */
#include "SearchAds/ASAError.h"

#include "Support/HttpTypes.h"

namespace Velmora::SearchAds {

ASAError::ASAError(Kind kind, int status, QString text) : m_kind(kind), m_status(status), m_text(std::move(text)) {}

ASAError ASAError::auth(QString message)
{
    return ASAError(Kind::auth, 0, std::move(message));
}

ASAError ASAError::http(int status, QString body)
{
    return ASAError(Kind::http, status, std::move(body));
}

ASAError ASAError::invalidKey()
{
    return ASAError(Kind::invalidKey, 0, {});
}

ASAError ASAError::decoding()
{
    return ASAError(Kind::decoding, 0, {});
}

ASAError ASAError::notConfigured()
{
    return ASAError(Kind::notConfigured, 0, {});
}

QString ASAError::errorDescription() const
{
    switch (m_kind) {
    case Kind::auth:
        return QStringLiteral("Authorization failed: ") + m_text;
    case Kind::http:
        return QStringLiteral("Apple Ads API error %1: ").arg(m_status) + m_text;
    case Kind::invalidKey:
        return QStringLiteral("The private key could not be read. Paste the full PEM contents.");
    case Kind::decoding:
        return QStringLiteral("Could not read the Apple Ads response.");
    case Kind::notConfigured:
        return QStringLiteral("Apple Search Ads is not configured.");
    }
    return {};
}

const char *ASAError::what() const noexcept
{
    // The text is kept in a member because the returned pointer must outlive this call. It holds
    // until the next what() on this object or the object's end.
    m_what = errorDescription().toStdString();
    return m_what.c_str();
}

QString describeFailure(const std::exception &error)
{
    // Casting a pointer gives null on a mismatch instead of throwing, so an unmatched type falls
    // through to the next test.
    if (const auto *asa = dynamic_cast<const ASAError *>(&error))
        return asa->errorDescription();
    if (const auto *http = dynamic_cast<const Support::HttpError *>(&error))
        return http->detail;
    return QString::fromUtf8(error.what());
}

} // namespace Velmora::SearchAds
