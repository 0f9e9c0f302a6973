/*
 * Turns each line from a bridge client into at most one JSON-RPC reply. start() hooks up the
 * transport, after which each received line goes through answer() and a non-empty result returns
 * over the same transport. answer() handles the protocol methods itself and hands tool calls to
 * the catalog, turning the exceptions it catches there into error replies. stop() sets m_stopped,
 * which is never cleared again, so a server object is good for one connection.
 */
#include "MCP/MCPServer.h"

#include "MCP/MCPJsonRaw.h"
#include "MCP/MCPJsonRpc.h"
#include "MCP/MCPToolCatalog.h"

#include <QJsonArray>

namespace Velmora::MCP {

MCPServer::MCPServer(std::shared_ptr<MCPSocketConnection> connection, MCPToolCatalog &tools, QString version,
                     QObject *parent)
    : QObject(parent), m_transport(std::move(connection)), m_tools(tools), m_version(std::move(version))
{
}

MCPServer::~MCPServer() = default;

void MCPServer::start()
{
    MCPConnectionTransport::Handlers handlers;
    handlers.received = [this](const QByteArray &line) {
        // An empty reply stands for "nothing to say", the result for notifications and responses,
        // so it must not be passed on to send().
        const QByteArray reply = answer(line);
        if (!reply.isEmpty())
            m_transport.send(reply);
    };
    // The end of input calls finish(), not the disconnect() that stop() uses, so requests already
    // received still get their answers.
    handlers.inputEnded = [this] { m_transport.finish(); };
    handlers.finished = [this] { emit finished(); };
    m_transport.connect(this, std::move(handlers));
}

void MCPServer::stop()
{
    // Set before the disconnect, so that a tool call still on its way to answer() finds the flag
    // and is refused.
    m_stopped = true;
    m_transport.disconnect();
}

QString MCPServer::instructions()
{
    return QStringLiteral(
        "Velmora tracks App Store keyword performance for the user's own apps. The app window is the source of "
        "truth and the user is looking at it, so anything you change here appears in front of them immediately.\n\n"
        "Scores are 0-100 relative indexes, not percentages and not search counts. Demand is the only direct volume "
        "signal. Difficulty is inverted: higher is worse. A null metric means not yet measured.\n\n"
        "Download and revenue figures are inferred from public review velocity, business model and price. Apple "
        "publishes none of them. Present them as estimates every time you use one.\n\n"
        "Results come from the app's caches. An empty list means a background pass has not run yet, not that the "
        "market is empty. Say which one it is.");
}

QJsonObject MCPServer::initializeResult(const QJsonValue &params) const
{
    // Params that are absent or not an object give an empty string here, not a failure, and the
    // empty string falls through to the latest version below.
    const QString asked = params.toObject().value(QStringLiteral("protocolVersion")).toString();
    // The two comparisons together form the condition: "2025-06-18" is echoed back, while
    // "2024-11-05" or no version at all yields "2025-11-25".
    const QString version =
        asked == QStringLiteral("2025-11-25") || asked == QStringLiteral("2025-06-18") ? asked : latestProtocolVersion;
    return QJsonObject{
        {QStringLiteral("protocolVersion"), version},
        {QStringLiteral("capabilities"),
         QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
        {QStringLiteral("serverInfo"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Velmora")}, {QStringLiteral("version"), m_version}}},
        {QStringLiteral("instructions"), instructions()},
    };
}

QByteArray MCPServer::answer(const QByteArray &line)
{
    using MCPJsonRpc::Message;
    const Message message = MCPJsonRpc::read(line);
    switch (message.kind) {
    case Message::Kind::notification:
    case Message::Kind::response:
        return {};
    case Message::Kind::invalid:
        return MCPJsonRpc::error(message.idText, message.errorCode, message.errorMessage);
    // Only requests get past this switch; the replies below all carry the request's idText so that
    // the client can match them.
    case Message::Kind::request:
        break;
    }

    if (message.method == QStringLiteral("initialize"))
        return MCPJsonRpc::result(message.idText, initializeResult(message.params));
    if (message.method == QStringLiteral("ping"))
        return MCPJsonRpc::result(message.idText, QJsonObject());
    if (message.method == QStringLiteral("tools/list"))
        return MCPJsonRpc::result(message.idText, QJsonObject{{QStringLiteral("tools"), m_tools.tools()}});
    if (message.method != QStringLiteral("tools/call"))
        return MCPJsonRpc::error(message.idText, MCPJsonRpc::methodNotFound,
                                 QStringLiteral("Method not found: ") + message.method);

    // Params of another type become an empty object, so they end in the error about the missing
    // name.
    const QJsonObject params = message.params.toObject();
    const QJsonValue name = params.value(QStringLiteral("name"));
    if (!name.isString())
        return MCPJsonRpc::error(message.idText, MCPJsonRpc::invalidParams,
                                 QStringLiteral("tools/call needs the tool's \"name\" as a string."));
    // Absent and null arguments both count as none given and leave `given` unset; an empty object
    // {} does set it.
    const QJsonValue arguments = params.value(QStringLiteral("arguments"));
    if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject())
        return MCPJsonRpc::error(message.idText, MCPJsonRpc::invalidParams,
                                 QStringLiteral("Tool \"arguments\" must be an object."));
    if (m_stopped)
        return MCPJsonRpc::error(message.idText, MCPJsonRpc::internalError, QStringLiteral("Velmora is shutting down."));
    // Emitted after the checks and before the call, so refused requests are not announced but
    // calls that go on to fail are.
    emit toolCalled();
    try {
        std::optional<MCPArguments> given;
        if (arguments.isObject()) {
            // The catalog gets the arguments in two forms: the parsed object, and the raw text of
            // each member, cut from the request's own params text in two steps, first "arguments"
            // and then its members.
            const QByteArray argumentsText = MCPJsonRaw::members(message.paramsText).value(QStringLiteral("arguments"));
            given = MCPArguments{arguments.toObject(), MCPJsonRaw::members(argumentsText)};
        }
        return MCPJsonRpc::result(message.idText, m_tools.call(name.toString(), given));
    } catch (const MCPToolError &error) {
        // A tool error keeps its own code and message; another std::exception is reported as
        // internalError with its what() text.
        return MCPJsonRpc::error(message.idText, error.code, error.message);
    } catch (const std::exception &error) {
        return MCPJsonRpc::error(message.idText, MCPJsonRpc::internalError, QString::fromUtf8(error.what()));
    }
}

} // namespace Velmora::MCP
