// The providers' streamed replies (server-sent events) as the assistant reads them: the fuzzed body
// is served in chunks cut anywhere (inside lines and characters), to the Anthropic or the OpenAI
// transport, and every event is read to the end.
#include "Assistant/AgentProviderTransport.h"
#include "Assistant/AnthropicAgentTransport.h"
#include "Assistant/OpenAIAgentTransport.h"
#include "Support/HttpClient.h"
#include "FuzzSupport.h"

using namespace Velmora;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> readAll(const Assistant::AgentProviderTransport &transport)
{
    std::unique_ptr<Assistant::AgentEventStream> stream =
        transport.stream(QStringLiteral("system"), {}, {}, QStringLiteral("sk-fuzz"), QStringLiteral("model-x"), {});
    for (int events = 0; events < 100000; ++events) {
        auto next = stream->next();
        std::optional<Assistant::AgentStreamEvent> event = co_await next;
        if (!event)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    static const Assistant::AnthropicAgentTransport anthropic({&Support::HttpClient::shared(), 5s});
    static const Assistant::OpenAIAgentTransport openAI({&Support::HttpClient::shared(), 5s});
    const bool toAnthropic = data[0] % 2 == 0;
    const quint32 seed = quint32(data[1]) | quint32(data[2]) << 8 | quint32(data[3]) << 16 | quint32(data[4]) << 24;
    Support::FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    reply.parts = Fuzz::cutAnywhere(QByteArray(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5)), seed);
    Fuzz::server().route("POST", toAnthropic ? QStringLiteral("/v1/messages") : QStringLiteral("/v1/responses"), reply);
    if (toAnthropic)
        Fuzz::runToEnd(readAll(anthropic));
    else
        Fuzz::runToEnd(readAll(openAI));
    Fuzz::server().clearRequests();
    return 0;
}
