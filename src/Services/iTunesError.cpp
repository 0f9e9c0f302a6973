/*
 * Builds request errors and their texts. The factories go through make(), which renders the
 * description once into a UTF-8 buffer, so what() can hand out a pointer without allocating.
 */
#include "Services/iTunesError.h"

namespace Velmora::Services {

iTunesError iTunesError::make(Kind kind, const QString &detail, int status)
{
    iTunesError error;
    error.kind = kind;
    error.detail = detail;
    error.status = status;
    // Has to follow the three assignments, since description() reads them.
    error.m_what = error.description().toUtf8();
    return error;
}

iTunesError iTunesError::badURL() { return make(Kind::badURL, {}, 0); }
iTunesError iTunesError::transport(const QString &detail) { return make(Kind::transport, detail, 0); }
iTunesError iTunesError::http(int status) { return make(Kind::http, {}, status); }
iTunesError iTunesError::decoding() { return make(Kind::decoding, {}, 0); }

QString iTunesError::description() const
{
    switch (kind) {
    case Kind::badURL:
        return QStringLiteral("The App Store address could not be built.");
    case Kind::transport:
        return QStringLiteral("Could not reach the App Store: %1.").arg(detail);
    case Kind::http:
        return QStringLiteral("The App Store answered with status %1.").arg(status);
    case Kind::decoding:
        return QStringLiteral("The App Store reply could not be read.");
    }
    return {};
}

const char *iTunesError::what() const noexcept
{
    // An error built without make() has no stored text and gets the fixed one; otherwise the
    // pointer lasts only as long as this error's buffer.
    return m_what.isEmpty() ? "App Store error" : m_what.constData();
}

} // namespace Velmora::Services
