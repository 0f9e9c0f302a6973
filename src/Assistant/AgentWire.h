#pragma once

#include "Assistant/AgentJSON.h"

#include <QList>
#include <QString>

#include <exception>
#include <variant>

namespace Velmora::Assistant {

// One tool call the model made: the provider's call id, the tool's name as written, and the
// parsed input (an empty object when the provider's text did not parse).
struct AgentToolCall
{
    QString id;
    QString name;
    AgentJSON arguments = AgentJSON(AgentJSON::Object());

    bool operator==(const AgentToolCall &) const = default;
};

// The answer to one tool call. `name` stays on the value; neither provider's request carries it.
struct AgentToolResult
{
    QString callId;
    QString name;
    QString content;
    bool isError = false;

    bool operator==(const AgentToolResult &) const = default;
};

// One message of the conversation as the provider sees it.
struct AgentWireMessage
{
    enum class Kind { user, assistant, toolResults };

    Kind kind = Kind::user;
    // `user`: what the user typed.
    QString text;
    // `assistant`: the provider's own content of one reply, replayed unchanged on every later request.
    AgentJSON content;
    // `toolResults`: the answers to the preceding reply's calls, in call order.
    QList<AgentToolResult> results;

    static AgentWireMessage user(QString text) { return {Kind::user, std::move(text), {}, {}}; }
    static AgentWireMessage assistant(AgentJSON content) { return {Kind::assistant, {}, std::move(content), {}}; }
    static AgentWireMessage toolResults(QList<AgentToolResult> results)
    {
        return {Kind::toolResults, {}, {}, std::move(results)};
    }

    bool operator==(const AgentWireMessage &) const = default;
};

// One event of a streamed reply.
struct AgentStreamEvent
{
    enum class Kind { text, toolCallStarted, finished };

    Kind kind = Kind::text;
    // `text`: a piece of visible reply text, never empty.
    QString text;
    // `toolCallStarted`: the call's id and tool name (its arguments are not known yet).
    QString callId;
    QString name;
    // `finished`: the whole content to replay and the calls found in it, in content order.
    AgentJSON assistant;
    QList<AgentToolCall> calls;

    static AgentStreamEvent textPiece(QString piece) { return {Kind::text, std::move(piece), {}, {}, {}, {}}; }
    static AgentStreamEvent toolCallStarted(QString id, QString name)
    {
        return {Kind::toolCallStarted, {}, std::move(id), std::move(name), {}, {}};
    }
    static AgentStreamEvent finished(AgentJSON assistant, QList<AgentToolCall> calls)
    {
        return {Kind::finished, {}, {}, {}, std::move(assistant), std::move(calls)};
    }

    bool operator==(const AgentStreamEvent &) const = default;
};

// A provider failure, as the finished sentence shown to the user. It never holds the API key.
struct AgentTransportError : std::exception
{
    explicit AgentTransportError(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}
    const char *what() const noexcept override { return m_what.constData(); }

    QString message;

private:
    QByteArray m_what;
};

} // namespace Velmora::Assistant
