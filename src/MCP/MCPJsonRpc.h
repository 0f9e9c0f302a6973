#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace Velmora::MCP {

// The JSON-RPC 2.0 envelope of the bridge's messages: reading one line, writing answers. An id is
// echoed exactly as it was sent (10 stays 10, 10.0 stays 10.0, "10" stays a string).
namespace MCPJsonRpc {

constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int internalError = -32603;

struct Message
{
    enum class Kind {
        request,      // method and id: answered
        notification, // method, no id: never answered
        response,     // an answer to a request of ours (we send none): ignored
        invalid       // answered with `errorCode` and the id when it could be read, else null
    };
    Kind kind = Kind::invalid;
    QString method;
    QJsonValue params; // undefined when absent
    QByteArray paramsText; // as sent
    QByteArray idText = "null";
    int errorCode = 0;
    QString errorMessage;
};

Message read(const QByteArray &line);

QByteArray result(const QByteArray &idText, const QJsonObject &result);
QByteArray error(const QByteArray &idText, int code, const QString &message);

} // namespace MCPJsonRpc

} // namespace Velmora::MCP
