/*
 * Checks how the Anthropic and OpenAI transports turn a streamed HTTP reply into events, and a
 * conversation into a request body. A recorded or hand-written event stream is put on a fake
 * server, the transport reads it, and everything it yields is gathered in one value together with
 * the error that ended it, if one did. The replay tests go a step further: they feed the assistant
 * content of one reply into a second request and compare what the server received. For both
 * providers a reply counts as finished only when its closing event has arrived.
 */
#include "Assistant/AnthropicAgentTransport.h"
#include "Assistant/OpenAIAgentTransport.h"

#include "AgentTestSupport.h"

#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

namespace Velmora::Assistant::Testing {
namespace {

using Kind = AgentStreamEvent::Kind;

// Both the routes set on the server and the lookups of recorded bodies use these paths.
const QString anthropicPath = QStringLiteral("/v1/messages");
const QString openAIPath = QStringLiteral("/v1/responses");

// The description is derived from the name ("Does list_apps."), and the request tests spell it
// out. The schema is the same for any name, so tool("x").schema serves as the expected one.
AgentTool tool(const QString &name)
{
    return AgentTool{name, QStringLiteral("Working on ") + name, QStringLiteral("Does ") + name + u'.',
                     AgentJSON::object({{QStringLiteral("type"), "object"},
                                        {QStringLiteral("properties"), AgentJSON(AgentJSON::Object())}}),
                     AgentTool::Kind::read};
}

// What one stream gave. Events that came before a failure are kept next to the error, so a test
// can check both the partial text and the reason it stopped.
struct Collected
{
    QList<AgentStreamEvent> events;
    // Empty when the stream ran to its end without throwing.
    std::optional<QString> error;

    // The pieces are not joined, so a test sees how the text was split as well as what it says.
    QStringList texts() const
    {
        QStringList texts;
        for (const AgentStreamEvent &event : events)
            if (event.kind == Kind::text)
                texts.append(event.text);
        return texts;
    }
    // Pairs of call id and tool name in the order they were announced; a call announced twice
    // would appear twice.
    QList<std::pair<QString, QString>> started() const
    {
        QList<std::pair<QString, QString>> calls;
        for (const AgentStreamEvent &event : events)
            if (event.kind == Kind::toolCallStarted)
                calls.append({event.callId, event.name});
        return calls;
    }
    // Empty when the stream broke off before its closing event, which is how the failure tests
    // tell a partial reply from a whole one.
    std::optional<AgentStreamEvent> finished() const
    {
        for (const AgentStreamEvent &event : events)
            if (event.kind == Kind::finished)
                return event;
        return std::nullopt;
    }
};

// Runs both transports against the same fake server. A replay method sets the route and then
// collects, so each replay reads the reply it was given.
class TransportTest : public ProviderEnvironment
{
protected:
    Collected collect(const AgentProviderTransport &transport, const QList<AgentWireMessage> &messages = {},
                      const QList<AgentTool> &tools = {})
    {
        Collected collected;
        auto stream = transport.stream(QStringLiteral("System text"), tools, messages, testKey,
                                       QStringLiteral("model-x"), {});
        try {
            // An empty optional from next() ends the stream. The loop stands inside the try as a
            // whole, so an error stops the reading but leaves the events gathered so far.
            while (auto event = Support::syncWait(stream->next()))
                collected.events.append(std::move(*event));
        } catch (const AgentTransportError &error) {
            collected.error = error.message;
        }
        return collected;
    }

    // `cut` decides how the body is split on its way: between events, or in the middle of lines
    // and characters.
    Collected replayAnthropic(const QByteArray &sse, Cut cut = Cut::wholeEvents)
    {
        server.route("POST", anthropicPath, sseReply(sseEvents(sse), cut));
        return collect(anthropic);
    }

    Collected replayOpenAI(const QByteArray &sse, Cut cut = Cut::wholeEvents)
    {
        server.route("POST", openAIPath, sseReply(sseEvents(sse), cut));
        return collect(openAI);
    }

    // Declared before the transports, which are given its address and must not outlive it.
    Support::HttpClient http;
    AnthropicAgentTransport anthropic{{&http, 20s}};
    OpenAIAgentTransport openAI{{&http, 20s}};
};

// --- Anthropic ------------------------------------------------------------------------------------

TEST_F(TransportTest, AnthropicTextArrivesPieceByPieceWhateverTheChunking)
{
    // The second cut falls inside UTF-8 characters too. The dash takes three bytes and "é" two, so
    // decoding each chunk by itself would damage them.
    for (const Cut cut : {Cut::wholeEvents, Cut::midLineAndCharacter}) {
        const Collected collected = replayAnthropic(fixture(QStringLiteral("anthropic-text.sse")), cut);
        EXPECT_FALSE(collected.error);
        // Two pieces under either cut: they follow the provider's events and not the chunks of the
        // network.
        EXPECT_EQ(collected.texts(), (QStringList{QStringLiteral("**Yoga timer** has "),
                                                  QStringLiteral("demand 62 — café-level “busy”.")}));
        const auto finished = collected.finished();
        ASSERT_TRUE(finished);
        // The content kept for the next round is one text block with both pieces joined, unlike
        // the separate text events.
        EXPECT_EQ(finished->assistant,
                  AgentJSON::array({AgentJSON::object(
                      {{QStringLiteral("type"), "text"},
                       {QStringLiteral("text"), QStringLiteral("**Yoga timer** has demand 62 — café-level “busy”.")}})}));
        EXPECT_TRUE(finished->calls.isEmpty());
        // Nothing may follow the closing event, since a reader may stop there.
        EXPECT_EQ(collected.events.last().kind, Kind::finished);
    }
}

TEST_F(TransportTest, AnthropicToolArgumentsAreJoinedFromTheirPieces)
{
    // The cut through lines comes on top of the provider's own splitting of the arguments, so both
    // kinds of joining are tested at once.
    const Collected collected = replayAnthropic(fixture(QStringLiteral("anthropic-tool-pieces.sse")), Cut::midLineAndCharacter);
    EXPECT_FALSE(collected.error);
    EXPECT_EQ(collected.started(), (QList<std::pair<QString, QString>>{{QStringLiteral("toolu_01A"), QStringLiteral("list_keywords")}}));
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    // The limit has to come out as the number 5 and not as text.
    const AgentJSON arguments = AgentJSON::object({{QStringLiteral("app"), "Foo"}, {QStringLiteral("limit"), 5}});
    EXPECT_EQ(finished->calls, (QList<AgentToolCall>{{QStringLiteral("toolu_01A"), QStringLiteral("list_keywords"), arguments}}));
    ASSERT_EQ(finished->assistant.toArray().size(), 2);
    // The arguments appear in two places: in the call that runs the tool and in the content block
    // that is sent back. Both must hold the same value.
    EXPECT_EQ(finished->assistant.toArray().at(1)[QStringLiteral("input")], arguments);
}

TEST_F(TransportTest, AnthropicThinkingAndTwoCallsAreKeptWholeAndReplayedUnchanged)
{
    const Collected collected = replayAnthropic(fixture(QStringLiteral("anthropic-two-calls-thinking.sse")));
    EXPECT_TRUE(collected.texts().isEmpty()); // thinking is never shown
    EXPECT_EQ(collected.started().size(), 2);
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    const AgentJSON::Array content = finished->assistant.toArray();
    // One thinking block and two tool calls, in the order they were streamed.
    ASSERT_EQ(content.size(), 3);
    // The signature must survive unchanged, because the provider checks it when the thinking block
    // is sent back.
    EXPECT_EQ(content.at(0), AgentJSON::object({{QStringLiteral("type"), "thinking"},
                                                {QStringLiteral("thinking"), "Two reads, then answer."},
                                                {QStringLiteral("signature"), "EqQBCgIYAhIM1gbcDa9GJwZA2b3h"}}));
    // A call without arguments has an empty object as its input and not null, both here and in the
    // parsed call below.
    EXPECT_EQ(content.at(1)[QStringLiteral("input")], AgentJSON(AgentJSON::Object()));
    ASSERT_EQ(finished->calls.size(), 2);
    EXPECT_EQ(finished->calls.at(0).arguments, AgentJSON(AgentJSON::Object()));
    EXPECT_EQ(finished->calls.at(1).arguments, AgentJSON::object({{QStringLiteral("term"), "yoga"}}));

    // The next round sends the content back exactly as it came.
    server.clearRequests();
    // One result that worked and one that failed, to see how each is written.
    const QList<AgentWireMessage> wire{AgentWireMessage::user(QStringLiteral("hi")),
                                       AgentWireMessage::assistant(finished->assistant),
                                       AgentWireMessage::toolResults({{QStringLiteral("toolu_01B"), QStringLiteral("list_apps"), QStringLiteral("[]"), false},
                                                                      {QStringLiteral("toolu_01C"), QStringLiteral("get_keyword"), QStringLiteral("gone"), true}})};
    server.route("POST", anthropicPath, sseReply(sseEvents(fixture(QStringLiteral("anthropic-text.sse")))));
    collect(anthropic, wire);
    // The requests were cleared above, so index 0 is the second round. If nothing had been sent,
    // value(0) would give a default value and the checks would fail without reading past the end.
    const AgentJSON messages = bodies(anthropicPath).value(0)[QStringLiteral("messages")];
    // Three messages for three wire entries: the two tool results travel together in the last one.
    ASSERT_EQ(messages.toArray().size(), 3);
    EXPECT_EQ(messages.toArray().at(1), AgentJSON::object({{QStringLiteral("role"), "assistant"},
                                                           {QStringLiteral("content"), finished->assistant}}));
    const AgentJSON::Array results = messages.toArray().at(2)[QStringLiteral("content")].toArray();
    ASSERT_EQ(results.size(), 2);
    // A result that worked leaves the member out instead of sending false.
    EXPECT_FALSE(results.at(0).contains(QStringLiteral("is_error")));
    EXPECT_EQ(results.at(1)[QStringLiteral("is_error")], AgentJSON(true));
    // The id ties the result to its call, so it has to be the one the provider gave.
    EXPECT_EQ(results.at(1)[QStringLiteral("tool_use_id")], AgentJSON(QStringLiteral("toolu_01C")));
}

TEST_F(TransportTest, AnthropicRequestBodyAndHeaders)
{
    server.route("POST", anthropicPath, sseReply(sseEvents(fixture(QStringLiteral("anthropic-text.sse")))));
    // Two tools, because the cache mark belongs on the last one only and a single tool would not
    // show the difference.
    collect(anthropic, {AgentWireMessage::user(QStringLiteral("How is yoga doing?"))},
            {tool(QStringLiteral("list_apps")), tool(QStringLiteral("get_keyword"))});
    ASSERT_EQ(server.requests().size(), 1);
    const Support::RecordedRequest request = server.requests().first();
    // Anthropic takes the key in a header of its own, where OpenAI expects a bearer token.
    EXPECT_EQ(request.header("x-api-key"), testKey.toUtf8());
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // A cache mark covers everything up to where it stands. One on the last tool therefore covers
    // both tools, and the system text carries its own.
    const AgentJSON ephemeral = AgentJSON::object({{QStringLiteral("type"), "ephemeral"}});
    const AgentJSON schema = tool(QStringLiteral("x")).schema;
    const AgentJSON expected = AgentJSON::object({
        {QStringLiteral("model"), "model-x"},
        {QStringLiteral("max_tokens"), 8000},
        {QStringLiteral("stream"), true},
        {QStringLiteral("system"), AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"},
                                                                        {QStringLiteral("text"), "System text"},
                                                                        {QStringLiteral("cache_control"), ephemeral}})})},
        {QStringLiteral("tools"),
         AgentJSON::array({AgentJSON::object({{QStringLiteral("name"), "list_apps"},
                                              {QStringLiteral("description"), "Does list_apps."},
                                              {QStringLiteral("input_schema"), schema}}),
                           AgentJSON::object({{QStringLiteral("name"), "get_keyword"},
                                              {QStringLiteral("description"), "Does get_keyword."},
                                              {QStringLiteral("input_schema"), schema},
                                              {QStringLiteral("cache_control"), ephemeral}})})},
        {QStringLiteral("messages"),
         AgentJSON::array({AgentJSON::object(
             {{QStringLiteral("role"), "user"},
              {QStringLiteral("content"), AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"},
                                                                               {QStringLiteral("text"), "How is yoga doing?"}})})}})})},
    });
    // The whole body is compared, so an extra member fails the test just as a missing one does.
    EXPECT_EQ(bodies(anthropicPath).value(0), expected);

    // No tools: an empty list and no cache mark on any tool.
    server.clearRequests();
    collect(anthropic);
    EXPECT_EQ(bodies(anthropicPath).value(0)[QStringLiteral("tools")], AgentJSON(AgentJSON::Array()));
}

TEST_F(TransportTest, AnthropicErrorEventEndsTheStreamAfterTheTextItShowed)
{
    const Collected collected = replayAnthropic(fixture(QStringLiteral("anthropic-error.sse")));
    // The text shown before the error stays with the reader, but without a closing event there is
    // no content to replay.
    EXPECT_EQ(collected.texts(), QStringList{QStringLiteral("Partial")});
    EXPECT_FALSE(collected.finished());
    EXPECT_EQ(collected.error, QStringLiteral("Overloaded"));

    // The error has a type but no message, so a fixed sentence takes its place; the bare type "x"
    // is not shown.
    const Collected bare = replayAnthropic("event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"x\"}}\n\n");
    EXPECT_EQ(bare.error, QStringLiteral("Claude reported an error mid-response."));
}

TEST_F(TransportTest, AnthropicIgnoresUnknownEventsMembersAndMalformedLines)
{
    const Collected collected = replayAnthropic(fixture(QStringLiteral("anthropic-unknown.sse")), Cut::midLineAndCharacter);
    EXPECT_FALSE(collected.error);
    // The second piece is shown as text but belongs to no kept block: the text block checked below
    // holds only "Still fine."
    EXPECT_EQ(collected.texts(), (QStringList{QStringLiteral("Still fine."), QStringLiteral(" Orphan.")}));
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    const AgentJSON::Array content = finished->assistant.toArray();
    // The unknown block counts as content and keeps its place ahead of the text, so the next round
    // can send it back.
    ASSERT_EQ(content.size(), 2);
    // An unknown block kind is kept as it was started.
    EXPECT_EQ(content.at(0)[QStringLiteral("extra")], AgentJSON(QStringLiteral("kept")));
    EXPECT_EQ(content.at(1)[QStringLiteral("text")], AgentJSON(QStringLiteral("Still fine.")));
    EXPECT_TRUE(finished->calls.isEmpty());
}

TEST_F(TransportTest, ABodyCutBeforeTheClosingEventIsAFailedReply)
{
    QList<QByteArray> events = sseEvents(fixture(QStringLiteral("anthropic-tool-pieces.sse")));
    // Keeps the first seven events and then halves the seventh, so the body ends inside an event
    // and the closing one never comes.
    events = events.mid(0, 7);
    events.last().truncate(events.last().size() / 2); // cut inside an event
    server.route("POST", anthropicPath, sseReply(events));
    const Collected anthropicCut = collect(anthropic);
    EXPECT_EQ(anthropicCut.texts(), QStringList{QStringLiteral("Checking.")});
    EXPECT_FALSE(anthropicCut.finished());
    // The missing closing event has to be reported. Otherwise a tool call with half its arguments
    // could pass for a complete reply.
    EXPECT_EQ(anthropicCut.error, QStringLiteral("The connection to Anthropic closed before the reply was complete."));

    QList<QByteArray> openAIEvents = sseEvents(fixture(QStringLiteral("openai-text.sse")));
    // Only the closing event is dropped here. Both text pieces arrive, yet the reply still counts
    // as failed.
    openAIEvents.removeLast();
    server.route("POST", openAIPath, sseReply(openAIEvents));
    const Collected openAICut = collect(openAI);
    EXPECT_EQ(openAICut.texts().size(), 2);
    EXPECT_FALSE(openAICut.finished());
    EXPECT_EQ(openAICut.error, QStringLiteral("The connection to OpenAI closed before the reply was complete."));
}

TEST_F(TransportTest, HTTPFailuresBecomeSentencesWithTheKeyCutOut)
{
    // An error message that repeats the key, put together around testKey, to show that it does not
    // reach the user.
    const QByteArray echo = R"({"error":{"type":"x","message":"Bad key )" + testKey.toUtf8() + R"("}})";
    // One row for each status: the body the server sends and the sentence expected from each
    // transport. 401 and 429 have fixed sentences and ignore the message in the body. 418 has none
    // of its own, so the provider's message is passed on with the key replaced. 404 and 503 come
    // with an empty body, so their sentences cannot depend on it.
    const struct
    {
        int status;
        QByteArray body;
        const char *anthropic;
        const char *openAI;
    } cases[] = {
        {400, R"({"error":{"message":"Your credit balance is too low"}})",
         "Anthropic reports no billing credit on the key. API usage is billed separately from a subscription.",
         "OpenAI reports no billing credit on the key. API usage is billed separately from a subscription."},
        {401, echo, "Anthropic rejected the key. Check it in Settings under Intelligence.",
         "OpenAI rejected the key. Check it in Settings under Intelligence."},
        {404, "", "Anthropic does not know that model, or the key cannot reach it. Check the model id in Settings.",
         "OpenAI does not know that model, or the key cannot reach it. Check the model id in Settings."},
        {418, echo, "Anthropic returned 418: Bad key [redacted]", "OpenAI returned 418: Bad key [redacted]"},
        {429, echo, "Anthropic is rate limiting the key. Wait a moment and try again.",
         "OpenAI is rate limiting the key. Wait a moment and try again."},
        {503, "", "Anthropic is having trouble. Try again shortly.", "OpenAI is having trouble. Try again shortly."},
    };
    for (const auto &c : cases) {
        // Both routes are set again in each round, so the two transports answer the same status
        // and body.
        server.route("POST", anthropicPath, Support::FakeReply::json(c.body, c.status));
        server.route("POST", openAIPath, Support::FakeReply::json(c.body, c.status));
        // The status is printed on failure, since it is what tells the rows apart.
        EXPECT_EQ(collect(anthropic).error, QString::fromUtf8(c.anthropic)) << c.status;
        EXPECT_EQ(collect(openAI).error, QString::fromUtf8(c.openAI)) << c.status;
    }
}

TEST_F(TransportTest, AnErrorEventEchoingTheKeyHasItCutOut)
{
    // An error inside the stream takes another way than an HTTP failure and needs the same cut.
    // There is no "event:" line here: the type inside the data is enough.
    const QByteArray event = "data: {\"type\":\"error\",\"error\":{\"message\":\"key " + testKey.toUtf8() + " is bad\"}}\n\n";
    EXPECT_EQ(replayAnthropic(event).error, QStringLiteral("key [redacted] is bad"));
    // OpenAI puts the message at the top level of the event, where Anthropic nests it under
    // "error".
    const QByteArray openAIEvent = "data: {\"type\":\"error\",\"message\":\"key " + testKey.toUtf8() + " is bad\"}\n\n";
    EXPECT_EQ(replayOpenAI(openAIEvent).error, QStringLiteral("key [redacted] is bad"));
}

// --- OpenAI ---------------------------------------------------------------------------------------

TEST_F(TransportTest, OpenAITextArrivesPieceByPieceAndTheCompletedOutputIsKept)
{
    for (const Cut cut : {Cut::wholeEvents, Cut::midLineAndCharacter}) {
        const Collected collected = replayOpenAI(fixture(QStringLiteral("openai-text.sse")), cut);
        EXPECT_FALSE(collected.error);
        // The same two pieces as in the Anthropic test, so a reader of the events cannot tell the
        // providers apart by their text.
        EXPECT_EQ(collected.texts(), (QStringList{QStringLiteral("**Yoga timer** has "),
                                                  QStringLiteral("demand 62 — café-level “busy”.")}));
        const auto finished = collected.finished();
        ASSERT_TRUE(finished);
        ASSERT_EQ(finished->assistant.toArray().size(), 1);
        // The id shows that the provider's own output item was kept; the text pieces alone could
        // not supply it.
        EXPECT_EQ(finished->assistant.toArray().at(0)[QStringLiteral("id")], AgentJSON(QStringLiteral("msg_01")));
        EXPECT_TRUE(finished->calls.isEmpty());
    }
}

TEST_F(TransportTest, OpenAICallArgumentsComeFromTheCompletedResponse)
{
    const Collected collected = replayOpenAI(fixture(QStringLiteral("openai-tool-pieces.sse")), Cut::midLineAndCharacter);
    // The id is the one that a function_call_output has to name later, as the replay test below
    // shows.
    EXPECT_EQ(collected.started(), (QList<std::pair<QString, QString>>{{QStringLiteral("call_01"), QStringLiteral("list_keywords")}}));
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    // The arguments are parsed into an object before the call is handed on, with the limit as a
    // number.
    EXPECT_EQ(finished->calls,
              (QList<AgentToolCall>{{QStringLiteral("call_01"), QStringLiteral("list_keywords"),
                                     AgentJSON::object({{QStringLiteral("app"), "Foo"}, {QStringLiteral("limit"), 5}})}}));
}

TEST_F(TransportTest, OpenAIReasoningAndTwoCallsAreReplayedUnchanged)
{
    const Collected collected = replayOpenAI(fixture(QStringLiteral("openai-two-calls-reasoning.sse")));
    // The same item announced twice is announced once.
    EXPECT_EQ(collected.started(), (QList<std::pair<QString, QString>>{{QStringLiteral("call_02"), QStringLiteral("list_apps")},
                                                                       {QStringLiteral("call_03"), QStringLiteral("get_keyword")}}));
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    const AgentJSON::Array output = finished->assistant.toArray();
    ASSERT_EQ(output.size(), 3);
    // The encrypted reasoning cannot be read here; it is only carried along and has to return to
    // the provider unchanged.
    EXPECT_EQ(output.at(0)[QStringLiteral("encrypted_content")], AgentJSON(QStringLiteral("gAAAAABoEncryptedReasoning==")));
    ASSERT_EQ(finished->calls.size(), 2);
    EXPECT_EQ(finished->calls.at(1).arguments, AgentJSON::object({{QStringLiteral("term"), "yoga"}}));

    server.clearRequests();
    server.route("POST", openAIPath, sseReply(sseEvents(fixture(QStringLiteral("openai-text.sse")))));
    // The same shape of conversation as in the Anthropic replay: a question, the kept output, then
    // one good and one failed result.
    collect(openAI,
            {AgentWireMessage::user(QStringLiteral("hi")), AgentWireMessage::assistant(finished->assistant),
             AgentWireMessage::toolResults({{QStringLiteral("call_02"), QStringLiteral("list_apps"), QStringLiteral("[]"), false},
                                            {QStringLiteral("call_03"), QStringLiteral("get_keyword"), QStringLiteral("gone"), true}})},
            {tool(QStringLiteral("list_apps"))});
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer " + testKey.toUtf8());
    // The expected input is one flat list: the user message, the three output items as they came,
    // and an entry for each result, so 1 + 3 + 2 = 6 entries.
    AgentJSON::Array input{AgentJSON::object({{QStringLiteral("role"), "user"}, {QStringLiteral("content"), "hi"}})};
    input.append(output);
    input.append(AgentJSON::object({{QStringLiteral("type"), "function_call_output"},
                                    {QStringLiteral("call_id"), "call_02"},
                                    {QStringLiteral("output"), "[]"}}));
    // The failed result looks like the good one. There is no error flag in this format, so the
    // model learns of the failure only from the text "gone".
    input.append(AgentJSON::object({{QStringLiteral("type"), "function_call_output"},
                                    {QStringLiteral("call_id"), "call_03"},
                                    {QStringLiteral("output"), "gone"}}));
    // With "store" false the provider keeps nothing between rounds. That is why the encrypted
    // reasoning is requested under "include" and sent back as part of the input.
    const AgentJSON expected = AgentJSON::object({
        {QStringLiteral("model"), "model-x"},
        {QStringLiteral("stream"), true},
        {QStringLiteral("store"), false},
        {QStringLiteral("include"), AgentJSON::array({"reasoning.encrypted_content"})},
        {QStringLiteral("instructions"), "System text"},
        {QStringLiteral("tools"), AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "function"},
                                                                       {QStringLiteral("name"), "list_apps"},
                                                                       {QStringLiteral("description"), "Does list_apps."},
                                                                       {QStringLiteral("parameters"), tool(QStringLiteral("x")).schema}})})},
        {QStringLiteral("input"), AgentJSON(input)},
    });
    EXPECT_EQ(bodies(openAIPath).value(0), expected);
}

TEST_F(TransportTest, OpenAIFailureEventsEndTheStream)
{
    const Collected failed = replayOpenAI(fixture(QStringLiteral("openai-error.sse")));
    // As with Anthropic, the text that came before the failure is kept and no closing event
    // follows it.
    EXPECT_EQ(failed.texts(), QStringList{QStringLiteral("Partial")});
    EXPECT_FALSE(failed.finished());
    EXPECT_EQ(failed.error, QStringLiteral("The model failed to generate a response."));
    // A failed response without an error inside gets the fixed sentence, so the user never sees an
    // empty message.
    EXPECT_EQ(replayOpenAI("data: {\"type\":\"response.failed\",\"response\":{}}\n\n").error,
              QStringLiteral("OpenAI reported an error mid-response."));
}

TEST_F(TransportTest, OpenAIIgnoresUnknownEventsAndMembersAndCallsWithoutACallId)
{
    const Collected collected = replayOpenAI(fixture(QStringLiteral("openai-unknown.sse")), Cut::midLineAndCharacter);
    EXPECT_FALSE(collected.error);
    EXPECT_EQ(collected.texts(), QStringList{QStringLiteral("Still fine.")});
    // A call without a call id is not announced: no result could be matched to it.
    EXPECT_TRUE(collected.started().isEmpty());
    const auto finished = collected.finished();
    ASSERT_TRUE(finished);
    // Two items stay in the output although no call comes of them, so what is replayed is wider
    // than what is run.
    EXPECT_EQ(finished->assistant.toArray().size(), 2);
    EXPECT_TRUE(finished->calls.isEmpty());
}

TEST_F(TransportTest, AnIncompleteResponseEndsProperlyWithNothingToReplay)
{
    // An incomplete response is still a closing event, so the stream ends without an error, unlike
    // a body that breaks off.
    const Collected collected = replayOpenAI(
        "data: {\"type\":\"response.output_text.delta\",\"delta\":\"Half\"}\n\n"
        "data: {\"type\":\"response.incomplete\",\"response\":{\"status\":\"incomplete\",\"output\":[]}}\n\n");
    EXPECT_FALSE(collected.error);
    ASSERT_TRUE(collected.finished());
    // The content comes from the empty "output" of the last event and not from the text pieces, so
    // "Half" was shown but is not replayed.
    EXPECT_EQ(collected.finished()->assistant, AgentJSON(AgentJSON::Array()));
}

TEST(OpenAIToolCallTest, ArgumentsThatDoNotParseGiveAnEmptyObject)
{
    // Builds the smallest item that still counts as a call and returns its parsed arguments. A
    // null argument leaves the member out altogether, which tests a missing value rather than an
    // explicit null.
    const auto call = [](const AgentJSON &arguments) {
        AgentJSON item = AgentJSON::object({{QStringLiteral("type"), "function_call"},
                                            {QStringLiteral("call_id"), "c"},
                                            {QStringLiteral("name"), "n"}});
        if (!arguments.isNull())
            item = item.with(QStringLiteral("arguments"), arguments);
        // value() throws if no call comes back, which fails the test instead of comparing nothing.
        return OpenAIAgentTransport::toolCall(item).value().arguments;
    };
    // Empty text, broken text and a missing member all end in an empty object, so a tool is given
    // something it can read in each case.
    EXPECT_EQ(call(QStringLiteral("")), AgentJSON(AgentJSON::Object()));
    EXPECT_EQ(call(QStringLiteral("{broken")), AgentJSON(AgentJSON::Object()));
    EXPECT_EQ(call(AgentJSON()), AgentJSON(AgentJSON::Object()));
    // Only text that does not parse is replaced. "[1]" is valid JSON and is passed on as a list,
    // so a tool cannot count on getting an object.
    EXPECT_EQ(call(QStringLiteral("[1]")), AgentJSON::array({1}));
    // Assistant content that is a single object and not a list gives one input item and is not
    // dropped.
    EXPECT_EQ(OpenAIAgentTransport::inputItems(AgentWireMessage::assistant(AgentJSON::object({{QStringLiteral("a"), 1}}))).size(), 1);
}

} // namespace
} // namespace Velmora::Assistant::Testing
