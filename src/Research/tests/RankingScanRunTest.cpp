/*
 * Drives ranking sweeps against the recording fake App Store and checks the searches made, the
 * resulting state, the cached result, the analytics event and the way sweeps take turns. A run
 * waits for the gate's single slot, reads the listing, has untrusted terms judged, and then looks
 * the terms up one by one, signalling progress through rankingScansChanged. Tests step in at those
 * points: they hold the slot, hold the judge, or cancel or delete from within the signal. SetUp
 * arranges for tracked phrases to be the only candidates, so a test that needs judging must hold
 * another suggestion.
 */
#include "RankingScanFixture.h"

#include "Research/RankingScanCache.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;

namespace {

QStringList termsOf(const QList<Model::AppKeywordRank> &entries)
{
    QStringList terms;
    for (const Model::AppKeywordRank &entry : entries)
        terms.append(entry.term);
    return terms;
}

// Sweeps of the demo app over tracked phrases only (trusted, so nothing is judged) unless a test
// holds other suggestions.
class RankingScanRunTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        RankingScanFixture::SetUp();
        // Nothing to mine phrases from: a name too short and no description (the App Store's is read
        // when something is to be judged).
        app->setName(QStringLiteral("Zz"));
        app->setAppDescription(QString());
        ASSERT_TRUE(context().save());
        holdSubtitle(QString());
        holdSuggestions({{QStringLiteral("zz"), 1, false}}); // held, but never a candidate
        // The tests rely on these terms having a place in the catalog; a change there fails here,
        // not as a puzzling count later.
        for (const QString &term : ranking)
            ASSERT_TRUE(catalog().demoPosition(term).has_value()) << term.toStdString();
        notRanking = gaps(4);
    }

    // `count` two-word terms the demo app has no place for in the invented store.
    QStringList gaps(int count) const
    {
        // Ten first words and eight second words give at most 80 pairs, less those that rank, so
        // the list can be shorter than `count`.
        QStringList terms;
        for (const char *first : {"sleep", "photo", "recipe", "budget", "weather", "music", "travel", "chess", "piano", "garden"}) {
            for (const char *second : {"sounds", "editor", "book", "scanner", "guide", "maker", "timer", "widget"}) {
                const QString term = QStringLiteral("%1 %2").arg(QLatin1String(first), QLatin1String(second));
                if (terms.size() < count && !catalog().demoPosition(term))
                    terms.append(term);
            }
        }
        return terms;
    }

    // Tracks the phrases, the first one newest.
    void track(const QStringList &phrases, Model::TrackedApp *of = nullptr)
    {
        // Walks backwards because the phrase added last is the newest. The clock moves between
        // additions so that no two share a time.
        for (auto phrase = phrases.crbegin(); phrase != phrases.crend(); ++phrase) {
            clock->advance(1);
            // Without `of` the phrase is tracked for "us". An app with another storefront must be
            // passed explicitly, even when it is the fixture's own.
            addKeyword(of ? of : app, *phrase, of ? store->country(*of).code : QStringLiteral("us"));
        }
    }

    // Runs `action` once, the first time the sweep's state has checked `checked` terms.
    void onChecked(int checked, std::function<void()> action)
    {
        // Shared because the connection keeps its own copy of the lambda. It is set before the
        // action runs, since cancelling or deleting can signal again with the same count and would
        // otherwise run the action twice. The connection belongs to the current sweep store, so
        // makeSweepStore drops it.
        auto done = std::make_shared<bool>(false);
        QObject::connect(scans.get(), &RankingScanStore::rankingScansChanged, scans.get(),
                         [this, sweepKey = key(), checked, action, done](const QString &changed) {
                             if (!*done && changed == sweepKey && scans->rankingScans().value(changed).checked == checked) {
                                 *done = true;
                                 action();
                             }
                         });
    }

    // Judging waits for held.release.
    void holdJudging()
    {
        // The judge is copied when the sweep store is built, so replacing it takes effect only
        // with a new store. Call this before starting a sweep or connecting to its signals.
        judge = held.function();
        makeSweepStore();
    }

    // The judge function points back at this object, so it must outlive the sweep store; TearDown
    // destroys that store first.
    HeldJudge held;
    // Terms the demo app ranks for, and terms it does not, in the invented store.
    const QStringList ranking{QStringLiteral("habit tracker"), QStringLiteral("calm habits"),
                              QStringLiteral("streak tracker"), QStringLiteral("habit streak")};
    QStringList notRanking;
};

} // namespace

TEST_F(RankingScanRunTest, LooksEveryTermUpAndKeepsTheResultForADay)
{
    track(ranking + notRanking);
    const auto stages = recordStages();
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());

    EXPECT_EQ(*stages, QStringList{"Reading the listing"}) << "suggestions held and every candidate trusted";
    // The searches follow the tracked order, newest first, although the results are sorted
    // differently.
    EXPECT_EQ(searchedTerms(), ranking + notRanking);
    const RankingScanState done = state();
    EXPECT_EQ(done.checked, 8);
    EXPECT_EQ(done.total, 8);
    EXPECT_FALSE(done.isRunning);
    EXPECT_FALSE(done.failed);
    EXPECT_EQ(done.finishedAt, clock->now());
    // Found terms carry the catalog's places, best first; the others are gaps.
    ASSERT_EQ(done.found.size(), 4);
    for (qsizetype index = 0; index < done.found.size(); ++index) {
        const Model::AppKeywordRank &entry = done.found.at(index);
        EXPECT_EQ(std::optional<int>(entry.position), catalog().demoPosition(entry.term)) << entry.term.toStdString();
        // Equal positions are allowed; a later entry must not rank better than the one before it.
        if (index > 0) {
            EXPECT_LE(done.found.at(index - 1).position, entry.position);
        }
    }
    const QStringList gapsFound = termsOf(done.missed);
    // Compared as sets because the gaps are not promised in the order they were searched.
    EXPECT_EQ(QSet<QString>(gapsFound.cbegin(), gapsFound.cend()), QSet<QString>(notRanking.cbegin(), notRanking.cend()));

    // The result lies in two entries, the found terms under the sweep's key and the gaps under a
    // key derived from it.
    EXPECT_EQ(decodeRanks(cachedProfile(key())), done.found);
    EXPECT_EQ(decodeRanks(cachedProfile(missedKey(key()))), done.missed);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().first, QStringLiteral("ranking_scan_completed"));
    EXPECT_EQ(events.first().second.value("terms"), Model::AnalyticsValue(qint64(8)));
    EXPECT_EQ(events.first().second.value("found"), Model::AnalyticsValue(qint64(4)));
    EXPECT_EQ(events.first().second.value("gaps"), Model::AnalyticsValue(qint64(4)));

    // After a restart the result comes back from the cache file, with nothing searched again.
    store->derivedCache().flush();
    // The flush has to come first, because the new workspace store knows the earlier result only
    // from the cache file.
    makeStores();
    server.clearRequests();
    const RankingScanState restored = state();
    EXPECT_TRUE(restored.isRestored());
    EXPECT_EQ(restored.found, done.found);
    EXPECT_EQ(restored.missed, done.missed);
    // The restored count does not repeat the 8 of the live sweep; it is 4, the length of either
    // list here.
    EXPECT_EQ(restored.checked, 4);
    scans->startRankingScan(app, false);
    // A result still fresh in the cache satisfies the start, so no run is created.
    EXPECT_FALSE(scans->hasRankingScanTask(key()));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RankingScanRunTest, TwentyGapsEndAsTheFifteenBest)
{
    const QStringList twenty = gaps(20);
    // With fewer than twenty gaps the limit of fifteen would not be tested properly.
    ASSERT_EQ(twenty.size(), 20);
    track(twenty);
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());
    EXPECT_EQ(state().missed.size(), 15);
    // The event reports the gaps kept, not the twenty terms that had no place.
    EXPECT_EQ(events.first().second.value("gaps"), Model::AnalyticsValue(qint64(15)));
}

TEST_F(RankingScanRunTest, EmptyPagesEverywhereFailTheSweepAndCacheNothing)
{
    track(ranking);
    allEmpty = true;
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());
    // The searches themselves succeed here, with no results on any page; a sweep without one
    // filled page still counts as failed.
    EXPECT_TRUE(state().failed);
    // A failed sweep has ended and carries a finishing time, unlike a cancelled one.
    EXPECT_TRUE(state().finishedAt.has_value());
    EXPECT_EQ(state().missed.size(), 4) << "empty pages are gaps with the page's figures";
    EXPECT_FALSE(cachedProfile(key()).has_value());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().second.value("found"), Model::AnalyticsValue(qint64(0)));
}

TEST_F(RankingScanRunTest, AFailedSearchIsNeitherFoundNorAGapAndKeepsTheResultOutOfTheCache)
{
    track(ranking + notRanking);
    // One term that ranks and one that does not, so each list of four loses one and ends with
    // three.
    failingTerms = {QStringLiteral("calm habits"), notRanking.at(2)};
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());
    const RankingScanState done = state();
    // A failed look-up still counts as checked, so progress reaches the total.
    EXPECT_EQ(done.checked, 8);
    EXPECT_FALSE(done.failed);
    EXPECT_EQ(done.found.size(), 3);
    EXPECT_EQ(done.missed.size(), 3);
    for (const QString &failed : failingTerms) {
        EXPECT_FALSE(termsOf(done.found).contains(failed));
        EXPECT_FALSE(termsOf(done.missed).contains(failed));
    }
    EXPECT_FALSE(cachedProfile(key()).has_value()) << "an incomplete sweep is not a day's result";
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().second.value("terms"), Model::AnalyticsValue(qint64(8)));

    // Every search failing is a failed sweep.
    failingTerms = QSet<QString>(ranking.cbegin(), ranking.cend()) | QSet<QString>(notRanking.cbegin(), notRanking.cend());
    // The terms that succeeded in the first sweep have cached rankings. Left in place, those could
    // answer without a request, and not every search would fail.
    for (const QString &term : ranking + notRanking)
        store->derivedCache().removeEntry(Services::DerivedCache::Section::ranked, term + QStringLiteral("|us"));
    scans->startRankingScan(app, true);
    ASSERT_TRUE(waitForSweep());
    EXPECT_TRUE(state().failed);
    EXPECT_TRUE(state().found.isEmpty() && state().missed.isEmpty());
}

TEST_F(RankingScanRunTest, ACancelDuringTheLookUpsKeepsWhatWasFoundAndReportsNothing)
{
    track(ranking + notRanking);
    // Cancels from within the progress signal after the second term, before a third search can
    // begin.
    onChecked(2, [this] { scans->cancelRankingScan(*app); });
    scans->startRankingScan(app, false);
    // Waits for the gate and not for the task: cancelling drops the task at once, while the run
    // holds its slot until it has noticed.
    ASSERT_TRUE(waitUntil([&] { return gate.active() == 0; }));
    const RankingScanState stopped = state();
    EXPECT_EQ(searchedTerms().size(), 2);
    EXPECT_EQ(stopped.found.size() + stopped.missed.size(), 2);
    EXPECT_FALSE(stopped.isRunning);
    EXPECT_FALSE(stopped.failed);
    // No finishing time is what tells a cancelled sweep from one that ran to its end.
    EXPECT_FALSE(stopped.finishedAt.has_value());
    EXPECT_FALSE(cachedProfile(key()).has_value());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(RankingScanRunTest, TwoAppsTakeTurns)
{
    Model::TrackedApp *second = addApp(1000002, 1);
    // Both holdings are stored under the second app's own keys; those made in SetUp serve the
    // first app alone.
    holdSubtitle(QString(), second);
    holdSuggestions({{QStringLiteral("zz"), 1, false}}, second);
    track(ranking);
    track(notRanking, second);
    QStringList log;
    QObject::connect(scans.get(), &RankingScanStore::rankingScansChanged, scans.get(), [&](const QString &changed) {
        const RankingScanState s = scans->rankingScans().value(changed);
        // The finishing time is tested first, so a state that has one is logged as finished
        // whatever its stage says.
        log.append(changed + (s.finishedAt ? QStringLiteral(" finished") : s.stage ? QStringLiteral(" stage") : QString()));
    });
    scans->startRankingScan(app, false);
    scans->startRankingScan(second, false);
    EXPECT_EQ(scans->rankingScanQueuePosition(*app), 0) << "the first sweep has its turn at once";
    // Position 1 is the head of the queue, and 0 means not waiting.
    EXPECT_EQ(scans->rankingScanQueuePosition(*second), 1);
    ASSERT_TRUE(waitForSweep(second));
    EXPECT_EQ(scans->rankingScanQueuePosition(*second), 0);
    const qsizetype firstDone = log.indexOf(key() + QStringLiteral(" finished"));
    const qsizetype secondBegins = log.indexOf(key(second) + QStringLiteral(" stage"));
    ASSERT_GE(firstDone, 0);
    // The second app's first stage must come after the first app's finish. An absent entry gives
    // -1 and fails as well, since firstDone is at least 0.
    EXPECT_GT(secondBegins, firstDone);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(RankingScanRunTest, ACancelAndNewStartWhileTheOldRunWaitsLeaveTheNewRunAlone)
{
    track(ranking);
    // Two words make it a candidate and being unmapped leaves it untrusted, so the run has to ask
    // the judge.
    holdSuggestions({{QStringLiteral("habit journal"), 3, false}});
    held.kept = {QStringLiteral("habit journal")};
    holdJudging();

    // With the slot taken by the test, both the cancelled run and its successor have to wait at
    // the gate.
    Support::GateSlot turn = Support::syncWait(gate.acquire());
    scans->startRankingScan(app, false);
    scans->cancelRankingScan(*app);
    scans->startRankingScan(app, false);
    // The key is queued once, though two runs of it are waiting.
    EXPECT_EQ(scans->rankingScanQueue(), QStringList{key()});
    turn.release();

    // The old run had its turn first and gave it up without judging; the new one judges now.
    ASSERT_TRUE(waitUntil([&] { return held.asked.size() == 1; }));
    EXPECT_TRUE(state().isRunning);
    EXPECT_TRUE(scans->hasRankingScanTask(key()));
    EXPECT_TRUE(scans->rankingScanQueue().isEmpty());
    held.release->fire();
    ASSERT_TRUE(waitForSweep());
    EXPECT_EQ(held.asked.size(), 1);
    // Four tracked phrases and the one term the judge kept.
    EXPECT_EQ(state().checked, 5);
    EXPECT_EQ(events.size(), 1);
}

TEST_F(RankingScanRunTest, ACancelAndNewStartWhileTheOldRunJudgesLeaveTheNewRunAlone)
{
    track(ranking);
    holdSuggestions({{QStringLiteral("habit journal"), 3, false}});
    holdJudging();

    scans->startRankingScan(app, false);
    // The old run now holds the slot and is suspended inside the judge, which is the state this
    // test needs before cancelling.
    ASSERT_TRUE(waitUntil([&] { return held.asked.size() == 1; }));
    scans->cancelRankingScan(*app);
    scans->startRankingScan(app, true);
    EXPECT_EQ(scans->rankingScanQueuePosition(*app), 1) << "waiting for the judging run to give the turn back";

    held.release->fire(); // the old run's answer comes: it is stale and stops
    // `holding` is still true, so the second call waits too and needs a fire of its own.
    ASSERT_TRUE(waitUntil([&] { return held.asked.size() == 2; }));
    EXPECT_TRUE(state().isRunning);
    EXPECT_TRUE(scans->hasRankingScanTask(key()));
    EXPECT_EQ(state().checked, 0) << "the stale run looked nothing up";
    // The judge reads `kept` after its wait, so the stale run received an empty set and this value
    // reaches the new run alone.
    held.kept = {QStringLiteral("habit journal")};
    held.release->fire();
    ASSERT_TRUE(waitForSweep());
    EXPECT_EQ(state().checked, 5);
    EXPECT_EQ(events.size(), 1);
}

TEST_F(RankingScanRunTest, AnAppWithItsOwnStorefrontIsSweptThereThroughout)
{
    app->setCountryOverride(QStringLiteral("gb"));
    app->setAppDescription(QString());
    ASSERT_TRUE(context().save());
    // Passing the app makes track use its storefront, "gb", in place of the default "us".
    track({QStringLiteral("habit tracker")}, app);
    // An untrusted term forces judging, and judging is what makes the sweep read the missing
    // description.
    holdSuggestions({{QStringLiteral("habit journal"), 3, false}});
    serveProductPage(demoId, QStringLiteral("gb"));
    // With no subtitle cached for this storefront, the sweep has to fetch the product page.
    store->derivedCache().removeEntry(Services::DerivedCache::Section::subtitles, subtitleKey(demoId, QStringLiteral("gb")));
    ASSERT_EQ(store->selectedCountry().code, QStringLiteral("us"));

    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());
    settle();
    EXPECT_EQ(key(), QStringLiteral("rankscan|1000001|gb"));
    EXPECT_EQ(state().total, 2);
    EXPECT_TRUE(cachedProfile(key()).has_value());
    EXPECT_FALSE(app->appDescription().isEmpty()) << "the description was read from the app's storefront";
    int requests = 0;
    // The storefront travels in a different place for each kind of request: the country parameter
    // for searches and look-ups, a header for hints, and the path for the product page. The last
    // branch also rejects any path not expected here.
    for (const Support::RecordedRequest &request : server.requests()) {
        ++requests;
        if (request.path() == QLatin1String("/search") || request.path() == QLatin1String("/lookup"))
            EXPECT_EQ(request.query().queryItemValue(QStringLiteral("country")), QStringLiteral("gb")) << request.pathAndQuery.toStdString();
        else if (request.path().endsWith(QLatin1String("/hints")))
            EXPECT_TRUE(request.header("X-Apple-Store-Front").startsWith("143444,")) << request.pathAndQuery.toStdString();
        else
            EXPECT_EQ(request.path(), QStringLiteral("/gb/app/id1000001"));
    }
    // Keeps the loop from passing merely because few requests were made.
    EXPECT_GT(requests, 4);
    EXPECT_EQ(store->derivedCache().freshValue(Services::DerivedCache::Section::subtitles,
                                               subtitleKey(demoId, QStringLiteral("gb")), 604800),
              QJsonValue(catalog().demoApp().subtitle));
}

TEST_F(RankingScanRunTest, DeletingTheAppStopsItsSweepAndWritesNothingIntoIt)
{
    track(ranking);
    holdSuggestions({{QStringLiteral("habit journal"), 3, false}});
    app->setAppDescription(QString());
    ASSERT_TRUE(context().save());
    // The app goes while its description is being read.
    server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
        // Runs while the request is being answered, so the sweep resumes with a description for an
        // app that no longer exists.
        store->deleteApp(app);
        return answer(request);
    });
    // Taken before the start, because key() reads `app`, which the deletion leaves pointing at a
    // removed object.
    const QString sweepKey = key();
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitUntil([&] { return gate.active() == 0; }));
    EXPECT_FALSE(scans->hasRankingScanTask(sweepKey));
    EXPECT_FALSE(scans->rankingScans().value(sweepKey).isRunning);
    // The run stops after the description arrives, before any tracked phrase is looked up.
    EXPECT_TRUE(searchedTerms().isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(cachedProfile(sweepKey).has_value());
    EXPECT_EQ(store->trackedApp(demoId), nullptr);

    // Deleted mid-look-ups, the same.
    Model::TrackedApp *again = addApp(demoId);
    // The fixture's helpers and key() work on `app`, so it must point to the new object before
    // they are called.
    app = again;
    holdSubtitle(QString());
    // Replaces the term that needed judging. With trusted phrases alone no description is read, so
    // the deleting reply above is not triggered again.
    holdSuggestions({{QStringLiteral("zz"), 1, false}});
    track(ranking);
    onChecked(1, [this] { store->deleteApp(app); });
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitUntil([&] { return gate.active() == 0; }));
    // The first half made no searches, so this one belongs to the second sweep, which stopped
    // after its first term.
    EXPECT_EQ(searchedTerms().size(), 1);
    // The earlier key still applies, since the new app has the same ID and storefront.
    EXPECT_FALSE(scans->hasRankingScanTask(sweepKey));
    EXPECT_TRUE(events.isEmpty());
}
