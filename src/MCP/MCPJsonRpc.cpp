/*
 * Sorts one received line into a `Message` and builds the answer texts. `read` lets Qt parse the
 * line to check the types of the fields, but takes the id and params texts from
 * `MCPJsonRaw::members`, because a parsed number loses its spelling. The id text then travels in
 * the message until `result` or `error` places it in an answer unchanged. It must therefore be
 * JSON already, with a string id still in its quotes.
 */
#include "MCP/MCPJsonRpc.h"

#include "MCP/MCPJsonRaw.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Velmora::MCP::MCPJsonRpc {

namespace {

// The default id is the JSON word null, for failures found before an id is known.
Message invalid(int code, const QString &text, QByteArray id = "null")
{
    Message message;
    message.kind = Message::Kind::invalid;
    message.errorCode = code;
    message.errorMessage = text;
    message.idText = std::move(id);
    return message;
}

} // namespace

Message read(const QByteArray &line)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError)
        return invalid(parseError, QStringLiteral("Parse error"));
    if (document.isArray())
        return invalid(invalidRequest, QStringLiteral("Invalid Request: batches are not supported"));
    if (!document.isObject())
        return invalid(invalidRequest, QStringLiteral("Invalid Request"));
    const QJsonObject object = document.object();
    const QHash<QString, QByteArray> texts = MCPJsonRaw::members(line);

    // The id is settled before the other fields are checked, so that later errors can echo it. An
    // id that is present but null is refused, and that error answers with a null id.
    std::optional<QByteArray> id;
    const bool hasId = object.contains(QStringLiteral("id"));
    if (hasId) {
        const QJsonValue value = object.value(QStringLiteral("id"));
        if (value.isString() || value.isDouble())
            id = texts.value(QStringLiteral("id"));
        else
            return invalid(invalidRequest, QStringLiteral("Invalid Request: id must be a string or a number"));
    }
    // A missing member reads as undefined, which differs from the string, so it is refused as
    // well.
    if (object.value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return invalid(invalidRequest, QStringLiteral("Invalid Request: jsonrpc must be \"2.0\""), id.value_or("null"));

    const QJsonValue method = object.value(QStringLiteral("method"));
    // A result or error without an id does not count as a response; it falls through to the method
    // check and becomes invalid.
    if (method.isUndefined() && hasId
        && (object.contains(QStringLiteral("result")) || object.contains(QStringLiteral("error")))) {
        Message message;
        message.kind = Message::Kind::response;
        message.idText = *id;
        return message;
    }
    if (!method.isString())
        return invalid(invalidRequest, QStringLiteral("Invalid Request: method must be a string"), id.value_or("null"));

    const QJsonValue params = object.value(QStringLiteral("params"));
    // Leaving params out is accepted, but an explicit null is refused.
    if (!params.isUndefined() && !params.isObject() && !params.isArray())
        return invalid(invalidRequest, QStringLiteral("Invalid Request: params must be an object"), id.value_or("null"));

    Message message;
    message.kind = hasId ? Message::Kind::request : Message::Kind::notification;
    message.method = method.toString();
    message.params = params;
    // Empty when params is absent, since the hash returns a default value for an unknown key.
    message.paramsText = texts.value(QStringLiteral("params"));
    if (id)
        message.idText = *id;
    return message;
}

QByteArray result(const QByteArray &idText, const QJsonObject &result)
{
    // Joined by hand because a `QJsonObject` would rewrite the id's number text. The keys stand in
    // alphabetical order, the order Qt gives the objects it writes.
    return "{\"id\":" + idText + ",\"jsonrpc\":\"2.0\",\"result\":" + QJsonDocument(result).toJson(QJsonDocument::Compact)
         + "}";
}

QByteArray error(const QByteArray &idText, int code, const QString &message)
{
    const QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    return "{\"error\":" + QJsonDocument(body).toJson(QJsonDocument::Compact) + ",\"id\":" + idText
         + ",\"jsonrpc\":\"2.0\"}";
}

} // namespace Velmora::MCP::MCPJsonRpc
