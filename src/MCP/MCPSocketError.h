#pragma once

#include <QString>

#include <exception>
#include <string>

namespace Velmora::MCP {

// What went wrong in the bridge socket layer, with the text shown in the settings and the log.
class MCPSocketError final : public std::exception
{
public:
    enum class Kind {
        io,          // a system call failed with `code`
        pathTooLong, // the socket path does not fit an address
        closed,      // the connection was closed before the write
        inUse,       // another program answers on the socket path
        folder       // the socket folder is missing, shared or not ours; `detail` says why
    };

    static MCPSocketError io(int code);
    static MCPSocketError pathTooLong(const QString &path);
    static MCPSocketError closed();
    static MCPSocketError inUse(const QString &path);
    static MCPSocketError folder(const QString &reason);

    Kind kind() const { return m_kind; }
    int code() const { return m_code; }
    QString detail() const { return m_detail; }
    QString description() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    MCPSocketError(Kind kind, int code, QString detail);

    Kind m_kind;
    int m_code = 0;
    QString m_detail;
    std::string m_what;
};

} // namespace Velmora::MCP
