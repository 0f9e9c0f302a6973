/*
 * Runs an HTTP client against a local fake server and checks what comes back: whole responses,
 * streams of lines, and the kind of error thrown on failure. A test scripts routes on the server,
 * builds a request, changes its fields and drives the coroutine to its end with syncWait. Where a
 * whole request should fail, failureOf usually turns the exception into a kind to compare. The
 * server's record of requests then shows what really went over the network, which is how retries
 * and redirects are checked. Delays and limits run in real time, so the two have to stay well
 * apart in each test.
 */
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/WaitUntil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

using namespace Velmora::Support;
using namespace std::chrono_literals;

namespace Velmora::Support {
// Placed in the namespace of HttpError so that googletest finds it by argument-dependent lookup
// and prints a word, not a number, when a comparison of kinds fails.
void PrintTo(HttpError::Kind kind, std::ostream *out)
{
    // Indexed by the enumerator's value, 0 to 4, so the order must match the declaration of
    // HttpError::Kind, and a new kind needs its name added at the same position.
    static const char *const names[] = {"transport", "timeout", "tooLarge", "cancelled", "badUrl"};
    *out << names[int(kind)];
}
} // namespace Velmora::Support

namespace {

// Googletest builds a new fixture for each test, so routes, recorded requests and lastDetail do
// not carry over from one test to the next.
class HttpClientTest : public ::testing::Test
{
protected:
    // Fills in the URL alone and leaves the other fields at their defaults; sent as it is, the
    // request is answered by routes registered under "GET".
    HttpRequest get(const QString &pathAndQuery) const
    {
        HttpRequest request;
        request.url = server.url(pathAndQuery);
        return request;
    }
    // Takes the request by value, so a test can go on using its own copy afterwards. Only
    // HttpError is caught: an exception of another type reaches googletest and fails the test.
    HttpError::Kind failureOf(HttpRequest request, CancelToken cancel = {})
    {
        try {
            syncWait(client.send(std::move(request), cancel));
        } catch (const HttpError &error) {
            lastDetail = error.detail;
            return error.kind;
        }
        // The test is already marked as failed here, so the kind returned below is just a filler,
        // even for a caller that expects transport.
        ADD_FAILURE() << "the request did not fail";
        return HttpError::Kind::transport;
    }

    // Declared before the client, so it is destroyed after it: the client goes away while its
    // server still exists.
    FakeHttpServer server;
    HttpClient client;
    // Set by failureOf when a request fails; tests that catch the error themselves leave it
    // untouched.
    QString lastDetail;
};

// Gives each part the same pause and leaves the status and headers of the reply at their defaults.
FakeReply chunked(const QList<QByteArray> &parts, std::chrono::milliseconds pause = 0ms)
{
    FakeReply reply;
    for (const QByteArray &part : parts)
        reply.parts.append(FakeReply::Part{part, pause});
    return reply;
}

} // namespace

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAndRecordsThemWithTheQuery)
{
    // The route names the path without the query, and the request below still matches it. Status
    // 201 shows that the server's own status is passed on.
    server.route("POST", QStringLiteral("/api/items"), FakeReply::json(R"({"ok":true})", 201));
    HttpRequest request = get(QStringLiteral("/api/items?term=yoga%20mat&country=us"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"X-Device-Id", "d-1"}};
    request.body = R"({"name":"x"})";

    const HttpResponse response = syncWait(client.send(request));
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(response.header("content-type"), QByteArray("application/json"));

    // An ASSERT, because first() on an empty list is not allowed: the test has to stop here if
    // nothing was recorded.
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest recorded = server.requests().first();
    EXPECT_EQ(recorded.method, QByteArray("POST"));
    EXPECT_EQ(recorded.pathAndQuery, QStringLiteral("/api/items?term=yoga%20mat&country=us"));
    EXPECT_EQ(recorded.path(), QStringLiteral("/api/items"));
    // The recorded path keeps %20 as it was sent; decoding happens only when the query value is
    // read, which turns "yoga%20mat" into "yoga mat".
    EXPECT_EQ(recorded.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded), QStringLiteral("yoga mat"));
    EXPECT_EQ(recorded.header("x-device-id"), QByteArray("d-1"));
    EXPECT_EQ(recorded.body, QByteArray(R"({"name":"x"})"));
}

TEST_F(HttpClientTest, LargeRequestBodyArrivesWhole)
{
    server.route("PUT", QStringLiteral("/upload"), FakeReply::json("{}"));
    HttpRequest request = get(QStringLiteral("/upload"));
    request.method = "PUT";
    // The digits 0 to 9 repeated 5,000 times make 50,000 bytes. Comparing the content, not just
    // the length, also shows bytes that arrive out of place.
    for (int i = 0; i < 50000; ++i)
        request.body += QByteArray::number(i % 10);
    EXPECT_EQ(syncWait(client.send(request)).status, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().body, request.body);
}

TEST_F(HttpClientTest, AnyStatusIsAResponseAndRouteRepliesRunInOrderWithTheLastRepeating)
{
    // Queued replies are used up one per request: 429 first, then 200, and the third request gets
    // the last one again.
    server.enqueue("GET", QStringLiteral("/lookup"), FakeReply::text("slow down", 429));
    server.enqueue("GET", QStringLiteral("/lookup"), FakeReply::json("[1]"));
    const QList<int> expected{429, 200, 200};
    for (int status : expected)
        EXPECT_EQ(syncWait(client.send(get(QStringLiteral("/lookup?id=1")))).status, status);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/lookup")), 3);

    // A path with no route gets 404 from the server, and the client returns it as a response
    // without throwing.
    const HttpResponse missing = syncWait(client.send(get(QStringLiteral("/nowhere"))));
    EXPECT_EQ(missing.status, 404);

    // Qt reports some statuses as protocol errors (400 among them); they are still answers, body included.
    for (int status : {300, 400, 401, 403, 418, 500, 503}) {
        // Sets the reply anew on each pass, so every status in the list is answered once by the
        // same path. 300 lies in the redirect range, but no Location is scripted for it, so it too
        // comes back as an ordinary answer.
        server.route("POST", QStringLiteral("/status"), FakeReply::text("why", status));
        HttpRequest request = get(QStringLiteral("/status"));
        request.method = "POST";
        request.body = "{}";
        const HttpResponse answer = syncWait(client.send(request));
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, QByteArray("why")) << status;
    }
}

TEST_F(HttpClientTest, ChunkedBodyIsAssembled)
{
    // The JSON text is cut at arbitrary places, and the empty second part must neither end the
    // body nor change it.
    server.route("GET", QStringLiteral("/feed"), chunked({"{\"a\":", "", "[1,2]", "}"}, 5ms));
    EXPECT_EQ(syncWait(client.send(get(QStringLiteral("/feed")))).body, QByteArray(R"({"a":[1,2]})"));
}

TEST_F(HttpClientTest, BodiesOverTheCapAreRefusedAndOneAtTheCapIsRead)
{
    server.route("GET", QStringLiteral("/declared"), FakeReply::text(QByteArray(100, 'x')));
    // Three parts of 8 bytes: after two the count is 16, still under the cap of 20 set below, and
    // the third takes it to 24. The refusal therefore has to come while reading.
    server.route("GET", QStringLiteral("/counted"), chunked({QByteArray(8, 'a'), QByteArray(8, 'b'), QByteArray(8, 'c')}));
    server.route("GET", QStringLiteral("/exact"), FakeReply::text(QByteArray(20, 'y')));

    HttpRequest declared = get(QStringLiteral("/declared"));
    declared.maxBodyBytes = 50;
    EXPECT_EQ(failureOf(declared), HttpError::Kind::tooLarge);

    // The announced size alone is refused: reading on would end in a cut-off (transport) failure.
    FakeReply announced = FakeReply::text("short");
    // Claims 64 MiB for a body of five bytes. The request sets no cap of its own, so this relies
    // on the default cap being lower than that.
    announced.declaredLength = 64 * 1024 * 1024;
    server.route("GET", QStringLiteral("/announced"), announced);
    EXPECT_EQ(failureOf(get(QStringLiteral("/announced"))), HttpError::Kind::tooLarge);

    HttpRequest counted = get(QStringLiteral("/counted")); // no Content-Length: counted while reading
    counted.maxBodyBytes = 20;
    EXPECT_EQ(failureOf(counted), HttpError::Kind::tooLarge) << lastDetail.toStdString();

    // The cap is inclusive: 20 bytes against a cap of 20 still pass.
    HttpRequest exact = get(QStringLiteral("/exact"));
    exact.maxBodyBytes = 20;
    EXPECT_EQ(syncWait(client.send(exact)).body.size(), 20);
}

TEST_F(HttpClientTest, TimeOutCancellationTransportAndBadUrlsThrow)
{
    FakeReply late = FakeReply::json("{}");
    // Far longer than the 100 ms limit and the 50 ms cancel below, so the reply cannot win the
    // race against either.
    late.delay = 5s;
    server.route("GET", QStringLiteral("/late"), late);
    FakeReply hangUp;
    hangUp.hangUp = true;
    server.route("GET", QStringLiteral("/hangup"), hangUp);

    HttpRequest timed = get(QStringLiteral("/late"));
    timed.timeout = 100ms;
    EXPECT_EQ(failureOf(timed), HttpError::Kind::timeout);

    CancelSource source;
    // Fires from the event loop while the request is being waited for, so the cancel meets an
    // exchange already under way.
    QTimer::singleShot(50ms, [&source] { source.cancel(); });
    EXPECT_EQ(failureOf(get(QStringLiteral("/late")), source.token()), HttpError::Kind::cancelled);
    // The token is cancelled before this request starts, and no further cancel() comes: a token
    // that is already set must fail the request as well.
    EXPECT_EQ(failureOf(get(QStringLiteral("/late")), source.token()), HttpError::Kind::cancelled);

    EXPECT_EQ(failureOf(get(QStringLiteral("/hangup"))), HttpError::Kind::transport);

    // An empty URL, a scheme other than http or https, a URL with neither scheme nor host, and one
    // with no host. The requests are built by hand because get() would turn the text into a URL of
    // the fake server.
    for (const QString &url : {QString(), QStringLiteral("ftp://127.0.0.1/file"), QStringLiteral("/relative/path"),
                               QStringLiteral("http:///no-host")}) {
        HttpRequest request;
        request.url = QUrl(url);
        EXPECT_EQ(failureOf(request), HttpError::Kind::badUrl) << url.toStdString();
    }
}

TEST_F(HttpClientTest, IdleTimeOutEndsASilentExchangeButNotOneThatKeepsSendingData)
{
    FakeReply silent = FakeReply::json("{}");
    silent.delay = 5s;
    server.route("GET", QStringLiteral("/silent"), silent);
    server.route("GET", QStringLiteral("/trickle"), chunked({"a", "b", "c", "d", "e", "f"}, 60ms));

    HttpRequest waiting = get(QStringLiteral("/silent"));
    // Set far above the idle limit, so that only the idle limit can end this request.
    waiting.timeout = 10s;
    waiting.idleTimeout = 150ms;
    EXPECT_EQ(failureOf(waiting), HttpError::Kind::timeout);
    // Both limits report the kind timeout, so the text is what proves that the idle limit of 150
    // ms was the one that ended the exchange.
    EXPECT_EQ(lastDetail, QStringLiteral("No data within 150 ms."));

    // Six parts 60 ms apart take longer than the idle limit in all, yet no wait exceeds it.
    HttpRequest trickle = get(QStringLiteral("/trickle"));
    trickle.timeout = 10s;
    // The whole body takes about 360 ms against this 250 ms limit, so it arrives only if each part
    // starts the idle wait again.
    trickle.idleTimeout = 250ms;
    EXPECT_EQ(syncWait(client.send(trickle)).body, QByteArray("abcdef"));
}

TEST_F(HttpClientTest, ConnectionClosedBeforeAnswerIsRetriedForIdempotentMethodsOnly)
{
    FakeReply hangUp;
    hangUp.hangUp = true;
    // The first connection is dropped without an answer and the second gets one, so a single
    // send() leaves two requests in the server's record.
    server.enqueue("GET", QStringLiteral("/flaky"), hangUp);
    server.enqueue("GET", QStringLiteral("/flaky"), FakeReply::json("{}"));
    EXPECT_EQ(syncWait(client.send(get(QStringLiteral("/flaky")))).status, 200);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/flaky")), 2);

    server.route("GET", QStringLiteral("/down"), hangUp);
    EXPECT_EQ(failureOf(get(QStringLiteral("/down"))), HttpError::Kind::transport);
    // A lower bound, since the test fixes only that a retry happened, not how many. The route
    // hangs up each time, so the caller sees the failure in the end.
    EXPECT_GE(server.requestCount("GET", QStringLiteral("/down")), 2);

    // A server may have acted on a POST before the connection broke, and sending it again could
    // place the order twice. Hence exactly one recorded request.
    server.route("POST", QStringLiteral("/order"), hangUp);
    HttpRequest post = get(QStringLiteral("/order"));
    post.method = "POST";
    post.body = "{}";
    EXPECT_EQ(failureOf(post), HttpError::Kind::transport);
    EXPECT_EQ(server.requestCount("POST", QStringLiteral("/order")), 1);
}

TEST_F(HttpClientTest, ConnectionRefusedIsATransportFailure)
{
    quint16 closedPort = 0;
    {
        // Exists only to obtain a port number: once it goes out of scope, nothing of this test
        // listens on that port and connecting is refused.
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort));
    EXPECT_EQ(failureOf(request), HttpError::Kind::transport);
}

TEST_F(HttpClientTest, ClientClosedDuringARequestFailsItInsteadOfHanging)
{
    FakeReply late = FakeReply::json("{}");
    late.delay = 5s;
    server.route("GET", QStringLiteral("/late"), late);
    // On the heap so that a timer can delete it while syncWait is still waiting for its request.
    // The pointer must not be used after that.
    auto *closing = new HttpClient;
    QTimer::singleShot(30ms, [closing] { delete closing; });
    try {
        syncWait(closing->send(get(QStringLiteral("/late"))));
        ADD_FAILURE() << "no failure";
    } catch (const HttpError &error) {
        // Closing the client counts as a transport failure, not as cancelled, which is kept for
        // the caller's token.
        EXPECT_EQ(error.kind, HttpError::Kind::transport);
    }
}

// Work that goes on from a request the closing client failed (the next request of a walk) is
// refused at once: it starts nothing on the network layer that is going away.
TEST_F(HttpClientTest, ARequestAskedOfAClosingClientIsRefusedAtOnce)
{
    FakeReply late = FakeReply::json("{}");
    late.delay = 5s;
    server.route("GET", QStringLiteral("/late"), late);
    server.route("GET", QStringLiteral("/next"), FakeReply::json("{}"));
    auto *closing = new HttpClient;
    // Takes all it needs as parameters and captures nothing: parameters are copied into the
    // coroutine's frame, while captures would stay in the lambda object.
    const auto walk = [](HttpClient *client, HttpRequest first, HttpRequest next) -> QCoro::Task<QString> {
        try {
            // The failure is swallowed on purpose, so that the walk goes on to its second request
            // while the client is being destroyed.
            co_await client->send(std::move(first));
        } catch (const HttpError &) {
        }
        try {
            co_await client->send(std::move(next));
        } catch (const HttpError &error) {
            co_return error.detail;
        }
        // Reached only if the second request succeeded; the comparison of the detail text below
        // then fails.
        co_return QString();
    };
    auto walking = walk(closing, get(QStringLiteral("/late")), get(QStringLiteral("/next")));
    // Waits until the server has seen the first request, so that the delete below hits an exchange
    // in flight.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/late")) == 1; }));
    delete closing;
    // No event loop runs between the delete and this check, so both requests must have failed
    // within the destructor itself.
    ASSERT_TRUE(walking.isReady()) << "the walk ended with the client";
    EXPECT_EQ(syncWait(std::move(walking)), QStringLiteral("The HTTP client was closed."));
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/next")), 0);
}

TEST_F(HttpClientTest, ClientClosedWhileAStreamWaitsFailsTheReadInsteadOfHanging)
{
    // The headers come at once and the line only after 5 s, so the stream opens and the read is
    // still waiting when the client is deleted at 30 ms.
    server.route("GET", QStringLiteral("/events"), FakeReply::streamedLines({"data: 1"}, 5s));
    // The guard only ends a read that would otherwise wait for good.
    CancelSource guard;
    auto *closing = new HttpClient;
    auto stream = syncWait(closing->openStream(get(QStringLiteral("/events")), guard.token()));
    QTimer::singleShot(30ms, [closing] { delete closing; });
    // If this fired first, the error would be of kind cancelled, and the check for transport below
    // would tell the two apart.
    QTimer::singleShot(2s, [&guard] { guard.cancel(); });
    try {
        syncWait(stream->readLine());
        ADD_FAILURE() << "no failure";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::transport);
    }
}

TEST_F(HttpClientTest, StreamYieldsLinesAsTheyArriveThenEnds)
{
    // The empty entry is a blank line, which separates events in an event stream and so has to be
    // handed on. The two parts added by hand cover a CRLF ending and a last line with no ending at
    // all.
    FakeReply events = FakeReply::streamedLines({"event: delta", "data: {\"t\":\"Hel\"}", "", "data: {\"t\":\"lo\"}"}, 5ms);
    events.parts.append(FakeReply::Part{"data: crlf\r\n", 0ms});
    events.parts.append(FakeReply::Part{"tail without newline", 0ms});
    server.route("POST", QStringLiteral("/v1/stream"), events);

    HttpRequest request = get(QStringLiteral("/v1/stream"));
    request.method = "POST";
    auto stream = syncWait(client.openStream(request));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->header("Content-Type"), QByteArray("text/event-stream"));

    QList<QByteArray> lines;
    // The loop tests whether the optional holds a value, not whether the line is empty: a blank
    // line goes on, and only nullopt ends it.
    while (auto line = syncWait(stream->readLine()))
        lines.append(*line);
    EXPECT_EQ(lines, (QList<QByteArray>{"event: delta", "data: {\"t\":\"Hel\"}", "", "data: {\"t\":\"lo\"}",
                                        "data: crlf", "tail without newline"}));
    // Reading again after the end gives nullopt once more and does not wait or throw.
    EXPECT_EQ(syncWait(stream->readLine()), std::nullopt);
}

TEST_F(HttpClientTest, StreamDroppedMidwayLeavesTheClientUsable)
{
    server.route("GET", QStringLiteral("/long"), FakeReply::streamedLines({"data: 1", "data: 2", "data: 3"}, 20ms));
    server.route("GET", QStringLiteral("/after"), FakeReply::json("{}"));
    auto stream = syncWait(client.openStream(get(QStringLiteral("/long"))));
    EXPECT_EQ(syncWait(stream->readLine()), QByteArray("data: 1"));
    // Destroys the stream with two lines still to come; the request below shows that the client
    // can go on working after that.
    stream.reset();
    EXPECT_EQ(syncWait(client.send(get(QStringLiteral("/after")))).status, 200);
}

TEST_F(HttpClientTest, StreamReportsErrorStatusIdleTimeOutCancelAndCap)
{
    // An error status opens a stream like any other, so the caller checks status() and can read
    // the error body line by line.
    server.route("GET", QStringLiteral("/denied"), FakeReply::json("{\"error\":\"bad key\"}\n", 401));
    auto denied = syncWait(client.openStream(get(QStringLiteral("/denied"))));
    EXPECT_EQ(denied->status(), 401);
    EXPECT_EQ(syncWait(denied->readLine()), QByteArray("{\"error\":\"bad key\"}"));

    server.route("GET", QStringLiteral("/slow"), FakeReply::streamedLines({"data: 1", "data: 2"}, 2s));
    HttpRequest slow = get(QStringLiteral("/slow"));
    // The headers arrive within this limit, so opening succeeds; the first line is 2 s away, so
    // the same limit ends the read.
    slow.timeout = 100ms;
    auto idle = syncWait(client.openStream(slow));
    try {
        syncWait(idle->readLine());
        ADD_FAILURE() << "no time-out";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::timeout);
    }

    FakeReply silent = FakeReply::streamedLines({"data: 1"});
    // Holds back the whole reply, headers included, unlike the pause between lines. The time-out
    // therefore comes from openStream and not from a read.
    silent.delay = 2s;
    server.route("GET", QStringLiteral("/silent"), silent);
    HttpRequest noHeaders = get(QStringLiteral("/silent"));
    noHeaders.timeout = 100ms;
    try {
        syncWait(client.openStream(noHeaders));
        ADD_FAILURE() << "opened without headers";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::timeout);
    }

    CancelSource source;
    // Uses /slow again without the short limit: its first line is 2 s away, so the cancel at 20 ms
    // finds the read waiting.
    auto cancelled = syncWait(client.openStream(get(QStringLiteral("/slow")), source.token()));
    QTimer::singleShot(20ms, [&source] { source.cancel(); });
    try {
        syncWait(cancelled->readLine());
        ADD_FAILURE() << "not cancelled";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::cancelled);
    }

    server.route("GET", QStringLiteral("/big"), FakeReply::streamedLines({QByteArray(30, 'a'), QByteArray(30, 'b')}));
    HttpRequest big = get(QStringLiteral("/big"));
    // Neither line of 30 bytes exceeds 40 on its own, but together they do: the cap counts the
    // stream as a whole.
    big.maxBodyBytes = 40;
    auto capped = syncWait(client.openStream(big));
    try {
        // Loops because the test leaves open how many lines are handed out before the cap is
        // noticed.
        while (syncWait(capped->readLine())) {
        }
        ADD_FAILURE() << "cap not applied";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind, HttpError::Kind::tooLarge);
    }
}

TEST(BaseUrl, EnvironmentOverrideMustBeAnHttpUrlWithAHost)
{
    const QString fallback = QStringLiteral("https://itunes.apple.com");
    // A null value stands for an unset variable and is kept apart from an empty one; both give the
    // fallback. An accepted override keeps its port and path.
    const struct
    {
        const char *value;
        const char *expected;
    } cases[] = {
        {nullptr, "https://itunes.apple.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://cache.example.test/api", "https://cache.example.test/api"},
        {"", "https://itunes.apple.com"},
        {"ftp://127.0.0.1", "https://itunes.apple.com"},
        {"not a url", "https://itunes.apple.com"},
        {"http://", "https://itunes.apple.com"},
    };
    for (const auto &c : cases) {
        if (c.value)
            qputenv("VELMORA_TEST_BASE_URL", c.value);
        else
            qunsetenv("VELMORA_TEST_BASE_URL");
        EXPECT_EQ(baseUrl("VELMORA_TEST_BASE_URL", fallback), QUrl(QString::fromLatin1(c.expected)))
            << (c.value ? c.value : "(unset)");
    }
    // The environment belongs to the whole process, so the last value would otherwise stay for
    // tests that run later.
    qunsetenv("VELMORA_TEST_BASE_URL");
}

TEST_F(HttpClientTest, RequestsWithCredentialsNeverFollowARedirectToAnotherOrigin)
{
    // Same host but another port, which makes it another origin. Its routes answer normally, so a
    // redirect that was followed would show up as a success and in its record.
    FakeHttpServer elsewhere;
    elsewhere.route("POST", QStringLiteral("/v1/messages"), FakeReply::json("{}"));
    elsewhere.route("GET", QStringLiteral("/v1/messages"), FakeReply::json("{}"));
    // Status 307 keeps the method and the body, so following it would pass on the request's
    // headers and body to the new address.
    const auto redirect = [](const QUrl &to) {
        FakeReply reply = FakeReply::text("moved", 307);
        reply.headers.append({"Location", to.toEncoded()});
        return reply;
    };
    server.route("POST", QStringLiteral("/v1/messages"), redirect(elsewhere.url(QStringLiteral("/v1/messages"))));
    server.route("GET", QStringLiteral("/v1/messages"), redirect(elsewhere.url(QStringLiteral("/v1/messages"))));

    // Three cases are recognised by the name of their header. The last has a header of no special
    // meaning and depends on the carriesSecret flag alone, since the body is "{}" in every case.
    const struct
    {
        const char *name;
        QByteArray header;
        bool secretBody;
    } cases[] = {
        {"x-api-key", "x-api-key", false},
        {"bearer token", "Authorization", false},
        {"device signature", "X-Device-Signature", false},
        {"secret in the body", "X-Other", true},
    };
    for (const auto &c : cases) {
        HttpRequest request = get(QStringLiteral("/v1/messages"));
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}, {c.header, "sk-secret"}};
        request.body = "{}";
        request.carriesSecret = c.secretBody;
        EXPECT_EQ(failureOf(request), HttpError::Kind::transport) << c.name;
        // The error has to name the origin the redirect pointed to, so that the refusal can be
        // understood from its text.
        EXPECT_TRUE(lastDetail.contains(elsewhere.baseUrl().toString())) << lastDetail.toStdString();

        // Opening a stream is a separate way into the client, so the same refusal is checked there
        // too.
        HttpRequest streamed = request;
        try {
            syncWait(client.openStream(streamed));
            ADD_FAILURE() << "stream opened: " << c.name;
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind, HttpError::Kind::transport) << c.name;
        }
    }
    // Has to stand before the redirect at the end of the test, which does reach this server.
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // A redirect within the origin is followed, and so is any redirect of a request without credentials.
    server.route("GET", QStringLiteral("/old"), redirect(server.url(QStringLiteral("/new"))));
    server.route("GET", QStringLiteral("/new"), FakeReply::json("[1]"));
    HttpRequest sameOrigin = get(QStringLiteral("/old"));
    sameOrigin.headers = {{"Authorization", "Bearer t"}};
    EXPECT_EQ(syncWait(client.send(sameOrigin)).body, QByteArray("[1]"));
    // The last recorded request is the one to /new, so this shows that the credential goes along
    // on a redirect within the origin.
    EXPECT_EQ(server.requests().last().header("authorization"), QByteArray("Bearer t"));

    // The same redirect as above, now on a GET without credentials, is followed to the other
    // server.
    EXPECT_EQ(syncWait(client.send(get(QStringLiteral("/v1/messages")))).status, 200);
    EXPECT_EQ(elsewhere.requestCount("GET", QStringLiteral("/v1/messages")), 1);
}
