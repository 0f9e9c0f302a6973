/*
 * Turns an agent conversation into a streamed POST to Claude's Messages API and rebuilds the reply
 * from its server-sent events. Each content block is opened by a start event, grown by deltas and,
 * for tool calls, completed by a stop event; text pieces and tool-call starts are delivered on the
 * way. The stream keeps its blocks by the index the API gives them, so that finished can return
 * them in order, both as content to replay and as tool calls to run. On the next round messageJSON
 * sends that content back unchanged, followed by the tool results, matched by call id.
 */
#include "Assistant/AnthropicAgentTransport.h"

#include "Services/LLMService.h"

#include <QHash>

namespace Velmora::Assistant {

using detail::integerMember;
using detail::stringMember;

namespace {

const QString typeKey = QStringLiteral("type");

// Appends to a text member of a block; a block that is not an object becomes one first.
AgentJSON appendText(const AgentJSON &block, const QString &text, const QString &key)
{
    // Values are copied, not edited in place: with returns a new block, so the caller has to store
    // the result. A missing or non-string member counts as empty, so "Hel" followed by "lo" gives
    // "Hello".
    const AgentJSON base = block.isObject() ? block : AgentJSON(AgentJSON::Object());
    const QString current = base[key].stringValue().value_or(QString());
    return base.with(key, current + text);
}

// The API refuses a replayed text block without visible text.
bool isBlankTextBlock(const AgentJSON &block)
{
    // A text block whose text member is missing or not a string does not count as blank.
    // Whitespace alone does, so a block holding just line breaks is dropped from the replay
    // although its pieces were already delivered.
    return block[typeKey].stringValue() == QLatin1String("text") && block[QStringLiteral("text")].isString()
           && block[QStringLiteral("text")].toString().trimmed().isEmpty();
}

class AnthropicEventStream final : public detail::SSEEventStream
{
public:
    using SSEEventStream::SSEEventStream;

private:
    // Event types not listed here, such as ping and message_delta, fall through without effect.
    // The stream ends normally through message_stop, while an error event ends it with the
    // provider's own message if there is one.
    void handle(const QString &type, const AgentJSON &event) override
    {
        if (type == QLatin1String("content_block_start"))
            blockStarted(event);
        else if (type == QLatin1String("content_block_delta"))
            blockDelta(event);
        else if (type == QLatin1String("content_block_stop"))
            blockStopped(event);
        else if (type == QLatin1String("message_stop"))
            close();
        else if (type == QLatin1String("error"))
            fail(stringMember(event[QStringLiteral("error")], QStringLiteral("message"))
                     .value_or(QStringLiteral("Claude reported an error mid-response.")));
    }

    // Registers the block under its index, which later deltas and the stop event use to find it. A
    // tool call is announced here, before its arguments arrive, and needs both id and name, the
    // same condition toolCall applies at the end.
    void blockStarted(const AgentJSON &event)
    {
        const auto index = integerMember(event, QStringLiteral("index"));
        const AgentJSON block = event[QStringLiteral("content_block")];
        if (!index || !block.isObject())
            return;
        m_blocks.insert(*index, block);
        // The hash has no order of its own; this list records the order in which the blocks
        // arrived.
        m_order.append(*index);
        const auto id = stringMember(block, QStringLiteral("id"));
        const auto name = stringMember(block, QStringLiteral("name"));
        if (stringMember(block, typeKey) == QLatin1String("tool_use") && id && name) {
            // The empty entry marks the block as one that collects arguments, so that blockStopped
            // sets its input even when no argument text follows.
            m_partials.insert(*index, QString());
            deliver(AgentStreamEvent::toolCallStarted(*id, *name));
        }
    }

    void blockDelta(const AgentJSON &event)
    {
        const auto index = integerMember(event, QStringLiteral("index"));
        const AgentJSON delta = event[QStringLiteral("delta")];
        const auto deltaType = stringMember(delta, typeKey);
        if (!index || !delta.isObject() || !deltaType)
            return;
        // Looks the block up with find rather than operator[], so a delta for an index that was
        // not started creates no block.
        auto grow = [&](const QString &member, const QString &key) {
            const auto it = m_blocks.find(*index);
            if (it != m_blocks.end())
                *it = appendText(*it, stringMember(delta, member).value_or(QString()), key);
        };
        if (*deltaType == QLatin1String("text_delta")) {
            const QString text = stringMember(delta, QStringLiteral("text")).value_or(QString());
            grow(QStringLiteral("text"), QStringLiteral("text"));
            if (!text.isEmpty())
                deliver(AgentStreamEvent::textPiece(text));
        } else if (*deltaType == QLatin1String("thinking_delta")) {
            // Thinking is stored for replay but not delivered as an event. Its signature arrives
            // in deltas of its own and has to be kept with it, since the API checks the two
            // together when the block is sent back.
            grow(QStringLiteral("thinking"), QStringLiteral("thinking"));
        } else if (*deltaType == QLatin1String("signature_delta")) {
            grow(QStringLiteral("signature"), QStringLiteral("signature"));
        } else if (*deltaType == QLatin1String("input_json_delta")) {
            // Argument pieces are fragments, not JSON in themselves: {"limit" and :50} mean
            // something only when joined. They are therefore gathered as text and parsed once, in
            // blockStopped.
            m_partials[*index] += stringMember(delta, QStringLiteral("partial_json")).value_or(QString());
        }
    }

    void blockStopped(const AgentJSON &event)
    {
        const auto index = integerMember(event, QStringLiteral("index"));
        // Text and thinking blocks leave here, as they have no collected arguments.
        if (!index || !m_partials.contains(*index) || !m_blocks.contains(*index))
            return;
        // Argument text that does not parse becomes an empty object, so the call still goes
        // through with an input that can be replayed.
        const AgentJSON input = AgentJSON::parse(m_partials.value(*index)).value_or(AgentJSON(AgentJSON::Object()));
        const AgentJSON block = m_blocks.value(*index);
        m_blocks.insert(*index, (block.isObject() ? block : AgentJSON(AgentJSON::Object()))
                                    .with(QStringLiteral("input"), input));
    }

    // Builds the closing event from the gathered blocks. Content and calls come from the same
    // blocks, so each call handed out also stands in the replayed content, where its result can
    // refer to it.
    AgentStreamEvent finished() const override
    {
        AgentJSON::Array content;
        QList<AgentToolCall> calls;
        for (const qint64 index : m_order) {
            const auto it = m_blocks.constFind(index);
            // Blankness is tested here and not at the start event, because a text block usually
            // opens empty and is filled by its deltas.
            if (it == m_blocks.cend() || isBlankTextBlock(*it))
                continue;
            content.append(*it);
            if (auto call = AnthropicAgentTransport::toolCall(*it))
                calls.append(std::move(*call));
        }
        return AgentStreamEvent::finished(AgentJSON(std::move(content)), std::move(calls));
    }

    QHash<qint64, AgentJSON> m_blocks;
    QList<qint64> m_order;
    QHash<qint64, QString> m_partials;
};

} // namespace

Support::HttpRequest AnthropicAgentTransport::makeRequest(const QString &systemPrompt, const QList<AgentTool> &tools,
                                                          const QList<AgentWireMessage> &messages,
                                                          const QString &apiKey, const QString &model) const
{
    const QUrl url = detail::endpointUrl(Services::LLMService::anthropicBaseUrl(), QStringLiteral("/v1/messages"));
    // Checked before the body is built, so a bad base URL costs no encoding work.
    if (!url.isValid())
        throw AgentTransportError(QStringLiteral("Could not build the Claude request URL."));
    return detail::streamedPost(url, {{"x-api-key", apiKey.toUtf8()}, {"anthropic-version", "2023-06-01"}},
                                requestBody(systemPrompt, tools, messages, model), m_options);
}

AgentJSON AnthropicAgentTransport::requestBody(const QString &systemPrompt, const QList<AgentTool> &tools,
                                               const QList<AgentWireMessage> &messages, const QString &model)
{
    const AgentJSON ephemeral = AgentJSON::object({{QStringLiteral("type"), "ephemeral"}});
    AgentJSON::Array toolList;
    for (const AgentTool &tool : tools)
        toolList.append(AgentJSON::object({{QStringLiteral("name"), tool.name},
                                           {QStringLiteral("description"), tool.description},
                                           {QStringLiteral("input_schema"), tool.schema}}));
    // A cache mark covers the whole prefix up to its block, so one on the last tool covers the
    // full list. The guard is needed because last() must not be called on an empty list.
    if (!toolList.isEmpty())
        toolList.last() = toolList.last().with(QStringLiteral("cache_control"), ephemeral);
    AgentJSON::Array messageList;
    for (const AgentWireMessage &message : messages)
        messageList.append(messageJSON(message));
    // The API places tools before the system prompt in the cached prefix, so the mark on the
    // system block covers both. A change in any tool's text or position therefore loses the cache
    // for the prompt as well.
    return AgentJSON::object({
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 8000},
        {QStringLiteral("stream"), true},
        {QStringLiteral("system"), AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"},
                                                                        {QStringLiteral("text"), systemPrompt},
                                                                        {QStringLiteral("cache_control"), ephemeral}})})},
        {QStringLiteral("tools"), AgentJSON(std::move(toolList))},
        {QStringLiteral("messages"), AgentJSON(std::move(messageList))},
    });
}

AgentJSON AnthropicAgentTransport::messageJSON(const AgentWireMessage &message)
{
    switch (message.kind) {
    case AgentWireMessage::Kind::user:
        return AgentJSON::object(
            {{QStringLiteral("role"), "user"},
             {QStringLiteral("content"),
              AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), message.text}})})}});
    case AgentWireMessage::Kind::assistant:
        // The content goes back as finished assembled it; altering a signed thinking block would
        // make the API reject the request.
        return AgentJSON::object({{QStringLiteral("role"), "assistant"}, {QStringLiteral("content"), message.content}});
    // The API has no role for tools, so results travel as a user message. All results of a round
    // share one message, as the API expects them together right after the calls.
    case AgentWireMessage::Kind::toolResults: {
        AgentJSON::Array blocks;
        for (const AgentToolResult &result : message.results)
            blocks.append(toolResultBlock(result));
        return AgentJSON::object({{QStringLiteral("role"), "user"}, {QStringLiteral("content"), AgentJSON(std::move(blocks))}});
    }
    }
    return {};
}

AgentJSON AnthropicAgentTransport::toolResultBlock(const AgentToolResult &result)
{
    AgentJSON block = AgentJSON::object(
        {{QStringLiteral("type"), "tool_result"},
         {QStringLiteral("tool_use_id"), result.callId},
         {QStringLiteral("content"),
          AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), result.content}})})}});
    // The flag is present just for failures; a successful result omits it.
    if (result.isError)
        block = block.with(QStringLiteral("is_error"), true);
    return block;
}

// Reads a completed tool_use block. A block of another type, or one without a string id or name,
// gives no call, since its result could not be matched; a missing input becomes an empty object.
std::optional<AgentToolCall> AnthropicAgentTransport::toolCall(const AgentJSON &block)
{
    if (!block.isObject() || block[typeKey].stringValue() != QLatin1String("tool_use"))
        return std::nullopt;
    const auto id = block[QStringLiteral("id")].stringValue();
    const auto name = block[QStringLiteral("name")].stringValue();
    if (!id || !name)
        return std::nullopt;
    const AgentJSON input =
        block.contains(QStringLiteral("input")) ? block[QStringLiteral("input")] : AgentJSON(AgentJSON::Object());
    return AgentToolCall{*id, *name, input};
}

std::unique_ptr<AgentEventStream> AnthropicAgentTransport::stream(QString systemPrompt, QList<AgentTool> tools,
                                                                  QList<AgentWireMessage> messages, QString apiKey,
                                                                  QString model, Support::CancelToken cancel) const
{
    // The lambda refers to this function's parameters, so it may run just until stream returns and
    // must not be kept by the event stream.
    return detail::makeEventStream<AnthropicEventStream>(
        [&] { return makeRequest(systemPrompt, tools, messages, apiKey, model); }, Services::LLMProvider::anthropic,
        apiKey, std::move(cancel), m_options);
}

} // namespace Velmora::Assistant
