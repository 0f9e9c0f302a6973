#pragma once

#include "Assistant/AgentProviderTransport.h"

#include "Support/HttpTypes.h"

namespace Velmora::Assistant {

// The Anthropic Messages API, streamed. Thinking blocks and their signatures are kept in the
// replayed content but never shown.
class AnthropicAgentTransport final : public AgentProviderTransport
{
public:
    explicit AnthropicAgentTransport(Options options = {}) : m_options(options) {}

    std::unique_ptr<AgentEventStream> stream(QString systemPrompt, QList<AgentTool> tools,
                                             QList<AgentWireMessage> messages, QString apiKey, QString model,
                                             Support::CancelToken cancel) const override;

    // The request of one round; throws AgentTransportError when the endpoint cannot be formed.
    Support::HttpRequest makeRequest(const QString &systemPrompt, const QList<AgentTool> &tools,
                                     const QList<AgentWireMessage> &messages, const QString &apiKey,
                                     const QString &model) const;
    static AgentJSON requestBody(const QString &systemPrompt, const QList<AgentTool> &tools,
                                 const QList<AgentWireMessage> &messages, const QString &model);
    static AgentJSON messageJSON(const AgentWireMessage &message);
    static AgentJSON toolResultBlock(const AgentToolResult &result);
    static std::optional<AgentToolCall> toolCall(const AgentJSON &block);

private:
    Options m_options;
};

} // namespace Velmora::Assistant
