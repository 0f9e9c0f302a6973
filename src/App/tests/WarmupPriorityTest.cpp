#include "FakeStoreAppFixture.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Velmora;
using Support::FetchPriority;

namespace {

// The application, with the warm-up plan it installs, on an invented App Store that answers every
// search at once with one app, and on a clock that moves only when the test moves it.
class WarmupPriorityTest : public App::Testing::FakeStoreAppFixture<Support::ManualClock>
{
protected:
    WarmupPriorityTest()
    {
        server.route("GET", QStringLiteral("/search"), Support::FakeReply::json(R"({"resultCount":1,"results":[
            {"trackId":901,"trackName":"Mindful Habit Journal","artistName":"Someone","primaryGenreName":"Health & Fitness",
             "description":"gentle routines and mindful habits","averageUserRating":4.5,"userRatingCount":120}]})"));
        server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"),
                     Support::FakeReply::json(R"({"hints":[]})"));
    }

    // Runs the event loop, moving the clock one search slot at a time, until `done` holds or a
    // generous limit passes; whether it held.
    bool runUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(20'000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!done())
                clock->advance(Services::AppStoreClient::searchSpacing);
        }
        return done();
    }

    // The requests waiting at the client's pacers at each priority, every service together.
    int waitingAt(FetchPriority priority)
    {
        int waiting = 0;
        for (Services::RateLimiter *pacer : {&client.searchPacer(), &client.hintsPacer(), &client.reviewsPacer(),
                                             &client.chartsPacer(), &client.productPagePacer()})
            waiting += pacer->waiting(priority);
        return waiting;
    }

    // Moves the clock a search slot at a time until nothing has waited at a pacer or been on its
    // way for 30 slots (an answer may still bring more): the most that waited at each priority.
    struct Quiet
    {
        bool ended = false;
        int mostAtUser = 0;
        int mostInBackground = 0;
    };
    Quiet runWarmupToItsEnd()
    {
        Quiet result;
        int quietSlots = 0;
        QDeadlineTimer deadline(60'000);
        while (quietSlots < 30 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const int atUser = waitingAt(FetchPriority::user);
            const int inBackground = waitingAt(FetchPriority::background);
            result.mostAtUser = std::max(result.mostAtUser, atUser);
            result.mostInBackground = std::max(result.mostInBackground, inBackground);
            const bool busy = atUser + inBackground > 0 || client.requestsOnWire().isBusy();
            quietSlots = busy ? 0 : quietSlots + 1;
            if (!client.requestsOnWire().isBusy())
                clock->advance(Services::AppStoreClient::searchSpacing);
        }
        result.ended = quietSlots == 30;
        return result;
    }

    // A test app (no listing to look up) whose warm-up mines suggestions from its name and
    // description, then looks for competitors, trending terms and its space.
    static Model::TrackedApp::Data habitsApp()
    {
        Model::TrackedApp::Data data;
        data.name = QStringLiteral("Calm Habits Tracker");
        data.genre = QStringLiteral("Health & Fitness");
        data.appDescription = QStringLiteral("Build mindful routines with gentle reminders, mindful journaling, "
                                             "daily routines and gentle streaks that keep habits going.");
        return data;
    }

    // The terms of the App Store searches received so far, in order.
    QStringList searchedTerms() const { return server.queryValues(QStringLiteral("/search"), QStringLiteral("term")); }
};

} // namespace

// The warm-up searches at background priority through every store it calls: a person's search
// started while its searches queue at the App Store pacer goes out after at most the one request
// already on its way, not after the queue.
TEST_F(WarmupPriorityTest, APersonsSearchDuringTheWarmUpWaitsBehindAtMostOneOfItsRequests)
{
    auto app = create();
    ASSERT_TRUE(app);
    selectTestApp(*app, habitsApp());

    Services::RateLimiter &pacer = client.searchPacer();
    const auto queued = [&] { return pacer.waiting(FetchPriority::user) + pacer.waiting(FetchPriority::background); };
    ASSERT_TRUE(runUntil([&] { return queued() >= 3; })) << "the warm-up queues its searches";
    // A request already on its way may not have reached the server yet; counted before it does, it
    // would read as one more sent ahead of the person's search. The clock stands still meanwhile,
    // so the pacer lets nothing else go.
    QDeadlineTimer onItsWay(20'000);
    while (client.requestsOnWire().isBusy() && !onItsWay.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qsizetype sentBefore = searchedTerms().size();

    auto search = client.searchApps(QStringLiteral("person asks"), QStringLiteral("us"), 50,
                                    Support::FetchContext::forUser("WarmupPriorityTest.search"));
    ASSERT_TRUE(runUntil([&] { return search.isReady(); }));
    const QStringList sent = searchedTerms();
    const qsizetype asked = sent.indexOf(QStringLiteral("person asks"));
    ASSERT_GE(asked, sentBefore);
    EXPECT_LE(asked - sentBefore, 1) << "sent ahead of the person's search: "
                                     << sent.mid(sentBefore, asked - sentBefore).join(QStringLiteral(", ")).toStdString();
    quit(app);
}

// Every step of the warm-up, whichever store it calls, asks at background priority: from its start
// until its queues have stayed empty for a while, no request of it ever waits at user priority.
TEST_F(WarmupPriorityTest, NothingTheWarmUpAsksWaitsAtUserPriority)
{
    auto app = create();
    ASSERT_TRUE(app);
    selectTestApp(*app, habitsApp(), {QStringLiteral("habit tracker"), QStringLiteral("mindful routine")});

    const Quiet quiet = runWarmupToItsEnd();
    EXPECT_TRUE(quiet.ended) << "the warm-up's queues emptied";
    EXPECT_GT(quiet.mostInBackground, 1) << "the warm-up queued its requests";
    EXPECT_EQ(quiet.mostAtUser, 0);
    EXPECT_GT(searchedTerms().size(), 3);
    quit(app);
}
