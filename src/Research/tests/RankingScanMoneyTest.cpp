/*
 * Checks how the monetization of swept terms is loaded: in one pass for a restored sweep, in
 * repeated passes while a sweep runs, and no further once it is cancelled. The scripted load
 * records the term, may wait on loadGate, and then marks the term as held, which isHeld reports
 * back to the follower. The follower's waits pass only when a test advances moneyClock, so each
 * pass can be stepped through.
 */
#include "RankingScanFixture.h"

#include "Research/RankingScanCache.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;
using namespace std::chrono_literals;

namespace {

// The follower that loads the monetization of swept terms, against a scripted monetization store;
// its 3-second waits run on a manual clock.
class RankingScanMoneyTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        RankingScanFixture::SetUp();
        holdSuggestions({{QStringLiteral("zz"), 1, false}});
        holdSubtitle(QString());
        moneyClock = std::make_shared<Support::ManualClock>();
        sweepClock = moneyClock;
        money.isHeld = [this](const QString &term, const QString &code) { return held.contains(term + '|' + code); };
        money.load = [this](QString term, QString code) -> QCoro::Task<> {
            // Recorded before the wait, so a test can see a load that has begun but not finished.
            loads.append(term);
            if (loadGate)
                co_await loadGate->wait();
            held.insert(term + '|' + code);
        };
        // The base SetUp built a sweep store without these hooks. Clock and money are copied when
        // the store is built, so it has to be built again.
        makeSweepStore();
    }

    std::shared_ptr<Support::ManualClock> moneyClock;
    QSet<QString> held;
    QStringList loads;
    std::shared_ptr<Support::Wakeup> loadGate;
};

} // namespace

TEST_F(RankingScanMoneyTest, ARestoredSweepGetsOnePassLoadingEachTermOnce)
{
    QList<Model::AppKeywordRank> found{ranked("habit tracker", 2), ranked("calm habits", 1), ranked("streak app", 9)};
    QList<Model::AppKeywordRank> missed;
    for (int index = 0; index < 15; ++index)
        missed.append(ranked(QStringLiteral("gap %1").arg(index), 0));
    cacheResult(found, missed);
    Support::syncWait(scans->loadRankingMoney(app));
    // Three found terms and fifteen gaps.
    EXPECT_EQ(loads.size(), 18);
    EXPECT_TRUE(state().isRestored());

    // A term in both lists, and one already held, load nothing more.
    loads.clear();
    held.clear();
    held.insert(QStringLiteral("gap 0|us"));
    missed[1].term = QStringLiteral("habit tracker");
    cacheResult(found, missed);
    // A new store has not yet restored anything, so it picks up the changed cache entries.
    makeSweepStore();
    Support::syncWait(scans->loadRankingMoney(app));
    // Of 18 entries, one repeats "habit tracker" and "gap 0" is already held, which leaves 16.
    EXPECT_EQ(loads.size(), 16);
    EXPECT_EQ(loads.count(QStringLiteral("habit tracker")), 1);
    EXPECT_FALSE(loads.contains(QStringLiteral("gap 0")));
}

TEST_F(RankingScanMoneyTest, ARunningSweepIsFollowedEveryThreeSecondsUntilItEnds)
{
    addKeyword(app, QStringLiteral("habit tracker"));
    addKeyword(app, QStringLiteral("sleep sounds"));
    // Takes the gate's single slot, so the sweep that loadRankingMoney starts has to queue and has
    // no terms to offer yet.
    Support::GateSlot turn = Support::syncWait(gate.acquire());
    auto following = scans->loadRankingMoney(app);
    EXPECT_TRUE(state().isRunning);
    EXPECT_EQ(moneyClock->pendingSleepers(), 1) << "nothing swept yet: the follower waits";
    moneyClock->advance(3s);
    EXPECT_EQ(moneyClock->pendingSleepers(), 1) << "still nothing: waits again";
    EXPECT_TRUE(loads.isEmpty());

    turn.release();
    ASSERT_TRUE(waitForSweep());
    // The manual clock stood still during the sweep, so the follower is still asleep; this wakes
    // it for the pass that loads everything.
    moneyClock->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return following.isReady(); }));
    QStringList swept;
    for (const Model::AppKeywordRank &entry : state().found + state().missed)
        swept.append(entry.term);
    EXPECT_TRUE(swept.contains(QStringLiteral("habit tracker")));
    EXPECT_EQ(loads.size(), QSet<QString>(swept.cbegin(), swept.cend()).size());
    EXPECT_EQ(QSet<QString>(loads.cbegin(), loads.cend()), QSet<QString>(swept.cbegin(), swept.cend()));
}

TEST_F(RankingScanMoneyTest, CancellingTheSweepStopsTheFollowerBeforeItsNextTerm)
{
    cacheResult({ranked("habit tracker", 2), ranked("calm habits", 1)}, {ranked("gap", 0)});
    scans->startRankingScan(app, false);
    loadGate = std::make_shared<Support::Wakeup>();
    auto following = scans->monetizeRankingScanTerms(key(), QStringLiteral("us"));
    // The first load starts within the call and stops at loadGate. Cancelling before the gate
    // opens means the other two terms must not follow.
    ASSERT_EQ(loads.size(), 1);
    scans->cancelRankingScan(*app);
    loadGate->fire();
    ASSERT_TRUE(waitUntil([&] { return following.isReady(); }));
    EXPECT_EQ(loads.size(), 1);

    // No sweep under the key: one empty pass.
    auto none = scans->monetizeRankingScanTerms(QStringLiteral("rankscan|5|us"), QStringLiteral("us"));
    EXPECT_TRUE(none.isReady());
}
