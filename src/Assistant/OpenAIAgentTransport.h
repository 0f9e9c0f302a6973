#pragma once

#include "Assistant/AgentProviderTransport.h"

#include "Support/HttpTypes.h"

namespace Velmora::Assistant {

// The OpenAI Responses API, streamed and not stored: the output items of each reply (encrypted
// reasoning included) are sent back as input items on the next request.
class OpenAIAgentTransport final : public AgentProviderTransport
{
public:
    explicit OpenAIAgentTransport(Options options = {}) : m_options(options) {}

    std::unique_ptr<AgentEventStream> stream(QString systemPrompt, QList<AgentTool> tools,
                                             QList<AgentWireMessage> messages, QString apiKey, QString model,
                                             Support::CancelToken cancel) const override;

    // The request of one round; throws AgentTransportError when the endpoint cannot be formed.
    Support::HttpRequest makeRequest(const QString &systemPrompt, const QList<AgentTool> &tools,
                                     const QList<AgentWireMessage> &messages, const QString &apiKey,
                                     const QString &model) const;
    static AgentJSON requestBody(const QString &systemPrompt, const QList<AgentTool> &tools,
                                 const QList<AgentWireMessage> &messages, const QString &model);
    static AgentJSON::Array inputItems(const AgentWireMessage &message);
    static std::optional<AgentToolCall> toolCall(const AgentJSON &item);

private:
    Options m_options;
};

} // namespace Velmora::Assistant
