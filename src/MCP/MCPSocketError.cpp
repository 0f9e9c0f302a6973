/*
 * Builds the bridge socket errors. Each factory pairs a kind with the one value it needs, a code
 * for io or a detail text for the others, and description() turns that into a sentence.
 */
#include "MCP/MCPSocketError.h"

#include <cstring>

namespace Velmora::MCP {

MCPSocketError::MCPSocketError(Kind kind, int code, QString detail)
    : m_kind(kind), m_code(code), m_detail(std::move(detail))
{
    // Stored now because what() is noexcept and hands out a pointer that must stay valid as long
    // as the error; description() needs the three fields set first.
    m_what = description().toStdString();
}

MCPSocketError MCPSocketError::io(int code)
{
    return MCPSocketError(Kind::io, code, {});
}

MCPSocketError MCPSocketError::pathTooLong(const QString &path)
{
    return MCPSocketError(Kind::pathTooLong, 0, path);
}

MCPSocketError MCPSocketError::closed()
{
    return MCPSocketError(Kind::closed, 0, {});
}

MCPSocketError MCPSocketError::inUse(const QString &path)
{
    return MCPSocketError(Kind::inUse, 0, path);
}

MCPSocketError MCPSocketError::folder(const QString &reason)
{
    return MCPSocketError(Kind::folder, 0, reason);
}

QString MCPSocketError::description() const
{
    switch (m_kind) {
    case Kind::io:
        // Code 13 on Linux gives "socket error 13: Permission denied" in an English locale.
        return QStringLiteral("socket error %1: %2").arg(m_code).arg(QString::fromLocal8Bit(std::strerror(m_code)));
    case Kind::pathTooLong:
        return QStringLiteral("socket path is too long for sun_path: ") + m_detail;
    case Kind::closed:
        return QStringLiteral("socket is closed");
    case Kind::inUse:
        return QStringLiteral("socket is already in use: ") + m_detail;
    case Kind::folder:
        return m_detail;
    }
    return {};
}

} // namespace Velmora::MCP
