#include "RankingScanFixture.h"

#include "Research/RankingScanCache.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;

namespace {

class RankingScanStoreTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        RankingScanFixture::SetUp();
        holdSuggestions({{QStringLiteral("habit tracker"), 5, false}});
        holdSubtitle(QStringLiteral("Gentle routines"));
    }
};

} // namespace

TEST_F(RankingScanStoreTest, AFreshCachedResultIsRestoredAndAStaleOneIsSweptAgain)
{
    QList<Model::AppKeywordRank> found;
    for (int index = 1; index <= 7; ++index)
        found.append(ranked(QStringLiteral("term %1").arg(index), index));
    cacheResult(found, {ranked(QStringLiteral("gap"), 0)});

    EXPECT_EQ(key(), QStringLiteral("rankscan|1000001|us"));
    const RankingScanState read = state();
    EXPECT_EQ(read.checked, 7);
    EXPECT_EQ(read.total, 7);
    EXPECT_TRUE(read.isRestored());
    EXPECT_EQ(read.missed.size(), 1);
    EXPECT_TRUE(scans->rankingScans().isEmpty()) << "reading changes nothing";

    scans->startRankingScan(app, false);
    EXPECT_EQ(scans->rankingScans().value(key()), read);
    EXPECT_FALSE(scans->hasRankingScanTask(key()));
    EXPECT_TRUE(searchedTerms().isEmpty());
    // Finished or restored: a start without force leaves it.
    scans->startRankingScan(app, false);
    EXPECT_EQ(scans->rankingScans().value(key()), read);

    // A day later the cached lists count for nothing, and a start sweeps anew.
    clock->advance(86400);
    makeStores();
    EXPECT_EQ(state(), RankingScanState{});
    scans->startRankingScan(app, false);
    EXPECT_TRUE(scans->hasRankingScanTask(key()));
    ASSERT_TRUE(waitForSweep());
    EXPECT_FALSE(searchedTerms().isEmpty());
    EXPECT_FALSE(state().isRestored());
}

TEST_F(RankingScanStoreTest, StartsQueueAndCancelsAsTheStateTableSays)
{
    addKeyword(app, QStringLiteral("habit tracker"));
    addKeyword(app, QStringLiteral("calm habits"));
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("gb"));
    Model::TrackedApp *second = addApp(1000002, 1);
    Model::TrackedApp *third = addApp(1000003, 2);
    for (Model::TrackedApp *other : {second, third}) {
        holdSuggestions({{QStringLiteral("habit tracker"), 5, false}}, other);
        holdSubtitle(QString(), other);
    }

    // The test holds the turn, so every sweep waits.
    Support::GateSlot turn = Support::syncWait(gate.acquire());
    scans->startRankingScan(app, false);
    RankingScanState started = state();
    EXPECT_TRUE(started.isRunning);
    EXPECT_EQ(started.total, 2) << "the tracked keywords of its storefront";
    EXPECT_EQ(started.progressText(), QStringLiteral("Checked 0 of 2"));
    EXPECT_FALSE(started.finishedAt.has_value());

    // Started twice, or forced, a waiting sweep stays as it is.
    scans->startRankingScan(app, false);
    scans->startRankingScan(app, true);
    EXPECT_EQ(state(), started);
    EXPECT_EQ(scans->rankingScanQueue(), QStringList{key()});

    scans->startRankingScan(second, false);
    scans->startRankingScan(third, false);
    EXPECT_EQ(state(second).progressText(), QStringLiteral("Finding candidate terms")) << "no tracked keywords";
    EXPECT_EQ(scans->rankingScanQueuePosition(*app), 1);
    EXPECT_EQ(scans->rankingScanQueuePosition(*third), 3);

    // A cancel takes the sweep out of the line and stops it; its lists stay and it is not finished.
    scans->cancelRankingScan(*app);
    EXPECT_FALSE(state().isRunning);
    EXPECT_FALSE(state().finishedAt.has_value());
    EXPECT_FALSE(scans->hasRankingScanTask(key()));
    EXPECT_EQ(scans->rankingScanQueuePosition(*app), 0);
    EXPECT_EQ(scans->rankingScanQueuePosition(*third), 2);
    scans->cancelRankingScan(*app); // harmless again

    turn.release();
    ASSERT_TRUE(waitForSweep(second));
    ASSERT_TRUE(waitForSweep(third));
    EXPECT_TRUE(state(second).finishedAt.has_value());
    EXPECT_TRUE(scans->rankingScanQueue().isEmpty());
    EXPECT_FALSE(state().isRunning) << "the cancelled run left without a trace";
    EXPECT_EQ(events.size(), 2);

    // A stopped sweep starts again; a finished one only when forced, which clears its lists.
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());
    const RankingScanState finished = state(second);
    scans->startRankingScan(second, false);
    EXPECT_EQ(state(second), finished);
    scans->startRankingScan(second, true);
    EXPECT_TRUE(state(second).isRunning);
    EXPECT_TRUE(state(second).found.isEmpty() && state(second).missed.isEmpty());
    ASSERT_TRUE(waitForSweep(second));
}

TEST_F(RankingScanStoreTest, ATestAppFinishesEmptyAtOnce)
{
    Model::TrackedApp *testApp = addApp(-1, 1);
    for (const bool force : {false, true}) {
        scans->startRankingScan(testApp, force);
        const RankingScanState finished = state(testApp);
        EXPECT_FALSE(finished.isRunning);
        EXPECT_EQ(finished.finishedAt, clock->now());
        EXPECT_EQ(finished.total, 0);
        EXPECT_FALSE(finished.failed);
        EXPECT_FALSE(scans->hasRankingScanTask(key(testApp)));
    }
    EXPECT_TRUE(scans->rankingScanQueue().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// Research starts from the app's own terms: its keywords of the selected storefront newest first,
// what its sweep found within the day, its suggestions mapped to a demand, then its listing's
// phrases; lower-cased and trimmed, each once.
TEST_F(RankingScanStoreTest, AppTermsGatherTheAppsOwnTermsInOrderEachOnce)
{
    addKeyword(app, QStringLiteral("Sleep Sounds"));
    clock->advance(60);
    addKeyword(app, QStringLiteral("  habit tracker\n"));
    addKeyword(app, QStringLiteral("britain only"), QStringLiteral("gb"));
    holdSuggestions({{QStringLiteral("Mood Journal"), 3, true},
                     {QStringLiteral("not mapped"), 5, false},
                     {QStringLiteral("HABIT TRACKER"), 2, true}});
    cacheResult({ranked("streak app", 4), ranked("Sleep sounds", 9)}, {ranked("missed term", 0)});

    const QStringList ownPhrases{"habit tracker", "sleep sounds", "streak app", "mood journal"};
    QStringList expected = ownPhrases;
    for (const QString &phrase : KeywordSuggestion::mine(app->appRecord(), 8, 4, false)) {
        if (!expected.contains(phrase.toLower()))
            expected.append(phrase.toLower());
    }
    const QStringList terms = scans->appTerms(*app);
    EXPECT_EQ(terms, expected);
    EXPECT_GT(terms.size(), ownPhrases.size()) << "the listing adds its phrases";
    EXPECT_EQ(scans->researchTerms(*app), terms);

    // A day-old sweep adds nothing; in another selected storefront the keywords there are taken.
    clock->advance(86400);
    const QStringList dayLater = scans->appTerms(*app);
    EXPECT_FALSE(dayLater.contains(QStringLiteral("streak app")));
    EXPECT_EQ(dayLater.mid(0, 3), (QStringList{"habit tracker", "sleep sounds", "mood journal"}));
    ASSERT_TRUE(store->selectCountry(Model::Country::lookup(QStringLiteral("gb"))));
    const QStringList later = scans->appTerms(*app);
    EXPECT_EQ(later.value(0), QStringLiteral("britain only"));
    EXPECT_FALSE(later.contains(QStringLiteral("streak app")));
    EXPECT_FALSE(later.contains(QStringLiteral("sleep sounds")));
}

// A sweep whose requests still wait their turn at the App Store when the store goes (the application
// quitting) ends with it: nothing stays queued at the client, which lives on.
TEST_F(RankingScanStoreTest, ASweepsRequestsStillWaitingAtTheAppStoreEndWithTheStore)
{
    auto pacerClock = std::make_shared<Support::ManualClock>();
    Services::AppStoreClient paced{http, pacerClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                   std::make_shared<Services::HintsCache>()};
    sweepClient = &paced;
    makeStores();
    addKeyword(app, QStringLiteral("habit tracker"));
    addKeyword(app, QStringLiteral("calm habits"));
    holdSuggestions({{QStringLiteral("habit streaks"), 5, false}, {QStringLiteral("daily habits"), 4, false}});
    holdSubtitle(QString());
    const auto waiting = [&] {
        int count = 0;
        for (Services::RateLimiter *pacer : {&paced.searchPacer(), &paced.hintsPacer()})
            count += pacer->waiting(Support::FetchPriority::background) + pacer->waiting(Support::FetchPriority::user);
        return count;
    };
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitUntil([&] { return waiting() > 0; })) << "the clock stands still, so the sweep queues";

    scans.reset();
    EXPECT_EQ(waiting(), 0);
    suggestions.reset();
    store.reset();
    sweepClient = &appStoreClient;
    makeStores();
}
