/*
 * Checks how a provider's HTTP reply becomes a stream of JSON objects or one readable failure. The
 * first test feeds status codes and bodies straight to the function that words a failure. The
 * others give a local server a scripted reply, then pull objects out of an AgentSSE until it ends
 * or throws, and look at what was collected. The reply has to be registered before the stream is
 * read, because the request goes to that server.
 */
#include "Assistant/AgentSSE.h"
#include "Assistant/AgentWire.h"

#include "AgentTestSupport.h"

#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QElapsedTimer>
#include <QTimer>

namespace Velmora::Assistant::Testing {
namespace {

using Services::LLMProvider;

// The status decides first and the body matters only for some codes. At 400 a message about credit
// or billing, in either letter case, gets the billing sentence, while the same word at 429 still
// means rate limiting. The statuses 401, 403, 404, 500 and 503 ignore the body, even one with a
// usable message.
TEST(AgentSSEFailureTest, EveryStatusGetsItsSentence)
{
    const QByteArray teapot = R"({"error":{"type":"teapot","message":"I am a teapot"}})";
    // The letter changes exactly at 200, so a cut one character too late would show a b. The body
    // is not JSON, which forces the fallback to raw text.
    const QByteArray longText = QByteArray(200, 'a') + QByteArray(300, 'b');
    const struct
    {
        int status;
        QByteArray body;
        LLMProvider provider;
        const char *message;
    } cases[] = {
        {400, R"({"error":{"message":"Your credit balance is too low"}})", LLMProvider::anthropic,
         "Anthropic reports no billing credit on the key. API usage is billed separately from a subscription."},
        {400, R"({"error":{"message":"Check your Billing details"}})", LLMProvider::openai,
         "OpenAI reports no billing credit on the key. API usage is billed separately from a subscription."},
        {400, R"({"error":{"message":"Invalid model"}})", LLMProvider::anthropic, "Anthropic returned 400: Invalid model"},
        {400, "", LLMProvider::anthropic, "Anthropic returned 400."},
        {401, teapot, LLMProvider::anthropic, "Anthropic rejected the key. Check it in Settings under Intelligence."},
        {403, "", LLMProvider::openai, "OpenAI rejected the key. Check it in Settings under Intelligence."},
        {404, teapot, LLMProvider::openai,
         "OpenAI does not know that model, or the key cannot reach it. Check the model id in Settings."},
        {418, teapot, LLMProvider::openai, "OpenAI returned 418: I am a teapot"},
        {418, longText, LLMProvider::anthropic, ""},
        {429, R"({"error":{"message":"credit"}})", LLMProvider::anthropic,
         "Anthropic is rate limiting the key. Wait a moment and try again."},
        {500, "", LLMProvider::openai, "OpenAI is having trouble. Try again shortly."},
        {503, teapot, LLMProvider::anthropic, "Anthropic is having trouble. Try again shortly."},
        // An "error" that is a string, not an object: the raw body's start.
        {409, R"({"error":"busy"})", LLMProvider::anthropic, "Anthropic returned 409: {\"error\":\"busy\"}"},
    };
    for (const auto &c : cases) {
        // The long body's row leaves its message empty because the expected text is built here.
        // The body is compared too, since another row also uses 418.
        const QString expected = c.status == 418 && c.body == longText
                                     ? QStringLiteral("Anthropic returned 418: ") + QString(200, u'a')
                                     : QString::fromUtf8(c.message);
        EXPECT_EQ(AgentSSE::failureMessage(c.status, c.body, c.provider), expected) << c.status;
    }
}

class AgentSSETest : public ProviderEnvironment
{
protected:
    Support::HttpRequest request(std::chrono::milliseconds timeout = 20s) const
    {
        Support::HttpRequest request;
        request.method = "POST";
        request.url = server.url(QStringLiteral("/v1/messages"));
        request.body = "{}";
        request.timeout = timeout;
        return request;
    }

    // What one stream produced. Reading stops at the first exception, so at most one of the two
    // errors is set; with neither set the stream ended quietly.
    struct Read
    {
        QList<AgentJSON> objects;
        std::optional<QString> transportError;
        std::optional<Support::HttpError::Kind> networkError;
    };

    Read readAll(AgentSSE &sse)
    {
        Read read;
        try {
            // An empty result from next() marks the end. Objects that arrived before a failure
            // stay in the list, so a test can check both.
            while (const auto object = Support::syncWait(sse.next()))
                read.objects.append(AgentJSON(*object));
        } catch (const AgentTransportError &error) {
            read.transportError = error.message;
        } catch (const Support::HttpError &error) {
            read.networkError = error.kind;
        }
        return read;
    }

    Read replay(const Support::FakeReply &reply)
    {
        server.route("POST", QStringLiteral("/v1/messages"), reply);
        AgentSSE sse(request(), LLMProvider::anthropic, testKey, {}, http);
        return readAll(sse);
    }

    Support::HttpClient http;
};

// Skipped are other fields, comments, the capitalised "Data:", the [DONE] mark, broken JSON, and
// valid JSON that is not an object, such as 5 or [1,2]. The space after the colon is optional,
// surrounding blanks are trimmed, and the last line counts although no line end follows it.
TEST_F(AgentSSETest, DeliversTheObjectOfEveryDataLineAndSkipsTheRest)
{
    const QByteArray body = "event: one\n"
                            "data: {\"n\":1}\n"
                            ": comment\n"
                            "data: [DONE]\n"
                            "data:{\"n\":2}\n"
                            "data:\t {\"n\":3} \t\n"
                            "Data: {\"n\":99}\n"
                            "data: 5\n"
                            "data: [1,2]\n"
                            "data: {broken\n"
                            "data:\n"
                            "data: {\"n\":4}";
    const Read read = replay(Support::FakeReply::text(body));
    EXPECT_FALSE(read.transportError);
    ASSERT_EQ(read.objects.size(), 4);
    // The objects are numbered in sending order, so this proves order as well as content; the
    // skipped 99 would break the run.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.objects.at(i)[QStringLiteral("n")], AgentJSON(i + 1));
}

// The line feed that opens the third chunk belongs to the carriage return that closed the second,
// so it must not disturb the line after it.
TEST_F(AgentSSETest, LinesEndAtLineFeedCarriageReturnOrBothEvenAcrossChunks)
{
    Support::FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    // A lone CR closes a chunk, and a CRLF is split between two chunks.
    for (const QByteArray &part : {QByteArray("data: {\"n\":1}\r"), QByteArray("data: {\"n\":2}\r"),
                                   QByteArray("\ndata: {\"n\":3}\n"), QByteArray("data: {\"t\":\"caf\xC3"),
                                   QByteArray("\xA9\"}\r\ndata: {\"n\":5}\r\n")})
        reply.parts.append({part, 0ms});
    const Read read = replay(reply);
    ASSERT_EQ(read.objects.size(), 5);
    EXPECT_EQ(read.objects.at(0)[QStringLiteral("n")], AgentJSON(1));
    EXPECT_EQ(read.objects.at(1)[QStringLiteral("n")], AgentJSON(2));
    EXPECT_EQ(read.objects.at(2)[QStringLiteral("n")], AgentJSON(3));
    // The two UTF-8 bytes of é, C3 and A9, arrive in different chunks. Decoding chunk by chunk
    // would spoil the character; the bytes have to be joined first.
    EXPECT_EQ(read.objects.at(3)[QStringLiteral("t")], AgentJSON(QStringLiteral("caf\u00e9")));
    EXPECT_EQ(read.objects.at(4)[QStringLiteral("n")], AgentJSON(5));
}

TEST_F(AgentSSETest, ABodyWithoutDataLinesEndsQuietly)
{
    const Read read = replay(Support::FakeReply::text("event: ping\n\n: nothing here\n"));
    EXPECT_TRUE(read.objects.isEmpty());
    EXPECT_FALSE(read.transportError);
    EXPECT_FALSE(read.networkError);
}

TEST_F(AgentSSETest, AFailureBodyIsReadUpTo64KiBWithTheKeyCutOut)
{
    // A JSON error whose closing brace lies past the cap no longer parses: its first 200 characters are used.
    const QByteArray message = "key " + testKey.toUtf8() + " is wrong " + QByteArray(100 * 1024, 'x');
    const QByteArray body = R"({"error":{"message":")" + message + R"("}})";
    // 418 has no sentence of its own, so the body's text reaches the message and the key has to be
    // removed from it.
    const Read read = replay(Support::FakeReply::json(body, 418));
    ASSERT_TRUE(read.transportError);
    // The order is cut, then replace: the 200 characters are counted with the key still in them,
    // so the final text can be shorter or longer than 200.
    EXPECT_EQ(*read.transportError, QStringLiteral("Anthropic returned 418: ")
                                        + QString::fromUtf8(body.left(200)).replace(testKey, QStringLiteral("[redacted]")));
    EXPECT_FALSE(read.transportError->contains(testKey));

    // Lines of a failure body are joined before the body is read as JSON.
    const Read joined = replay(Support::FakeReply::json("{\"error\":\n  {\"message\":\n\"No such model\"}\r\n}", 400));
    EXPECT_EQ(joined.transportError, QStringLiteral("Anthropic returned 400: No such model"));
}

TEST_F(AgentSSETest, SilenceLongerThanTheTimeOutEndsTheStreamWithATimeOut)
{
    Support::FakeReply reply = sseReply({"data: {\"n\":1}\n\n", "data: {\"n\":2}\n\n"});
    reply.parts[1].delayBefore = 30s;
    server.route("POST", QStringLiteral("/v1/messages"), reply);
    // Long enough for the first event to arrive on a busy machine; the silence after it is far longer.
    AgentSSE sse(request(2s), LLMProvider::anthropic, testKey, {}, http);
    const Read read = readAll(sse);
    EXPECT_EQ(read.objects.size(), 1);
    EXPECT_EQ(read.networkError, Support::HttpError::Kind::timeout);
}

TEST_F(AgentSSETest, ACancelAbortsTheReplyAtOnceAndEndsQuietly)
{
    Support::FakeReply reply = sseReply({"data: {\"n\":1}\n\n", "data: {\"n\":2}\n\n"});
    reply.parts[1].delayBefore = 30s;
    server.route("POST", QStringLiteral("/v1/messages"), reply);
    Support::CancelSource cancel;
    AgentSSE sse(request(), LLMProvider::anthropic, testKey, cancel.token(), http);
    // The first object is awaited before the timer starts, so the cancel strikes in the middle of
    // a reply and not before it.
    ASSERT_TRUE(Support::syncWait(sse.next()));
    QTimer::singleShot(50ms, [&] { cancel.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    const Read read = readAll(sse);
    EXPECT_TRUE(read.objects.isEmpty());
    EXPECT_FALSE(read.transportError);
    EXPECT_FALSE(read.networkError);
    // The bound lies below the server's 30 s pause and does not exceed the request's own 20 s
    // limit, so neither of them can be what ended the stream.
    EXPECT_LT(elapsed.elapsed(), 20000); // long before the server's next event
}

// A connection dropped without a reply must be reported as a transport error, distinct from the
// time-out kind and from a provider's refusal.
TEST_F(AgentSSETest, NoAnswerAtAllIsANetworkFailure)
{
    Support::FakeReply reply;
    reply.hangUp = true;
    const Read read = replay(reply);
    EXPECT_EQ(read.networkError, Support::HttpError::Kind::transport);
}

} // namespace
} // namespace Velmora::Assistant::Testing
