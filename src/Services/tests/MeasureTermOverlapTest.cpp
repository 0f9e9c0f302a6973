// The live measurement when its search has to wait its turn at the search pacer, as in a refresh of
// many keywords: the probe hints go out meanwhile, and everything else keeps the order of a lone
// measurement.
#include "Services/KeywordMeasurement.h"

#include "MeasurementFixtures.h"

#include "Services/AppStoreClient.h"
#include "Services/iTunesError.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace std::chrono_literals;
using Services::AppStoreClient;
using Services::TrackedRanking;
using Support::FakeReply;

namespace {

const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
const Support::FetchContext batch = Support::FetchContext{}.background();

FakeReply searchAnswer(int count)
{
    QJsonArray results;
    for (const Model::AppStoreApp &app : Services::Testing::resultList(count))
        results.append(QJsonObject{{"trackId", app.trackId}, {"trackName", app.trackName}, {"artworkUrl100", app.artworkUrl100}});
    return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
}

FakeReply hintsAnswer(const QStringList &terms)
{
    QJsonArray hints;
    for (const QString &term : terms)
        hints.append(QJsonObject{{"term", term}});
    return FakeReply::json(QJsonDocument(QJsonObject{{"hints", hints}}).toJson());
}

// The requests a server received, in order: "search <term>" or "hints <text>".
QStringList requestsOf(const Support::FakeHttpServer &server)
{
    QStringList seen;
    for (const auto &request : server.requests()) {
        const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
        seen.append((request.path() == hintsPath ? QStringLiteral("hints ") : QStringLiteral("search ")) + term);
    }
    return seen;
}

// Runs `task` to its end, moving the clock on in small steps between rounds of events.
template<class T>
T drive(Support::ManualClock &clock, QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = run();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.advance(100ms);
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// Processes events until the server has received `count` requests (the clock stands still).
void awaitRequests(const Support::FakeHttpServer &server, int count)
{
    EXPECT_TRUE(Support::waitUntil([&] { return server.requests().size() >= count; }))
        << "the server received " << server.requests().size() << " requests, not " << count;
}

// "meditation app" probes "meditation", then climbs the prefixes me, med, medi and medit, where
// autocomplete shows it.
void scriptMeditation(Support::FakeHttpServer &server)
{
    server.enqueue("GET", hintsPath, hintsAnswer({"meditation", "meditation app", "meditation music"}));
    for (int i = 0; i < 3; ++i)
        server.enqueue("GET", hintsPath, hintsAnswer({"mental health"}));
    server.enqueue("GET", hintsPath, hintsAnswer({"meditation app", "meditation timer"}));
}

class MeasureTermOverlapTest : public ::testing::Test
{
protected:
    QCoro::Task<TrackedRanking> measure(AppStoreClient &client, const QString &term = QStringLiteral("meditation app"))
    {
        return Services::measureTerm(term, Model::Country::lookup(QStringLiteral("gb")), 1002, std::nullopt,
                                     std::nullopt, batch, client);
    }

    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    AppStoreClient paced{http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                         std::make_shared<Services::HintsCache>()};
};

} // namespace

TEST_F(MeasureTermOverlapTest, WhileTheSearchWaitsTheProbeGoesOutAndTheFiguresStayTheSame)
{
    // The same term measured alone, where nothing waits: the reference figures and request order.
    Support::FakeHttpServer alone;
    AppStoreClient instant{http, std::make_shared<Services::Testing::InstantClock>(),
                           Services::AppStoreEndpoints::allAt(alone.baseUrl()), std::make_shared<Services::HintsCache>()};
    alone.route("GET", QStringLiteral("/search"), searchAnswer(45));
    scriptMeditation(alone);
    const TrackedRanking reference = Support::syncWait(measure(instant));
    const QStringList ladder{"hints meditation", "hints me", "hints med", "hints medi", "hints medit"};
    EXPECT_EQ(requestsOf(alone), QStringList{"search meditation app"} + ladder);
    EXPECT_EQ(reference.metrics.demand, 64); // shown first of two after five typed characters

    // In a batch another search holds the pacer: the probe is asked while this search waits.
    server.route("GET", QStringLiteral("/search"), searchAnswer(45));
    scriptMeditation(server);
    Support::syncWait(paced.searchApps(QStringLiteral("other"), QStringLiteral("gb"), 5, batch));
    auto measuring = measure(paced);
    awaitRequests(server, 2);
    EXPECT_EQ(requestsOf(server), (QStringList{"search other", "hints meditation"}));

    const TrackedRanking ranking = drive(*clock, std::move(measuring));
    EXPECT_EQ(requestsOf(server),
              (QStringList{"search other", "hints meditation", "search meditation app"} + ladder.mid(1)));
    EXPECT_EQ(ranking.metrics, reference.metrics);
    EXPECT_EQ(ranking.results.size(), 45);
}

TEST_F(MeasureTermOverlapTest, AFailedSearchEndsTheMeasurementAndAProbeStillWaitingIsNotSent)
{
    const struct
    {
        const char *name;
        int hintsAhead; // other hint requests queued before the probe
        QStringList probesSent;
    } cases[] = {
        {"the probe was answered before the search failed", 0, {"meditation"}},
        {"the probe still waited its turn", 5, {}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        Support::FakeHttpServer failing;
        auto manual = std::make_shared<Support::ManualClock>();
        AppStoreClient client{http, manual, Services::AppStoreEndpoints::allAt(failing.baseUrl()),
                              std::make_shared<Services::HintsCache>()};
        failing.enqueue("GET", QStringLiteral("/search"), searchAnswer(1));
        failing.enqueue("GET", QStringLiteral("/search"), FakeReply::json(R"({"errorMessage":"down"})", 503));
        failing.route("GET", hintsPath, hintsAnswer({"meditation app"}));

        Support::syncWait(client.searchApps(QStringLiteral("other"), QStringLiteral("gb"), 5, batch));
        std::vector<QCoro::Task<std::optional<QStringList>>> ahead;
        for (int i = 0; i < row.hintsAhead; ++i)
            ahead.push_back(client.requestHints(QStringLiteral("other %1").arg(i), 143444, batch));
        auto measuring = measure(client);
        awaitRequests(failing, 2); // the other search, and the probe or the first hint request ahead
        // The clock moves to the search's turn and stands there while the search fails.
        manual->advance(AppStoreClient::searchSpacing);
        ASSERT_TRUE(Support::waitUntil([&] { return measuring.isReady(); })) << "the failed search did not end the measurement";
        try {
            Support::syncWait(std::move(measuring));
            ADD_FAILURE() << "a measurement was reported without its search";
        } catch (const Services::iTunesError &error) {
            EXPECT_EQ(error.status, 503);
        }
        // The requests queued before it still go out; the withdrawn probe does not follow them.
        for (auto &request : ahead)
            drive(*manual, std::move(request));
        QStringList probes;
        for (const QString &request : requestsOf(failing)) {
            if (request.startsWith(QStringLiteral("hints ")) && !request.startsWith(QStringLiteral("hints other")))
                probes.append(request.mid(6));
        }
        EXPECT_EQ(probes, row.probesSent);
        EXPECT_EQ(client.hintsPacer().waiting(Support::FetchPriority::background), 0);
    }
}
