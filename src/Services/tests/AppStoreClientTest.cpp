/*
 * Runs an AppStoreClient against a fake HTTP server and checks the requests it sends, the values
 * or errors it gives back and the waits it asks of its clock. The fixture wires a server, an HTTP
 * client, a stepping clock and a hint cache into one client; tests about queueing build a second
 * client on a manual clock and advance it by hand. Calls are started as coroutine tasks and
 * settled with syncWait, so several can be under way before the first is awaited. Replies have to
 * be routed before the request that should get them, and the server's record of requests grows
 * until clearRequests().
 */
#include "Services/AppStoreClient.h"
#include "Services/RequestLog.h"
#include "Services/iTunesError.h"

#include "AppStoreTestData.h"
#include "SteppingClock.h"

#include "Support/CancelToken.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Velmora::Services;
using namespace std::chrono_literals;
using Velmora::Model::AppStoreApp;
using Velmora::Services::Testing::SteppingClock;
using Velmora::Services::Testing::fixture;
using Velmora::Support::FakeHttpServer;
using Velmora::Support::FakeReply;
using Velmora::Support::syncWait;

namespace {

// Builds the smallest reply these tests need, each record with an id and a name only: {1, 2} gives
// a resultCount of 2 and the names "App 1" and "App 2".
QByteArray searchReply(std::initializer_list<qint64> ids)
{
    QByteArray results;
    for (qint64 id : ids) {
        // The comma goes before every record but the first, so the list stays valid JSON for one
        // id or none.
        if (!results.isEmpty())
            results += ',';
        results += "{\"trackId\":" + QByteArray::number(id) + ",\"trackName\":\"App " + QByteArray::number(id) + "\"}";
    }
    return "{\"resultCount\":" + QByteArray::number(qsizetype(ids.size())) + ",\"results\":[" + results + "]}";
}

// Keeps order and duplicates, so comparing the ids also checks the ranking and the merging.
QList<qint64> idsOf(const QList<AppStoreApp> &apps)
{
    QList<qint64> ids;
    for (const AppStoreApp &app : apps)
        ids.append(app.trackId);
    return ids;
}

// Googletest makes a new fixture for each test, so pacers, remembered hints and recorded requests
// do not carry over. The members are initialised in the order they are declared: the client comes
// last because its initialiser uses the four before it, and it is destroyed first for the same
// reason.
class AppStoreClientTest : public ::testing::Test
{
protected:
    FakeHttpServer server;
    Velmora::Support::HttpClient http;
    // Held by pointer so that a test can read the sleeps the client asked for and move the time on
    // itself.
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    // Shared with the client, which lets a test look at what was remembered and lets a second
    // client be built on the same cache.
    std::shared_ptr<HintsCache> hints = std::make_shared<HintsCache>();
    AppStoreClient client{http, clock, AppStoreEndpoints::allAt(server.baseUrl()), hints};

    // Awaits the call and gives the kind of the iTunesError it throws. It takes a callable rather
    // than a finished task, so an error thrown while the call is being made is caught as well. An
    // exception of another type is not caught here and fails the test through googletest.
    template<class F>
    iTunesError::Kind failure(F &&call)
    {
        try {
            syncWait(call());
        } catch (const iTunesError &error) {
            return error.kind;
        }
        // Recorded as a failure in its own right, because the badURL returned next only fills the
        // return type and could match a test that expects that very kind.
        ADD_FAILURE() << "no iTunesError thrown";
        return iTunesError::Kind::badURL;
    }
};

} // namespace

TEST_F(AppStoreClientTest, SearchSendsAnEncodedQueryAndReadsTheReply)
{
    server.route("GET", "/search", FakeReply::json(fixture("search-reply.json")));
    // The term mixes a space, a non-ASCII letter and characters with a meaning of their own in a
    // URL: an unescaped "&" would end the parameter early, and "+" is read as a space by many
    // servers.
    const QString term = QStringLiteral("tai chi+yoga & more=é/?");
    const QList<AppStoreApp> apps = syncWait(client.searchApps(term, QStringLiteral("us"), 25, {}));

    EXPECT_EQ(idsOf(apps), (QList<qint64>{1111111111, 2222222222, 3333333333}));
    ASSERT_EQ(server.requests().size(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.path(), QStringLiteral("/search"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded), term);
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("country")), QStringLiteral("us"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("entity")), QStringLiteral("software"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("media")), QStringLiteral("software"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("limit")), QStringLiteral("25"));
    // The decoded comparison above cannot tell "+" from "%2B", as QUrlQuery leaves a plain plus
    // sign alone; only the raw text shows that it was escaped.
    EXPECT_TRUE(request.pathAndQuery.contains(QLatin1String("%2B"))) << request.pathAndQuery.toStdString();
    EXPECT_TRUE(request.pathAndQuery.contains(QLatin1String("%26")));
}

TEST_F(AppStoreClientTest, ARequestIsOnTheWireOnlyFromItsPacerToItsAnswer)
{
    // What the server sees while it answers, and each change the client announces.
    QList<int> countsAtServer;
    // The handler runs while the server holds the request, so the count read here is the one in
    // force on the wire. Appending comes first: the size is 1 for the first request, which gets a
    // good reply, and larger for the later one, which gets a 503.
    server.respond("GET", "/search", [&](const auto &) {
        countsAtServer.append(client.requestsOnWire().count());
        return countsAtServer.size() == 1 ? FakeReply::json(searchReply({1})) : FakeReply::text("down", 503);
    });
    QList<bool> announced;
    QObject::connect(&client.requestsOnWire(), &RequestsOnWire::busyChanged, [&](bool busy) { announced.append(busy); });

    syncWait(client.searchApps(QStringLiteral("tide"), QStringLiteral("us"), 5, {}));
    EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("tide"), QStringLiteral("us"), 5, {}); }),
              iTunesError::Kind::http);
    // The second search waited out its spacing with nothing on the wire; a failed answer ends it too.
    EXPECT_EQ(clock->sleeps, QList<std::chrono::milliseconds>{AppStoreClient::searchSpacing});
    // The second value is 1 and not 2, so the first search had been taken off the count before the
    // second was sent.
    EXPECT_EQ(countsAtServer, (QList<int>{1, 1}));
    // One rise and one fall for each search: the signal drops back between the two, and the 503
    // ends the second as the good reply ended the first.
    EXPECT_EQ(announced, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(client.requestsOnWire().isBusy());
}

TEST_F(AppStoreClientTest, FailedSearchesThrowTheMatchingError)
{
    // Each row is a way for a search to fail and the kind its caller must see. In the first row
    // the body "{}" has no results either, so the expected http kind also shows that the status is
    // judged before the body.
    struct Case {
        const char *name;
        FakeReply reply;
        iTunesError::Kind expected;
    } cases[] = {
        {"status", FakeReply::json("{}", 503), iTunesError::Kind::http},
        {"not json", FakeReply::text("<html>busy</html>"), iTunesError::Kind::decoding},
        {"no results", FakeReply::json(R"({"errorMessage":"Invalid value"})"), iTunesError::Kind::decoding},
        {"over the size cap", FakeReply::json(QByteArray(8 * 1024 * 1024 + 1, ' ')), iTunesError::Kind::decoding},
        {"hang-up", [] { FakeReply r; r.hangUp = true; return r; }(), iTunesError::Kind::transport},
    };
    // One call is repeated for all rows; only the routed reply changes, and the trace names the
    // row when a check fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/search", c.reply);
        EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, {}); }),
                  c.expected);
    }

    // Drops what the rows above sent, so that the empty list checked below speaks of the malformed
    // country codes alone.
    server.clearRequests();
    // A separator, a third letter, an empty code and a climbing path: each is refused as badURL
    // before a request is made.
    for (const char *code : {"u/s", "usa", "", "../x"}) {
        EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QLatin1String(code), 10, {}); }),
                  iTunesError::Kind::badURL)
            << code;
    }
    EXPECT_TRUE(server.requests().isEmpty());

    // The status ends up in the text, and what() carries the same wording as description(),
    // rendered when the error was built.
    const iTunesError status = iTunesError::http(503);
    EXPECT_EQ(status.description(), QStringLiteral("The App Store answered with status 503."));
    EXPECT_STREQ(iTunesError::transport(QStringLiteral("connection refused")).what(),
                 "Could not reach the App Store: connection refused.");
}

// The count of requests on the wire hears how each came back: one that never reached the service
// (here the server hangs up) counts in a row, and an answer of any status, an error page included,
// starts the count again. The warm-up reads it to give up on a store it cannot reach.
TEST_F(AppStoreClientTest, RequestsThatNeverReachTheServiceAreCountedInARowUntilAnAnswer)
{
    RequestsOnWire &wire = client.requestsOnWire();
    int told = 0;
    // Counts the signal apart from the running total, so that an announcement made twice, or made
    // for an answer, would show.
    QObject::connect(&wire, &RequestsOnWire::requestUnreached, [&] { ++told; });
    FakeReply hangUp;
    hangUp.hangUp = true;
    server.route("GET", "/search", hangUp);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, {}); }),
                  iTunesError::Kind::transport);
    EXPECT_EQ(wire.unreachedInARow(), 2);
    EXPECT_EQ(told, 2);

    server.route("GET", "/search", FakeReply::json("{}", 500));
    EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, {}); }),
              iTunesError::Kind::http);
    EXPECT_EQ(wire.unreachedInARow(), 0) << "an error page is an answer";
    // Still 2: the error page set the row of failures back to 0 without raising the signal again.
    EXPECT_EQ(told, 2);
}

// Takes the hold through its whole course: one failure short of it, raised, ended by an answer,
// raised again, run out, and raised once more. It takes unreachableAfter failures in a row to
// raise it and unreachableRetry without another to let it lapse.
TEST_F(AppStoreClientTest, AStoreThatCannotBeReachedHoldsBackgroundWorkOffUntilAnAnswerOrAMinute)
{
    RequestsOnWire &wire = client.requestsOnWire();
    const auto search = [&] {
        return failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, {}); });
    };
    FakeReply hangUp;
    hangUp.hangUp = true;
    server.route("GET", "/search", hangUp);
    // Stops one short of the threshold, so that the single search further down is the failure that
    // tips it.
    for (int i = 0; i < unreachableAfter - 1; ++i)
        EXPECT_EQ(search(), iTunesError::Kind::transport);
    EXPECT_FALSE(wire.holdsBackgroundOff()) << "fewer failures in a row than a store that is down";
    // Has to be taken before the tipping failure: the token stands for the next time the store
    // becomes unreachable, and one fetched later would not tell of this one.
    const Velmora::Support::CancelToken told = wire.becameUnreachable();
    EXPECT_EQ(search(), iTunesError::Kind::transport);
    EXPECT_TRUE(wire.holdsBackgroundOff());
    // Told a moment after the failure, once it is handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.isCancelled());

    // Work that gives way fails at once and asks nothing; other work, and a person's, still asks.
    auto givingWay = Velmora::Support::FetchContext::forBackground("AppStoreClientTest");
    // Giving way is a choice of the caller, set on top of the background priority; the contexts
    // tried below leave it unset.
    givingWay.givesWayWhenUnreachable = true;
    // The size is noted rather than the record cleared; an equal size afterwards proves that the
    // request never left.
    const qsizetype sent = server.requests().size();
    EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, givingWay); }),
              iTunesError::Kind::transport);
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_EQ(wire.unreachedInARow(), unreachableAfter) << "a request that gave way is no failure more";
    // A background and a user context, neither of which gives way: both still reach the server
    // while the hold is on, so it is the flag and not the priority that keeps a request back.
    for (const auto &asks : {Velmora::Support::FetchContext::forBackground("AppStoreClientTest"),
                             Velmora::Support::FetchContext::forUser("AppStoreClientTest")}) {
        const qsizetype before = server.requests().size();
        EXPECT_EQ(failure([&] { return client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 10, asks); }),
                  iTunesError::Kind::transport);
        EXPECT_GT(server.requests().size(), before);
    }

    // An answer of any status ends the hold.
    server.route("GET", "/search", FakeReply::json("{}", 503));
    EXPECT_EQ(search(), iTunesError::Kind::http);
    EXPECT_FALSE(wire.holdsBackgroundOff());
    // A token fetched after the answer is a new one, waiting for the next time; the one held in
    // told stays cancelled.
    EXPECT_FALSE(wire.becameUnreachable().isCancelled());

    // So does the time: a minute after the last failure.
    server.route("GET", "/search", hangUp);
    // The answer set the count back to 0, so the full number of failures is needed to raise the
    // hold again.
    for (int i = 0; i < unreachableAfter; ++i)
        EXPECT_EQ(search(), iTunesError::Kind::transport);
    // Sleeping on this clock moves its time on. The hold is checked a second before its end and
    // again at the end, which pins the limit from both sides.
    syncWait(clock->sleep(unreachableRetry - 1s));
    EXPECT_TRUE(wire.holdsBackgroundOff());
    syncWait(clock->sleep(1s));
    EXPECT_FALSE(wire.holdsBackgroundOff());
    // One more failure holds it off again for a minute.
    EXPECT_EQ(search(), iTunesError::Kind::transport);
    // One failure is enough here, where the loop above needed unreachableAfter of them: the time
    // ended the hold, but no answer had broken the row of failures.
    EXPECT_TRUE(wire.holdsBackgroundOff());
}

// A merged search asks twice, for software and then for iPadSoftware. The second request may only
// add to the first, so its failure is swallowed while a failure of the first is thrown.
TEST_F(AppStoreClientTest, MergedSearchAppendsNewIpadRecordsAndToleratesTheirFailure)
{
    // The routed reply serves the first request and the queued one the second.
    server.route("GET", "/search", FakeReply::json(searchReply({1, 2, 3})));
    server.enqueue("GET", "/search", FakeReply::json(searchReply({3, 4, 1, 5})));
    // From the second reply 3 and 1 are known already and dropped, while 4 and 5 are appended in
    // their order: {1, 2, 3} and {3, 4, 1, 5} give {1, 2, 3, 4, 5}.
    EXPECT_EQ(idsOf(syncWait(client.searchAppsMerged(QStringLiteral("chess"), QStringLiteral("gb"), 500, {}))),
              (QList<qint64>{1, 2, 3, 4, 5}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query().queryItemValue(QStringLiteral("entity")), QStringLiteral("software"));
    EXPECT_EQ(requests[1].query().queryItemValue(QStringLiteral("entity")), QStringLiteral("iPadSoftware"));
    EXPECT_EQ(requests[1].query().queryItemValue(QStringLiteral("media")), QStringLiteral("software"));
    // The caller asked for 500 and 200 was sent: the limit is cut before the request is built.
    EXPECT_EQ(requests[0].query().queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));

    server.route("GET", "/search", FakeReply::json(searchReply({7, 8}))); // replaces the script above
    server.enqueue("GET", "/search", FakeReply::json("{}", 500));
    // The first request brings 7 and 8 and the second fails with a 500, which leaves the first
    // list as the result.
    EXPECT_EQ(idsOf(syncWait(client.searchAppsMerged(QStringLiteral("chess"), QStringLiteral("gb"), 50, {}))),
              (QList<qint64>{7, 8}));

    // With no queued reply behind it the route answers every request, so this time the first one
    // fails as well, and that reaches the caller.
    server.route("GET", "/search", FakeReply::json("{}", 500));
    EXPECT_EQ(failure([&] { return client.searchAppsMerged(QStringLiteral("chess"), QStringLiteral("gb"), 50, {}); }),
              iTunesError::Kind::http);
}

TEST_F(AppStoreClientTest, LookupSendsNothingForNoRealIdsAndSharesTheSearchPacer)
{
    EXPECT_TRUE(syncWait(client.lookupApps({}, QStringLiteral("us"), {})).isEmpty());
    // Ids below 1 are dropped before sending, and when none is left the result is empty without a
    // request.
    EXPECT_TRUE(syncWait(client.lookupApps({-1, 0}, QStringLiteral("us"), {})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    server.route("GET", "/lookup", FakeReply::json(fixture("lookup-reply.json")));
    server.route("GET", "/search", FakeReply::json(searchReply({1})));
    // Run first to take the pacer's free slot, so that the look-up after it has to wait.
    syncWait(client.searchApps(QStringLiteral("tide"), QStringLiteral("us"), 5, {}));
    const QList<AppStoreApp> apps = syncWait(client.lookupApps({4444444444, -3, 555555}, QStringLiteral("us"), {}));
    EXPECT_EQ(idsOf(apps), QList<qint64>{4444444444});

    const auto request = server.requests().last();
    EXPECT_EQ(request.path(), QStringLiteral("/lookup"));
    // Of the three ids asked for, -3 is left out and the others go in one request, joined by a
    // comma in the order given.
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
              QStringLiteral("4444444444,555555"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("entity")), QStringLiteral("software"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("country")), QStringLiteral("us"));
    // The look-up waited out the search's spacing: one pacer for both.
    EXPECT_EQ(clock->sleeps, QList<std::chrono::milliseconds>{AppStoreClient::searchSpacing});

    server.route("GET", "/lookup", FakeReply::json("not json"));
    EXPECT_EQ(failure([&] { return client.lookupApps({1}, QStringLiteral("us"), {}); }), iTunesError::Kind::decoding);
}

TEST_F(AppStoreClientTest, HintMemoAsksOncePerTextAndStorefront)
{
    const QString path = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    server.route("GET", path, FakeReply::text(fixture("hints.plist")));

    // The text is trimmed and lower-cased before it is used, so "  Yoga\n" and the plain "yoga"
    // asked next are one entry, and the server is asked once.
    const auto first = syncWait(client.searchHints(QStringLiteral("  Yoga\n"), 143441, {}));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->first(), QStringLiteral("yoga"));
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("yoga"), 143441, {})), first);
    EXPECT_EQ(server.requestCount("GET", path), 1);

    const auto request = server.requests().first();
    // The normalised text is also what goes out, not the text as typed.
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("term")), QStringLiteral("yoga"));
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("clientApplication")), QStringLiteral("Software"));
    // The storefront travels in this header and the address is the same for all of them, so the
    // memo has to be keyed by storefront as well as by text.
    EXPECT_EQ(request.header("X-Apple-Store-Front"), QByteArray("143441,29"));

    syncWait(client.searchHints(QStringLiteral("yoga"), 143444, {})); // another storefront asks again
    EXPECT_EQ(server.requestCount("GET", path), 2);

    // Trimmed, " y " is a single character and too short to ask for. The answer is no value, and
    // the count checked next stays at 2.
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral(" y "), 143441, {})), std::nullopt);
    EXPECT_EQ(server.requestCount("GET", path), 2);

    // Failures are not remembered; an empty answer is.
    server.route("GET", path, FakeReply::text("<html>busy</html>", 503));
    // The lenient read reports a failed request as no value. Nothing is stored for it, which is
    // why the next ask for "chess" reaches the server.
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("chess"), 143441, {})), std::nullopt);
    server.route("GET", path, FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("chess"), 143441, {})), QStringList());
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("chess"), 143441, {})), QStringList());
    // Two requests from before, one for the 503 and one for the empty answer make 4; the last ask
    // was served from the memo.
    EXPECT_EQ(server.requestCount("GET", path), 4);
}

TEST_F(AppStoreClientTest, ConcurrentAsksForOneTextShareOneRequest)
{
    // Keywords measured side by side probe the same prefixes; each repeat would cost another pacer slot.
    const QString path = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    server.route("GET", path, FakeReply::text(fixture("hints.plist")));

    // QCoro tasks start to run at the call, so all three asks are under way before the first is
    // awaited. Awaiting each in turn would test the memo and not the sharing.
    auto first = client.searchHints(QStringLiteral("yoga"), 143441, {});
    auto second = client.searchHints(QStringLiteral(" Yoga"), 143441, {});
    auto otherStorefront = client.searchHints(QStringLiteral("yoga"), 143444, {});
    // From here on this local list hides the fixture's cache of the same name.
    const auto hints = syncWait(std::move(first));
    ASSERT_TRUE(hints.has_value());
    EXPECT_EQ(syncWait(std::move(second)), hints);
    EXPECT_EQ(syncWait(std::move(otherStorefront)), hints);
    // Three asks and two requests: " Yoga" joined the first, and the other storefront needed one
    // of its own.
    EXPECT_EQ(server.requestCount("GET", path), 2);

    // A cancelled first asker does not leave the others without hints.
    Velmora::Support::CancelSource cancel;
    // This asker comes first and would own the request; the second joins it before the
    // cancellation, so the cancelled one has a follower to leave behind.
    auto cancelled = client.searchHints(QStringLiteral("chess"), 143441,
                                        {Velmora::Support::FetchPriority::user, cancel.token()});
    auto joined = client.searchHints(QStringLiteral("chess"), 143441, {});
    cancel.cancel();
    // Cancelling ends only the asker's own wait, with no value and no exception; the joined ask
    // below still gets the list.
    EXPECT_EQ(syncWait(std::move(cancelled)), std::nullopt);
    EXPECT_EQ(syncWait(std::move(joined)), hints);
    EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("chess"), 143441, {})), hints); // remembered now
}

TEST_F(AppStoreClientTest, TheRequestLogNamesEachRequestItsPriorityWhoAskedAndWhetherItWent)
{
    QStringList lines;
    // The sink belongs to the class and not to the client, and this one refers to a local list, so
    // it has to be taken out again before the test ends.
    RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    server.route("GET", "/search", FakeReply::json(searchReply({1})));
    server.route("GET", "/WebObjects/MZSearchHints.woa/wa/hints", FakeReply::text(fixture("hints.plist")));
    const auto ahead = Velmora::Support::FetchContext::forBackground("AppStore.refresh");
    const auto asked = Velmora::Support::FetchContext::forUser("SuggestionStore.hints");

    // The comma and the space in the term show that the log writes the address in its encoded
    // form.
    syncWait(client.searchApps(QStringLiteral("habit, tracker"), QStringLiteral("us"), 200, ahead));
    auto first = client.searchHints(QStringLiteral("yoga"), 143441, asked);
    // An empty context counts as a user's and has no name, which the log shows as "-".
    auto second = client.searchHints(QStringLiteral("yoga"), 143441, {});
    syncWait(std::move(first));
    syncWait(std::move(second));
    // The answer is known by now, so this ask is written as "cache", with the priority and the
    // name of the one asking now.
    syncWait(client.searchHints(QStringLiteral("yoga"), 143441, ahead));
    RequestLog::setSink({});

    const QString hints = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints?clientApplication=Software&term=yoga");
    ASSERT_EQ(lines.size(), 4);
    // All four lines bear the same time: the hints did not wait behind the search, and the shared
    // and remembered asks cost no wait of their own.
    EXPECT_EQ(lines[0], "2026-03-01T12:00:00.000Z search background AppStore.refresh sent "
                        "/search?term=habit%2C%20tracker&country=us&media=software&entity=software&limit=200");
    // The second ask (which names no one) joins the first, whichever of the two is written first.
    QStringList shared = lines.mid(1, 2);
    shared.sort();
    EXPECT_EQ(shared, (QStringList{"2026-03-01T12:00:00.000Z hints user - joined " + hints,
                                   "2026-03-01T12:00:00.000Z hints user SuggestionStore.hints sent " + hints}));
    EXPECT_EQ(lines[3], "2026-03-01T12:00:00.000Z hints background AppStore.refresh cache " + hints);
}

// There are two ways to read hints: requestHints() throws when the request fails, so that a
// measurement does not take a failure for an empty list, and searchHints() turns the same failure
// into no value.
TEST_F(AppStoreClientTest, AFailedHintRequestIsAnErrorForMeasurementsNotAnEmptyList)
{
    const QString path = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    FakeReply hangUp;
    hangUp.hangUp = true;
    // Both a 503 and a 404 count as failures here, whereas a page of HTML with a good status is an
    // answer that cannot be read.
    const struct
    {
        const char *name;
        FakeReply reply;
        iTunesError::Kind kind;
    } cases[] = {
        {"failing status", FakeReply::text("<html>busy</html>", 503), iTunesError::Kind::http},
        {"client error status", FakeReply::text("", 404), iTunesError::Kind::http},
        {"connection closed", hangUp, iTunesError::Kind::transport},
        {"unreadable reply", FakeReply::text("<html>maintenance</html>"), iTunesError::Kind::decoding},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        server.route("GET", path, row.reply);
        // Two askers of one text share the request and both see it fail.
        auto first = client.requestHints(QStringLiteral("chess"), 143441, {});
        auto second = client.requestHints(QStringLiteral("chess"), 143441, {});
        // A task can only be moved, so the callable hands over the one already started; failure()
        // calls it once.
        EXPECT_EQ(failure([&] { return std::move(first); }), row.kind);
        EXPECT_EQ(failure([&] { return std::move(second); }), row.kind);
        // Asks the server anew, as the shared request has ended and its failure was not stored.
        EXPECT_EQ(syncWait(client.searchHints(QStringLiteral("chess"), 143441, {})), std::nullopt);
    }
    // Four kinds of failure, each met by three askers, left nothing in the cache.
    EXPECT_EQ(hints->size(), 0);

    // A real answer without hints is an empty list, and a text too short to ask is none.
    server.route("GET", path, FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
    // The same text that failed in every row now gets its answer, an empty list, which is a value
    // and differs from the missing one below.
    EXPECT_EQ(syncWait(client.requestHints(QStringLiteral("chess"), 143441, {})), QStringList());
    EXPECT_EQ(syncWait(client.requestHints(QStringLiteral(" c "), 143441, {})), std::nullopt);
}

TEST_F(AppStoreClientTest, HintsAreNotAskedForASingleCharacterOfSeveralCodeUnits)
{
    const QString path = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    server.route("GET", path, FakeReply::text(fixture("hints.plist")));

    // One character each, though each takes two UTF-16 code units.
    for (const char *single : {"\xF0\x9F\x98\x80", "e\xCC\x81", " \xF0\x9F\x8E\xB5\n"})
        EXPECT_EQ(syncWait(client.searchHints(QString::fromUtf8(single), 143441, {})), std::nullopt) << single;
    EXPECT_EQ(server.requestCount("GET", path), 0);

    // With a letter behind the emoji there are two characters, enough to ask. The literal is split
    // because "a" is a hexadecimal digit and would otherwise be read as part of the escape before
    // it.
    EXPECT_TRUE(syncWait(client.searchHints(QString::fromUtf8("\xF0\x9F\x98\x80" "a"), 143441, {})).has_value());
    EXPECT_EQ(server.requestCount("GET", path), 1);
}

TEST(HintsCache, ForgetsTheLeastRecentlyUsedBeyondItsCapacity)
{
    // Room for two entries, so the third insertion below has to push one out.
    HintsCache cache(2);
    cache.insert(1, QStringLiteral("a"), {QStringLiteral("a1")});
    // An empty list is stored like any other answer.
    cache.insert(1, QStringLiteral("b"), {});
    // Reading counts as use: it puts "a" in front of "b", although "a" was inserted first, and so
    // decides which entry goes next.
    EXPECT_TRUE(cache.value(1, QStringLiteral("a")).has_value()); // "a" is now the most recent
    // The same text under another storefront is an entry of its own and does not replace the
    // first.
    cache.insert(2, QStringLiteral("a"), {QStringLiteral("a2")});
    EXPECT_EQ(cache.size(), 2);
    // No value means the entry is gone; had it been kept, its empty list would have come back.
    EXPECT_EQ(cache.value(1, QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(cache.value(1, QStringLiteral("a")), QStringList{QStringLiteral("a1")});
    EXPECT_EQ(cache.value(2, QStringLiteral("a")), QStringList{QStringLiteral("a2")});
}

TEST_F(AppStoreClientTest, ReviewFeedsNeverThrowAndStopAtAnEmptyPage)
{
    const QString page1 = QStringLiteral("/us/rss/customerreviews/page=1/id=123/sortby=mostrecent/json");
    const QString page2 = QStringLiteral("/us/rss/customerreviews/page=2/id=123/sortby=mostrecent/json");
    const QString page3 = QStringLiteral("/us/rss/customerreviews/page=3/id=123/sortby=mostrecent/json");
    server.route("GET", page1, FakeReply::json(fixture("reviews-several.json")));
    server.route("GET", page2, FakeReply::json(fixture("reviews-one.json")));
    server.route("GET", page3, FakeReply::json(R"({"feed":{}})"));

    // Page 2 is read alone and first, so that the longer read below finds it already kept.
    EXPECT_EQ(syncWait(client.fetchCustomerReviews(123, QStringLiteral("us"), 2, {})).size(), 1);
    const QList<AppReview> recent = syncWait(client.fetchRecentReviews(123, QStringLiteral("us"), 9, {}));
    // Three reviews from page 1 and one from page 2. Page 3 has no entries and ends the read,
    // although up to nine pages were allowed.
    ASSERT_EQ(recent.size(), 4);
    EXPECT_EQ(recent.first().title, QStringLiteral("Love it"));
    EXPECT_EQ(recent.last().rating, 4);
    EXPECT_EQ(server.requestCount("GET", page3), 1);
    // Page 2, read on its own first, is not read again for the recent reviews.
    EXPECT_EQ(server.requestCount("GET", page2), 1);
    // Pages 2, 1 and 3 went out once each, and none beyond the empty one.
    EXPECT_EQ(server.requests().size(), 3);

    // Past the hour the answers are kept for, the pages are asked for again.
    syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
    server.route("GET", page1, FakeReply::json("{}", 500));
    // A failing status gives an empty list here, and so does the unreadable body below; neither
    // throws.
    EXPECT_TRUE(syncWait(client.fetchCustomerReviews(123, QStringLiteral("us"), 1, {})).isEmpty());
    server.route("GET", page1, FakeReply::json("garbage"));
    EXPECT_TRUE(syncWait(client.fetchRecentReviews(123, QStringLiteral("us"), 1, {})).isEmpty());

    server.clearRequests();
    // An id below 1 and a country code with a path in it are turned down before a request is
    // built, as the empty record at the end shows.
    EXPECT_TRUE(syncWait(client.fetchCustomerReviews(-4, QStringLiteral("us"), 1, {})).isEmpty());
    EXPECT_TRUE(syncWait(client.fetchCustomerReviews(123, QStringLiteral("us/../x"), 1, {})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppStoreClientTest, TopChartPathAndFailures)
{
    server.route("GET", "/gb/rss/toppaidapplications/limit=100/genre=6014/json",
                 FakeReply::json(fixture("chart-several.json")));
    server.route("GET", "/gb/rss/topfreeapplications/limit=100/json", FakeReply::json(fixture("chart-single.json")));
    // The ids come back in the order of the feed, which is its ranking, and not sorted. A genre
    // adds its own segment to the path; without one, as in the next call, the segment is missing
    // altogether.
    EXPECT_EQ(syncWait(client.fetchTopChart(QStringLiteral("gb"), QStringLiteral("toppaidapplications"), 6014, 100, {})),
              (QList<qint64>{30, 10, 20}));
    EXPECT_EQ(syncWait(client.fetchTopChart(QStringLiteral("gb"), QStringLiteral("topfreeapplications"),
                                            std::nullopt, 100, {})),
              QList<qint64>{4444444444});
    EXPECT_TRUE(syncWait(client.fetchTopChart(QStringLiteral("gb"), QStringLiteral("topgrossingapplications"),
                                              std::nullopt, 100, {}))
                    .isEmpty()); // 404 from the fake server
    // A feed name cannot add path segments.
    server.clearRequests();
    // The slashes are escaped as %2F, so the whole name stays a single segment and the request
    // does not climb to /lookup.
    syncWait(client.fetchTopChart(QStringLiteral("gb"), QStringLiteral("x/../../lookup"), std::nullopt, 10, {}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path(), QStringLiteral("/gb/rss/x%2F..%2F..%2Flookup/limit=10/json"));
}

TEST_F(AppStoreClientTest, ProductPageRetriesA429AfterTheBackOff)
{
    const QString path = QStringLiteral("/us/app/id123");
    // Replies are served in the order they were queued: the refusal first, then the page for the
    // retry.
    server.enqueue("GET", path, FakeReply::text("slow down", 429));
    server.enqueue("GET", path, FakeReply::text("<html>\"subtitle\":\"Calm\"</html>"));
    const std::optional<QString> page = syncWait(client.fetchProductPage(123, QStringLiteral("us"), {}));
    ASSERT_TRUE(page.has_value());
    // Works on the text already fetched, which is why the request count below is still 2.
    EXPECT_EQ(AppStoreClient::fetchSubtitle(*page), QStringLiteral("Calm"));
    EXPECT_EQ(server.requestCount("GET", path), 2);
    EXPECT_EQ(clock->sleeps, QList<std::chrono::milliseconds>{5s}); // the back-off also covers the pacer's 5 s

    const auto request = server.requests().first();
    // The page is asked for with the headers a browser would send.
    EXPECT_TRUE(request.header("User-Agent").startsWith("Mozilla/5.0"));
    EXPECT_EQ(request.header("Accept"), QByteArray("text/html,application/xhtml+xml"));
    EXPECT_EQ(request.header("Accept-Language"), QByteArray("en-US,en;q=0.9"));
}

TEST_F(AppStoreClientTest, ProductPageGivesUpAfterTwoRetriesAndHonoursRetryAfter)
{
    const QString path = QStringLiteral("/us/app/id123");
    FakeReply busy = FakeReply::text("no", 403);
    // Shorter than the pacer's spacing on purpose, so that both waits can be seen apart.
    busy.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "2"));
    server.route("GET", path, busy);
    EXPECT_EQ(syncWait(client.fetchProductPage(123, QStringLiteral("us"), {})), std::nullopt);
    // The first request and two retries; the third refusal gives no page and no exception.
    EXPECT_EQ(server.requestCount("GET", path), 3);
    // Retry-After 2 s, then the rest of the pacer's 5 s, twice.
    EXPECT_EQ(clock->sleeps, (QList<std::chrono::milliseconds>{2s, 3s, 2s, 3s}));

    server.clearRequests();
    // A 404 is final and not retried, hence the single request below.
    server.route("GET", path, FakeReply::text("gone", 404));
    EXPECT_EQ(syncWait(client.fetchProductPage(123, QStringLiteral("us"), {})), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);
    // An id below 1 is refused without a request, so the count stays at 1.
    EXPECT_EQ(syncWait(client.fetchProductPage(-1, QStringLiteral("us"), {})), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);
}

// The request functions tell "there is none" from "could not be read": a 404 is an answer and
// gives an empty result, while other failures throw. The fetch functions next to them give the
// empty result for both.
TEST_F(AppStoreClientTest, ReadsForFiguresTellAFailedPageFromAnEmptyOne)
{
    const QString reviews = QStringLiteral("/us/rss/customerreviews/page=1/id=123/sortby=mostrecent/json");
    const QString page = QStringLiteral("/us/app/id123");
    const struct
    {
        const char *what;
        FakeReply reply;
        bool fails; // else: no reviews, no page
    } cases[] = {
        {"not there", FakeReply::text("gone", 404), false},
        {"server error", FakeReply::text("down", 500), true},
        {"refused", FakeReply::text("no", 403), true},
        {"unreadable feed", FakeReply::json("garbage"), true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // Each row's answers are read anew, past the hour the previous row's are kept for.
        syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
        server.route("GET", reviews, row.reply);
        server.route("GET", page, row.reply);
        // A flag stands in for EXPECT_THROW because whether the read throws depends on the row; in
        // the rows that do not fail, the check inside the try also asks for an empty result.
        bool reviewsFailed = false;
        try {
            EXPECT_TRUE(syncWait(client.requestCustomerReviews(123, QStringLiteral("us"), 1, {})).isEmpty());
        } catch (const iTunesError &) {
            reviewsFailed = true;
        }
        EXPECT_EQ(reviewsFailed, row.fails);
        // The lenient reads stay lenient.
        EXPECT_TRUE(syncWait(client.fetchCustomerReviews(123, QStringLiteral("us"), 1, {})).isEmpty());
        if (QString(row.what) == QLatin1String("unreadable feed"))
            continue; // a page is HTML: any 2xx body is one
        bool pageFailed = false;
        try {
            // In the rows that do not fail, no page is the right answer; in the others this throws
            // before the comparison is made.
            EXPECT_EQ(syncWait(client.requestProductPage(123, QStringLiteral("us"), {})), std::nullopt);
        } catch (const iTunesError &) {
            pageFailed = true;
        }
        EXPECT_EQ(pageFailed, row.fails);
        EXPECT_EQ(syncWait(client.fetchProductPage(123, QStringLiteral("us"), {})), std::nullopt);
    }
    // The time was not moved on after the last unreadable feed, so getting a review here shows
    // that a failed read is not kept.
    server.route("GET", reviews, FakeReply::json(fixture("reviews-one.json")));
    EXPECT_EQ(syncWait(client.requestCustomerReviews(123, QStringLiteral("us"), 1, {})).size(), 1);
}

// Review pages and product pages are read by several research features for the same apps: each
// address goes out once while its answer is fresh.
TEST_F(AppStoreClientTest, AReviewOrProductPageIsReadOncePerAddressWhileItsAnswerIsFresh)
{
    using Read = std::function<QCoro::Task<bool>(qint64 id)>;
    // Both kinds of page go through the same steps below. The readers are coroutine lambdas that
    // reach the client through their captured this, so the closures must outlive their tasks; this
    // array keeps them until the end of the test.
    const struct
    {
        const char *what;
        QString path; // of app 123; app 124 has its own
        QString otherPath;
        FakeReply reply;
        // Reduces each kind's own result to whether the expected content arrived, so that one loop
        // can drive both.
        Read read;
    } kinds[] = {
        {"review page", QStringLiteral("/us/rss/customerreviews/page=1/id=123/sortby=mostrecent/json"),
         QStringLiteral("/us/rss/customerreviews/page=1/id=124/sortby=mostrecent/json"),
         FakeReply::json(fixture("reviews-several.json")),
         [this](qint64 id) -> QCoro::Task<bool> {
             const QList<AppReview> reviews = co_await client.requestCustomerReviews(id, QStringLiteral("us"), 1, {});
             // Three is the number of reviews in the routed fixture.
             co_return reviews.size() == 3;
         }},
        {"product page", QStringLiteral("/us/app/id123"), QStringLiteral("/us/app/id124"),
         FakeReply::text(fixture("product-page.html")),
         [this](qint64 id) -> QCoro::Task<bool> {
             const std::optional<QString> page = co_await client.requestProductPage(id, QStringLiteral("us"), {});
             co_return page && page->contains(QStringLiteral("Calm Breath"));
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.what);
        server.clearRequests();
        server.route("GET", kind.path, kind.reply);
        server.route("GET", kind.otherPath, kind.reply);
        QStringList lines;
        RequestLog::setSink([&lines](const QString &line) { lines.append(line); });

        // All three reads are started before any is awaited: the second finds the first under way
        // and joins it, and the third has another address and goes out by itself.
        auto first = kind.read(123);
        auto second = kind.read(123);
        auto other = kind.read(124);
        EXPECT_TRUE(syncWait(std::move(first)));
        EXPECT_TRUE(syncWait(std::move(second)));
        EXPECT_TRUE(syncWait(std::move(other)));
        // The earlier reads are finished by now, so this one is served from the kept answer and
        // not by joining.
        EXPECT_TRUE(syncWait(kind.read(123)));
        EXPECT_EQ(server.requestCount("GET", kind.path), 1);
        EXPECT_EQ(server.requestCount("GET", kind.otherPath), 1);
        // The shared and the kept answers are in the log as such.
        EXPECT_EQ(lines.filter(QStringLiteral(" joined ") + kind.path).size(), 1);
        EXPECT_EQ(lines.filter(QStringLiteral(" cache ") + kind.path).size(), 1);
        // The list the sink writes to ends with this round of the loop, so the sink has to go
        // before it.
        RequestLog::setSink({});

        // An hour on, the page is read again; a read that fails is not kept, so the next one asks anew.
        syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
        server.route("GET", kind.path, FakeReply::text("down", 500));
        EXPECT_THROW(syncWait(kind.read(123)), iTunesError);
        server.route("GET", kind.path, kind.reply);
        EXPECT_TRUE(syncWait(kind.read(123)));
        // The first read, the failed one and the one after it. Had the failure been kept, the last
        // would not have gone out and the count would be 2.
        EXPECT_EQ(server.requestCount("GET", kind.path), 3);
        syncWait(clock->sleep(AppStoreClient::pagesKeptFor));
    }
}

// A person's ask does not wait behind background work queued at the pacer for the same page, and
// the page still goes out once.
TEST_F(AppStoreClientTest, APersonsAskForAPageQueuedInTheBackgroundGoesFirstAndAlone)
{
    // Time stands still on this clock until the test moves it, so requests stay queued at the
    // pacer for as long as the test needs them there.
    auto manual = std::make_shared<Velmora::Support::ManualClock>();
    // Has pacers of its own, separate from those of the fixture's client, but sends to the same
    // server.
    AppStoreClient paced{http, manual, AppStoreEndpoints::allAt(server.baseUrl()), hints};
    const QString ahead = QStringLiteral("/us/rss/customerreviews/page=1/id=7/sortby=mostrecent/json");
    const QString shared = QStringLiteral("/us/rss/customerreviews/page=1/id=8/sortby=mostrecent/json");
    const QString queued = QStringLiteral("/us/rss/customerreviews/page=1/id=9/sortby=mostrecent/json");
    for (const QString &path : {ahead, shared, queued})
        server.route("GET", path, FakeReply::json(fixture("reviews-one.json")));
    const auto background = Velmora::Support::FetchContext::forBackground("MonetizationStore.compute");
    const auto user = Velmora::Support::FetchContext::forUser("MarketStore.loadCategorySummary");

    // Goes out at once, since the pacer is free, and makes the two after it wait.
    auto first = paced.requestCustomerReviews(7, QStringLiteral("us"), 1, background);
    // Queued before the page the person will ask for, so that being lifted and merely keeping
    // one's turn give different orders.
    auto waiting = paced.requestCustomerReviews(9, QStringLiteral("us"), 1, background);
    auto behind = paced.requestCustomerReviews(8, QStringLiteral("us"), 1, background);
    EXPECT_EQ(syncWait(std::move(first)).size(), 1);
    // Joins the background read of page 8, which is last in the queue, and lifts it over page 9.
    auto asked = paced.requestCustomerReviews(8, QStringLiteral("us"), 1, user);
    // One spacing opens one slot, so only one of the two waiting pages can go.
    manual->advance(AppStoreClient::reviewsSpacing);
    EXPECT_EQ(syncWait(std::move(asked)).size(), 1);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().path(), shared) << "the person's ask went next";

    // Time for every read still queued to have its turn; the background asker of the same page has
    // its answer without a request of its own.
    manual->advance(AppStoreClient::reviewsSpacing * 3);
    EXPECT_EQ(syncWait(std::move(behind)).size(), 1);
    EXPECT_EQ(syncWait(std::move(waiting)).size(), 1);
    QStringList paths;
    for (const auto &request : server.requests())
        paths.append(request.path());
    // Four asks and three requests: page 8 went once, ahead of page 9, which had been queued
    // before it.
    EXPECT_EQ(paths, (QStringList{ahead, shared, queued}));
}

TEST_F(AppStoreClientTest, CancelledWorkStopsBeforeTheRequest)
{
    server.route("GET", "/search", FakeReply::json(searchReply({1})));
    Velmora::Support::CancelSource source;
    // Cancelled before any call is made, so a request recorded below could only come from ignoring
    // the token.
    source.cancel();
    const Velmora::Support::FetchContext cancelled{Velmora::Support::FetchPriority::user, source.token()};
    // Cancellation has an exception type of its own and is no iTunesError, so failure() would not
    // catch it. The lenient page read below gives no value instead.
    EXPECT_THROW(syncWait(client.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 5, cancelled)),
                 Velmora::Support::CancelledError);
    EXPECT_EQ(syncWait(client.fetchProductPage(5, QStringLiteral("us"), cancelled)), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppStoreClientTest, TheContextsPriorityReachesThePacer)
{
    auto manual = std::make_shared<Velmora::Support::ManualClock>();
    AppStoreClient paced{http, manual, AppStoreEndpoints::allAt(server.baseUrl()), hints};
    server.route("GET", "/search", FakeReply::json(searchReply({1})));
    // A context left at its defaults has the user's priority; the background one is derived from
    // it.
    const Velmora::Support::FetchContext user;
    const Velmora::Support::FetchContext background = user.background();

    // Takes the free slot at once in spite of its low priority, as nothing else is waiting yet.
    auto first = paced.searchApps(QStringLiteral("first"), QStringLiteral("us"), 5, background);
    auto later = paced.searchApps(QStringLiteral("later"), QStringLiteral("us"), 5, background);
    // Asked for last but due before "later", which has the lower priority.
    auto urgent = paced.searchApps(QStringLiteral("urgent"), QStringLiteral("us"), 5, user);
    syncWait(std::move(first));
    // Opens a single slot, which the urgent search has to take; the next advance makes room for
    // the one left.
    manual->advance(AppStoreClient::searchSpacing);
    syncWait(std::move(urgent));
    manual->advance(AppStoreClient::searchSpacing);
    syncWait(std::move(later));

    QStringList terms;
    for (const auto &request : server.requests())
        terms.append(request.query().queryItemValue(QStringLiteral("term")));
    EXPECT_EQ(terms, (QStringList{"first", "urgent", "later"}));
}

// A person asking for hints that background work has waiting at the pacer shares that request and
// lifts it: it goes in the next slot, ahead of the background requests queued before it, once.
TEST_F(AppStoreClientTest, APersonSharingAWaitingBackgroundHintRequestLiftsIt)
{
    QStringList lines;
    RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    auto manual = std::make_shared<Velmora::Support::ManualClock>();
    AppStoreClient paced{http, manual, AppStoreEndpoints::allAt(server.baseUrl()), hints};
    const QString path = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    server.route("GET", path, FakeReply::text(fixture("hints.plist")));
    const auto background = Velmora::Support::FetchContext::forBackground("SuggestionStore.relatedSearches");

    auto first = paced.searchHints(QStringLiteral("first"), 143441, background); // at once
    // Stands ahead of the shared request in the queue, which makes the lift visible in the order
    // of the terms.
    auto other = paced.searchHints(QStringLiteral("other"), 143441, background);
    auto waiting = paced.searchHints(QStringLiteral("shared"), 143441, background);
    auto person = paced.searchHints(QStringLiteral("shared"), 143441,
                                    Velmora::Support::FetchContext::forUser("AppStore.refreshApp"));
    syncWait(std::move(first));
    // Advances one spacing at a time, a slot for each of the two requests still waiting.
    for (int slot = 0; slot < 2; ++slot)
        manual->advance(AppStoreClient::hintsSpacing);
    EXPECT_TRUE(syncWait(std::move(person)).has_value());
    EXPECT_TRUE(syncWait(std::move(waiting)).has_value());
    syncWait(std::move(other));
    RequestLog::setSink({});

    QStringList terms;
    for (const auto &request : server.requests())
        terms.append(request.query().queryItemValue(QStringLiteral("term")));
    // Four asks made three requests, with "shared" sent once and before "other".
    EXPECT_EQ(terms, (QStringList{"first", "shared", "other"}));
    // The log tells the priority the request went at.
    const QString sent = QStringLiteral(" hints user SuggestionStore.relatedSearches sent ") + path
                         + QStringLiteral("?clientApplication=Software&term=shared");
    // Compared from the end of the line, which leaves out the time at its start.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&sent](const QString &line) { return line.endsWith(sent); }))
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AppStoreClientTest, RetryAfterHoldsTheSearchAndLookupPacerToo)
{
    auto manual = std::make_shared<Velmora::Support::ManualClock>();
    AppStoreClient paced{http, manual, AppStoreEndpoints::allAt(server.baseUrl()), hints};
    const auto user = Velmora::Support::FetchPriority::user;
    // A 429 with the given Retry-After, which may be a number of seconds or an HTTP date.
    const auto refusal = [](const QByteArray &retryAfter) {
        FakeReply busy = FakeReply::text("slow down", 429);
        busy.headers.append({"Retry-After", retryAfter});
        return busy;
    };
    server.route("GET", "/lookup", FakeReply::json(searchReply({2})));

    // Seconds: the lookup after a refused search waits the 20 s asked for, not the 3.3 s spacing.
    server.route("GET", "/search", refusal("20"));
    EXPECT_EQ(failure([&] { return paced.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 5, {}); }),
              iTunesError::Kind::http);
    // Queued after the refusal at the pacer that searches and look-ups share, so the pause asked
    // of the search holds it too.
    auto lookup = paced.lookupApps({2}, QStringLiteral("us"), {});
    manual->advance(AppStoreClient::searchSpacing);
    // The usual spacing has passed and the look-up is still waiting: the longer pause counts.
    EXPECT_EQ(paced.searchPacer().waiting(user), 1);
    // The rest of the 20 s, 16.7 s after a spacing of 3.3 s; the pause runs from the refusal and
    // is not added to the spacing.
    manual->advance(20s - AppStoreClient::searchSpacing);
    EXPECT_EQ(idsOf(syncWait(std::move(lookup))), QList<qint64>{2});

    // An HTTP date, from a lookup, holds the search; a year is cut to the longest pause.
    manual->advance(AppStoreClient::searchSpacing);
    // The date is taken from the manual clock, 40 s ahead of its present time, because the pause
    // is measured against that clock and not the system's.
    server.route("GET", "/lookup",
                 refusal(manual->now().addSecs(40).toUTC().toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                             .toLatin1()));
    EXPECT_EQ(failure([&] { return paced.lookupApps({2}, QStringLiteral("us"), {}); }), iTunesError::Kind::http);
    // Routed before the search is started; it is the answer the search gets once the 40 s are
    // over.
    server.route("GET", "/search", refusal("31536000"));
    auto search = paced.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 5, {});
    // At 39 s the search is still held, and the second that follows lets it go.
    manual->advance(39s);
    EXPECT_EQ(paced.searchPacer().waiting(user), 1);
    manual->advance(1s);
    // The search went out and was refused in its turn, which starts the long pause tested next.
    EXPECT_EQ(failure([&] { return std::move(search); }), iTunesError::Kind::http);
    server.route("GET", "/search", FakeReply::json(searchReply({1})));
    auto after = paced.searchApps(QStringLiteral("yoga"), QStringLiteral("us"), 5, {});
    // The year asked for is cut to maxPause: a second before that the search is still waiting, and
    // at the limit it goes.
    manual->advance(RateLimiter::maxPause - 1s);
    EXPECT_EQ(paced.searchPacer().waiting(user), 1);
    manual->advance(1s);
    EXPECT_EQ(idsOf(syncWait(std::move(after))), QList<qint64>{1});
}

TEST_F(AppStoreClientTest, BasePathPrefixesAreKept)
{
    // The base ends in a slash and the expected path has no doubled one, so prefix and path are
    // joined with a single slash.
    AppStoreClient prefixed{http, clock, AppStoreEndpoints::allAt(server.url(QStringLiteral("/mirror/"))), hints};
    server.route("GET", "/mirror/fr/app/id77", FakeReply::text("<html></html>"));
    EXPECT_EQ(syncWait(prefixed.fetchProductPage(77, QStringLiteral("fr"), {})), QStringLiteral("<html></html>"));
}

TEST(AppStoreEndpoints, PublicHostsUnlessTheEnvironmentSaysOtherwise)
{
    // Clears what the shell running the tests may have set, as the defaults only show without
    // these variables.
    qunsetenv("VELMORA_ITUNES_URL");
    qunsetenv("VELMORA_HINTS_URL");
    qunsetenv("VELMORA_APPS_URL");
    const AppStoreEndpoints defaults = AppStoreEndpoints::fromEnvironment();
    EXPECT_EQ(defaults.itunes, QUrl(QStringLiteral("https://itunes.apple.com")));
    EXPECT_EQ(defaults.hints, QUrl(QStringLiteral("https://search.itunes.apple.com")));
    EXPECT_EQ(defaults.apps, QUrl(QStringLiteral("https://apps.apple.com")));

    qputenv("VELMORA_APPS_URL", "http://127.0.0.1:9/pages");
    // The second call sees the new value, so the environment is read each time and not once per
    // process. Nothing is sent to this address.
    EXPECT_EQ(AppStoreEndpoints::fromEnvironment().apps, QUrl(QStringLiteral("http://127.0.0.1:9/pages")));
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // run after this one.
    qunsetenv("VELMORA_APPS_URL");
}
