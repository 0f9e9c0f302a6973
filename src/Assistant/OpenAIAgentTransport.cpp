/*
 * Talks to OpenAI's Responses API: it builds the streamed POST and turns the server-sent events
 * into agent events. Text deltas and tool-call starts are delivered as they come, but the final
 * content is not pieced together from them; it is taken whole from the response.completed event.
 * finished then reads the tool calls out of that output. On the next round inputItems spreads the
 * same items into the request's input, and the tool results follow as items that carry the
 * matching call_id.
 */
#include "Assistant/OpenAIAgentTransport.h"

#include "Services/LLMService.h"

#include <QSet>

namespace Velmora::Assistant {

using detail::stringMember;

namespace {

const QString typeKey = QStringLiteral("type");

class OpenAIEventStream final : public detail::SSEEventStream
{
public:
    using SSEEventStream::SSEEventStream;

private:
    // Argument deltas and other event types not named here are ignored, because the completed
    // response repeats the full output.
    void handle(const QString &type, const AgentJSON &event) override
    {
        if (type == QLatin1String("response.output_item.added")) {
            itemAdded(event[QStringLiteral("item")]);
        } else if (type == QLatin1String("response.output_text.delta")) {
            const QString text = stringMember(event, QStringLiteral("delta")).value_or(QString());
            // An empty or missing delta is dropped, so listeners do not get empty pieces.
            if (!text.isEmpty())
                deliver(AgentStreamEvent::textPiece(text));
        } else if (type == QLatin1String("response.completed")) {
            completed(event[QStringLiteral("response")]);
        } else if (type == QLatin1String("response.incomplete")) {
            // A reply cut short by the provider still ends properly; its partial output is not replayed.
            close();
        } else if (type == QLatin1String("response.failed") || type == QLatin1String("error")) {
            // A failed response carries its message under response.error, while a plain error
            // event has it at the top level. The nested place is tried first, then the event
            // itself, then a fixed text.
            auto message = stringMember(event[QStringLiteral("response")][QStringLiteral("error")],
                                        QStringLiteral("message"));
            if (!message)
                message = stringMember(event, QStringLiteral("message"));
            fail(message.value_or(QStringLiteral("OpenAI reported an error mid-response.")));
        }
    }

    // Announces a function call as soon as its item appears, before the arguments are known. The
    // item needs its id, name and call_id; other items, such as messages and reasoning, pass
    // without notice.
    void itemAdded(const AgentJSON &item)
    {
        const auto itemId = stringMember(item, QStringLiteral("id"));
        const auto name = stringMember(item, QStringLiteral("name"));
        const auto callId = stringMember(item, QStringLiteral("call_id"));
        if (!item.isObject() || stringMember(item, typeKey) != QLatin1String("function_call") || !itemId || !name
            || !callId)
            return;
        // Items are told apart by their own id, so a repeated event for one item announces it
        // once. The event delivered carries call_id instead, because that is the id a tool result
        // has to answer.
        if (m_announced.contains(*itemId))
            return;
        m_announced.insert(*itemId);
        deliver(AgentStreamEvent::toolCallStarted(*callId, *name));
    }

    void completed(const AgentJSON &response)
    {
        const AgentJSON output = response[QStringLiteral("output")];
        if (!response.isObject() || !output.isArray())
            return;
        // All items are checked before anything is stored: one that is not an object leaves
        // m_output empty and the stream unclosed by this event.
        for (const AgentJSON &item : output.toArray()) {
            if (!item.isObject())
                return;
        }
        // Stored before close, since finished builds the closing event from m_output.
        m_output = output.toArray();
        close();
    }

    // The whole output is passed on, reasoning and messages included, while the calls are picked
    // out of it. After response.incomplete the list is still empty, so both come back empty, even
    // if a call was already announced.
    AgentStreamEvent finished() const override
    {
        QList<AgentToolCall> calls;
        for (const AgentJSON &item : m_output) {
            if (auto call = OpenAIAgentTransport::toolCall(item))
                calls.append(std::move(*call));
        }
        return AgentStreamEvent::finished(AgentJSON(m_output), std::move(calls));
    }

    QSet<QString> m_announced;
    AgentJSON::Array m_output;
};

} // namespace

Support::HttpRequest OpenAIAgentTransport::makeRequest(const QString &systemPrompt, const QList<AgentTool> &tools,
                                                       const QList<AgentWireMessage> &messages, const QString &apiKey,
                                                       const QString &model) const
{
    const QUrl url = detail::endpointUrl(Services::LLMService::openAIBaseUrl(), QStringLiteral("/v1/responses"));
    if (!url.isValid())
        throw AgentTransportError(QStringLiteral("Could not build the OpenAI request URL."));
    return detail::streamedPost(url, {{"Authorization", "Bearer " + apiKey.toUtf8()}},
                                requestBody(systemPrompt, tools, messages, model), m_options);
}

AgentJSON OpenAIAgentTransport::requestBody(const QString &systemPrompt, const QList<AgentTool> &tools,
                                            const QList<AgentWireMessage> &messages, const QString &model)
{
    AgentJSON::Array toolList;
    for (const AgentTool &tool : tools)
        toolList.append(AgentJSON::object({{QStringLiteral("type"), "function"},
                                           {QStringLiteral("name"), tool.name},
                                           {QStringLiteral("description"), tool.description},
                                           {QStringLiteral("parameters"), tool.schema}}));
    // One message can yield several items, so their lists are joined into one flat input. A user
    // message, a reply of one reasoning item and two calls, and two results make 1 + 3 + 2 = 6
    // items.
    AgentJSON::Array input;
    for (const AgentWireMessage &message : messages)
        input.append(inputItems(message));
    // With store set to false the provider keeps no earlier turn, so the input has to hold the
    // whole conversation. The encrypted reasoning must be asked for explicitly; without it the
    // replayed reasoning items would have nothing the API could continue from.
    return AgentJSON::object({
        {QStringLiteral("model"), model},
        {QStringLiteral("stream"), true},
        {QStringLiteral("store"), false},
        {QStringLiteral("include"), AgentJSON::array({"reasoning.encrypted_content"})},
        {QStringLiteral("instructions"), systemPrompt},
        {QStringLiteral("tools"), AgentJSON(std::move(toolList))},
        {QStringLiteral("input"), AgentJSON(std::move(input))},
    });
}

AgentJSON::Array OpenAIAgentTransport::inputItems(const AgentWireMessage &message)
{
    switch (message.kind) {
    case AgentWireMessage::Kind::user:
        return {AgentJSON::object({{QStringLiteral("role"), "user"}, {QStringLiteral("content"), message.text}})};
    // An array is the output list of an earlier reply and is spread into separate items; any other
    // content is sent as a single item.
    case AgentWireMessage::Kind::assistant:
        if (message.content.isArray())
            return message.content.toArray();
        return {message.content};
    // Each result is an item of its own, tied to its call by call_id. The isError flag is not
    // sent, so the model learns of a failure just from the text of the result.
    case AgentWireMessage::Kind::toolResults: {
        AgentJSON::Array items;
        for (const AgentToolResult &result : message.results)
            items.append(AgentJSON::object({{QStringLiteral("type"), "function_call_output"},
                                            {QStringLiteral("call_id"), result.callId},
                                            {QStringLiteral("output"), result.content}}));
        return items;
    }
    }
    return {};
}

// Accepts function_call items that have a string call_id and name, and gives nothing for the rest,
// which lets finished run it over the whole output.
std::optional<AgentToolCall> OpenAIAgentTransport::toolCall(const AgentJSON &item)
{
    if (!item.isObject() || item[typeKey].stringValue() != QLatin1String("function_call"))
        return std::nullopt;
    const auto callId = item[QStringLiteral("call_id")].stringValue();
    const auto name = item[QStringLiteral("name")].stringValue();
    if (!callId || !name)
        return std::nullopt;
    // The API sends arguments as a string that itself contains JSON, hence the second parse. A
    // missing string is read as {}, and text that does not parse also ends as an empty object.
    const QString arguments = item[QStringLiteral("arguments")].stringValue().value_or(QStringLiteral("{}"));
    return AgentToolCall{*callId, *name, AgentJSON::parse(arguments).value_or(AgentJSON(AgentJSON::Object()))};
}

std::unique_ptr<AgentEventStream> OpenAIAgentTransport::stream(QString systemPrompt, QList<AgentTool> tools,
                                                               QList<AgentWireMessage> messages, QString apiKey,
                                                               QString model, Support::CancelToken cancel) const
{
    // The request is built inside the callback, so an AgentTransportError from makeRequest is
    // raised there. The callback borrows this function's parameters by reference and must not
    // outlive the call.
    return detail::makeEventStream<OpenAIEventStream>(
        [&] { return makeRequest(systemPrompt, tools, messages, apiKey, model); }, Services::LLMProvider::openai,
        apiKey, std::move(cancel), m_options);
}

} // namespace Velmora::Assistant
