#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace Velmora::MCP {

// A failed tool call as the client receives it: a JSON-RPC error code and its message.
struct MCPToolError : std::exception
{
    static constexpr int invalidParams = -32602;
    static constexpr int internalError = -32603;

    MCPToolError(int code, QString message) : code(code), message(std::move(message)), m_what(this->message.toStdString()) {}
    const char *what() const noexcept override { return m_what.c_str(); }

    int code;
    QString message;

private:
    std::string m_what;
};

// A tool call's arguments: the values, and the text each member was sent in, which tells 10 from
// 10.0 where Qt's values cannot.
struct MCPArguments
{
    QJsonObject values;
    QHash<QString, QByteArray> texts;

    // The value when it is a JSON string; anything else counts as absent.
    std::optional<QString> string(const QString &key) const;
    // The value when it is a JSON integer (no fraction, no exponent); anything else counts as absent.
    std::optional<qint64> integer(const QString &key) const;
};

// What the bridge's server offers: the tool definitions and the calls. Main thread only.
class MCPToolCatalog
{
public:
    virtual ~MCPToolCatalog() = default;
    // The definitions, in their fixed order, as the "tools" of a tools/list answer.
    virtual QJsonArray tools() const = 0;
    // One call's result object (content, structuredContent); throws MCPToolError.
    virtual QJsonObject call(const QString &name, const std::optional<MCPArguments> &arguments) = 0;
};

} // namespace Velmora::MCP
