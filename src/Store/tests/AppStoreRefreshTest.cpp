/*
 * Drives an AppStore through keyword refreshes and storefront searches while the fixture scripts
 * the measurements, the Apple Ads tables, the settings, the clock and the search server. The
 * refresh tests give a term its answer, start a batch, and read the outcome from the keywords, the
 * store's progress and failure state and the derived cache. Where the order inside a batch
 * matters, a term's gate holds its measurement, so the task is started, inspected halfway and only
 * then waited for. The search tests count requests to tell a kept page or a shared search from a
 * new one.
 */
#include "StoreFixture.h"

#include "Services/DerivedCache.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/WaitUntil.h"

#include <QJsonObject>
#include <functional>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Services::DerivedCache;
using Store::AppStore;
using Services::TrackedRanking;
using Store::Testing::metricsOf;
using Store::Testing::SignalCount;
using Store::Testing::StoreFixture;
using Support::FakeReply;
using Support::syncWait;

namespace {

// The helpers work on the fixture's own members. cachedPage() reads through the fixture's store,
// so makeStore() has to run before it; gatedKeywords() only fills the scripted measurement and may
// run earlier.
class AppStoreRefreshTest : public StoreFixture
{
protected:
    // Looks into the cache directly instead of asking rankedApps(), so that checking for a page
    // cannot start a search. The key is the term and the storefront code joined by a bar, such as
    // "habit|gb".
    std::optional<Services::RankedPage> cachedPage(const QString &key)
    {
        const auto entry = store->derivedCache().entry(DerivedCache::Section::ranked, key);
        if (!entry)
            return std::nullopt;
        return Services::decodeRankedPage(entry->value.toObject());
    }

    // A keyword for each term, whose live measurement (100 apps) waits for the term's gate.
    QList<Keyword *> gatedKeywords(TrackedApp *app, const QStringList &terms)
    {
        // The list follows the order of the terms, so keywords[i] belongs to terms[i]. A batch
        // over these keywords cannot finish until their gates are fired; waiting for it before
        // that would hang.
        QList<Keyword *> keywords;
        for (const QString &term : terms) {
            keywords.append(addKeyword(app, term));
            measurement.live.insert(term, {metricsOf(1, 50, 50, 50), Store::Testing::storeApps(100, 45)});
            measurement.gates.insert(term, std::make_shared<Support::Wakeup>());
        }
        return keywords;
    }

    // Ids run upwards from firstId without gaps: searchReply(100, 65) lists 100 to 164, which lets
    // a test work out an app's position from its id. Being static, it can be called from a
    // responder lambda that captures nothing.
    static QByteArray searchReply(qint64 firstId, int count)
    {
        QByteArray results;
        for (int i = 0; i < count; ++i) {
            // The comma goes before each result but the first, which keeps the array valid JSON
            // for a count of 0 or 1 too.
            if (i > 0)
                results += ',';
            results += "{\"trackId\":" + QByteArray::number(firstId + i) + ",\"trackName\":\"App "
                       + QByteArray::number(firstId + i) + "\",\"artworkUrl100\":\"https://is1.mzstatic.com/"
                       + QByteArray::number(firstId + i) + ".png\"}";
        }
        return "{\"resultCount\":" + QByteArray::number(count) + ",\"results\":[" + results + "]}";
    }
};

} // namespace

TEST_F(AppStoreRefreshTest, RefreshProgressFollowsTheBatch)
{
    AppStore &store = makeStore();
    // Counting starts after the store is made, so the total at the end covers just the begin and
    // end calls below.
    SignalCount changed(&store, &AppStore::refreshingChanged);
    EXPECT_EQ(store.refreshProgress(), std::nullopt);

    // The bookkeeping works on bare ids, so no keywords have to exist for them.
    store.beginRefresh({1, 2, 3, 4});
    EXPECT_EQ(store.refreshBatchSize(), 4);
    EXPECT_EQ(store.refreshProgress(), 0.0);
    // Progress is the finished share of the batch size: three of four ids are left, so (4 - 3) / 4
    // = 0.25.
    store.endRefresh({1});
    EXPECT_EQ(store.refreshProgress(), 0.25);
    // A second batch joining the running one raises the size only when the set outgrows it.
    store.beginRefresh({5, 6});
    // Ids 2, 3 and 4 are still running; with 5 and 6 the set holds five, more than the old size of
    // 4. None of those five is done, so the progress drops from 0.25 back to 0.
    EXPECT_EQ(store.refreshBatchSize(), 5);
    EXPECT_EQ(store.refreshProgress(), 0.0);
    // Id 99 was never begun and must not count. Removing 2 and 3 leaves three of five, so (5 - 3)
    // / 5 = 0.4.
    store.endRefresh({2, 3, 99});
    EXPECT_EQ(store.refreshProgress(), 0.4);
    // Emptying the set also clears the size, so the next batch does not inherit it, and the
    // progress becomes nullopt instead of staying at 1.
    store.endRefresh({4, 5, 6});
    EXPECT_EQ(store.refreshBatchSize(), 0);
    EXPECT_EQ(store.refreshProgress(), std::nullopt);
    store.endRefresh({7});
    // Two begins and three ends changed the set. Ending id 7 while nothing ran changed nothing and
    // must stay silent.
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(AppStoreRefreshTest, ABatchWritesFiguresAndOneHistoryPointPerMeasuredKeyword)
{
    TrackedApp *app = addApp(10);
    Keyword *live = addKeyword(app, QStringLiteral("sleep sounds"));
    Keyword *pooled = addKeyword(app, QStringLiteral("white noise"));
    Keyword *failing = addKeyword(app, QStringLiteral("rain"));
    // Gives the keyword a figure that a failed measurement could wrongly overwrite. The save that
    // follows leaves the model context without changes, so hasChanges() at the end speaks for the
    // batch alone.
    failing->setCurrentPopularity(12);
    ASSERT_TRUE(context().save());
    AppStore &store = makeStore();

    Services::KeywordMetrics liveMetrics = metricsOf(3, 55, 40, 30);
    liveMetrics.rankedAppsTotal = 65;
    measurement.live.insert(QStringLiteral("sleep sounds"), {liveMetrics, Store::Testing::storeApps(1, 65)});
    // The pooled answer carries no apps, hence no page to cache. "rain" gets neither a pooled nor
    // a live answer, which is what makes its measurement fail.
    measurement.pooled.insert(QStringLiteral("white noise"), {metricsOf(0, 20, 18, 60), {}});

    syncWait(store.refreshKeywords({live, pooled, failing}));

    EXPECT_EQ(live->currentPosition(), 3);
    EXPECT_EQ(live->currentPopularity(), 55);
    EXPECT_EQ(live->currentDemand(), 40);
    EXPECT_EQ(live->currentDifficulty(), 30);
    EXPECT_EQ(live->currentDemandSource(), QStringLiteral("autocomplete"));
    EXPECT_EQ(live->rankedAppsTotal(), 65);
    // The test clock stands still during the batch, so the keyword's date and its history point's
    // date can be compared exactly.
    EXPECT_EQ(live->lastUpdated(), clock->now());
    ASSERT_EQ(live->snapshots().size(), 1);
    const Model::RankSnapshot point = live->snapshots().first();
    EXPECT_EQ(point.position(), 3);
    EXPECT_EQ(point.demand(), 40);
    EXPECT_EQ(point.relevance(), -1);
    EXPECT_EQ(point.rankedAppsTotal(), 65);
    EXPECT_EQ(point.date(), clock->now());

    EXPECT_EQ(pooled->currentDemand(), 18);
    EXPECT_EQ(pooled->snapshots().size(), 1);

    // The failed measurement leaves the keyword and its history as they were.
    EXPECT_EQ(failing->currentPopularity(), 12);
    EXPECT_FALSE(failing->lastUpdated());
    EXPECT_TRUE(failing->snapshots().isEmpty());

    // The failed keyword has to leave the running set like the measured ones, or the batch would
    // appear to run on forever.
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    EXPECT_EQ(store.refreshBatchSize(), 0);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(store.keywordsRevision(), 2);

    // The live search page is cached with 50 apps and every result's id; the pooled reading has no page.
    const auto page = cachedPage(QStringLiteral("sleep sounds|us"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 65);
    EXPECT_EQ(page->apps.size(), 50);
    EXPECT_EQ(page->rankedIDs.size(), 65);
    EXPECT_FALSE(cachedPage(QStringLiteral("white noise|us")));
    // Pooled first for the keyword without Apple Ads data, live only when the pool had nothing.
    EXPECT_EQ(measurement.pooledCalls.size(), 3);
    // The pool answered "white noise" but had nothing for "sleep sounds" and "rain", which makes
    // two live calls out of three keywords.
    EXPECT_EQ(measurement.liveCalls.size(), 2);
}

TEST_F(AppStoreRefreshTest, AppleAdsDataSendsTheKeywordStraightToTheLiveMeasurement)
{
    TrackedApp *app = addApp(10);
    Keyword *signalled = addKeyword(app, QStringLiteral("Meditation"));
    Keyword *popular = addKeyword(app, QStringLiteral("yoga"));
    AppStore &store = makeStore();
    // The table holds the term in lower case while the keyword is written "Meditation", so the
    // lookup has to match them regardless of case.
    appleAds->signalTables[QStringLiteral("us")].insert(QStringLiteral("meditation"), {500, 20, 5, 80});
    appleAds->popularityTables[QStringLiteral("us")].insert(QStringLiteral("yoga"), 64);
    // A pooled answer is there to be taken by mistake: it would give position 1, while the live
    // one gives 2, so the position checked below shows which was used.
    measurement.pooled.insert(QStringLiteral("Meditation"), {metricsOf(1, 1, 1, 1), {}});
    measurement.live.insert(QStringLiteral("Meditation"), {metricsOf(2, 50, 50, 50), {}});
    measurement.live.insert(QStringLiteral("yoga"), {metricsOf(5, 50, 64, 50), {}});

    syncWait(store.refreshKeywords({signalled, popular}));

    EXPECT_TRUE(measurement.pooledCalls.isEmpty());
    ASSERT_EQ(measurement.liveCalls.size(), 2);
    EXPECT_EQ(measurement.liveCalls[0].signal, (Services::AppleAdsKeywordSignal{500, 20, 5, 80}));
    // This keyword has a signal but no popularity, and "yoga" has a popularity alone. Either kind
    // of Apple Ads data is enough to pass over the pool.
    EXPECT_EQ(measurement.liveCalls[0].popularity, std::nullopt);
    EXPECT_EQ(measurement.liveCalls[1].popularity, 64);
    EXPECT_EQ(signalled->currentPosition(), 2);
    // Both keywords belong to the same storefront, so its tables are asked for once per batch and
    // not once per keyword.
    EXPECT_EQ(appleAds->requestedCodes, QStringList{QStringLiteral("us")});
}

TEST_F(AppStoreRefreshTest, ANonSelectedAppIsMeasuredForItselfInItsOwnStorefront)
{
    TrackedApp *selected = addApp(10, 0);
    TrackedApp *other = addApp(20, 1, QStringLiteral("gb"));
    addKeyword(selected, QStringLiteral("journal"));
    // The text is the same as the selected app's keyword on purpose: just the app and the
    // storefront tell the two apart, so a mix-up would show in the app id, the country or the
    // wrong history.
    Keyword *british = addKeyword(other, QStringLiteral("journal"), QStringLiteral("gb"));
    AppStore &store = makeStore();
    ASSERT_EQ(store.selectedApp(), selected);
    ASSERT_EQ(store.selectedCountry().code, QStringLiteral("us"));
    // refreshStaleKeywords() does nothing while this setting is off, as the end of the test shows,
    // so it has to be on for the first part.
    settings->setAutoRefreshEnabled(true);
    measurement.live.insert(QStringLiteral("journal"), {metricsOf(7, 30, 30, 30), {}});

    syncWait(store.refreshStaleKeywords(other));

    ASSERT_EQ(measurement.liveCalls.size(), 1);
    EXPECT_EQ(measurement.liveCalls[0].appId, 20);
    EXPECT_EQ(measurement.liveCalls[0].country, QStringLiteral("gb"));
    EXPECT_EQ(appleAds->requestedCodes, QStringList{QStringLiteral("gb")});
    EXPECT_EQ(british->currentPosition(), 7);
    EXPECT_EQ(selected->keywords().first()->snapshots().size(), 0);

    // Measured a moment ago: nothing is due. With automatic refresh off nothing runs at all.
    clock->advance(3600);
    syncWait(store.refreshStaleKeywords(other));
    EXPECT_EQ(measurement.liveCalls.size(), 1);
    settings->setAutoRefreshEnabled(false);
    // Two days pass, so the unchanged call count rests on the setting and not on figures that are
    // merely an hour old.
    clock->advance(48 * 3600);
    syncWait(store.refreshStaleKeywords(other));
    EXPECT_EQ(measurement.liveCalls.size(), 1);
}

TEST_F(AppStoreRefreshTest, KeywordsDeletedWhileTheirBatchRunsAreSkipped)
{
    TrackedApp *app = addApp(10);
    TrackedApp *otherApp = addApp(11, 1);
    Keyword *deleted = addKeyword(app, QStringLiteral("deleted"));
    Keyword *kept = addKeyword(app, QStringLiteral("kept"));
    Keyword *ofDeletedApp = addKeyword(otherApp, QStringLiteral("orphan"));
    AppStore &store = makeStore();
    for (const QString &term : {QStringLiteral("deleted"), QStringLiteral("kept"), QStringLiteral("orphan")}) {
        measurement.live.insert(term, {metricsOf(1, 50, 50, 50), {}});
        // The gates keep the measurements from finishing, so the deletions below happen while the
        // batch still runs.
        measurement.gates.insert(term, std::make_shared<Support::Wakeup>());
    }

    auto refresh = store.refreshKeywords({deleted, kept, ofDeletedApp});
    EXPECT_EQ(store.refreshBatchSize(), 3);
    // Taken before the deletion, because the keyword's pointer must not be used after it; the id
    // can still be looked up and then finds nothing.
    const Model::PersistentId deletedId = deleted->persistentId();
    ASSERT_TRUE(store.deleteKeywords({deleted}));
    ASSERT_TRUE(store.deleteApp(otherApp));
    // The const view keeps the loop from detaching the Qt container. Firing the gates resumes
    // measurements whose keywords, or whose whole app, are gone by now.
    for (const auto &gate : std::as_const(measurement.gates))
        gate->fire();
    syncWait(std::move(refresh));

    EXPECT_EQ(kept->snapshots().size(), 1);
    EXPECT_EQ(context().object(deletedId), nullptr);
    // Adds up the history of every keyword left in the model, so a point written to the wrong one
    // would show as well. The single point is the one of "kept".
    int snapshots = 0;
    for (Keyword *keyword : context().fetchAllKeywords())
        snapshots += int(keyword->snapshots().size());
    EXPECT_EQ(snapshots, 1);
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    EXPECT_FALSE(context().hasChanges());
}

// The pages a batch measures reach the derived cache's file in one write after its last keyword,
// though its paced searches take far longer than the cache's delay (a batch past the ceiling writes
// once per ceiling).
TEST_F(AppStoreRefreshTest, ABatchWritesTheDerivedCacheOnceAfterItsLastKeyword)
{
    TrackedApp *app = addApp(10);
    const QStringList terms{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    const QList<Keyword *> keywords = gatedKeywords(app, terms);
    AppStore &store = makeStore();
    DerivedCache &cache = store.derivedCache();
    // With a delay of one millisecond, a save that the batch did not hold back would come due long
    // before the next keyword is done.
    cache.setSaveDelay(std::chrono::milliseconds(1));

    auto refresh = store.refreshKeywords(keywords);
    for (qsizetype i = 0; i < terms.size(); ++i) {
        clock->advance(8); // far longer than the delay, and the three within the ceiling
        measurement.gates.value(terms[i])->fire();
        // Waits for the history point instead of relying on fire() alone, so the cache is checked
        // after this keyword's result has been stored.
        ASSERT_TRUE(Support::waitUntil([&] { return keywords[i]->snapshots().size() == 1; })) << qPrintable(terms[i]);
        // The last keyword is left out because the batch can end with it, and from then on a write
        // is expected.
        if (i + 1 < terms.size()) {
            QCoreApplication::processEvents(); // a save that was due would be handed to the writer here
            cache.waitForWrites();
            EXPECT_EQ(cache.writesPerformed(), 0) << "after " << qPrintable(terms[i]);
        }
    }
    syncWait(std::move(refresh));
    // The end of the batch leaves a save that may still be pending. First it has to be handed to
    // the writer, then the writer has to finish; counting earlier could read 0.
    ASSERT_TRUE(Support::waitUntil([&] { return !cache.isSavePending(); }));
    cache.waitForWrites();
    EXPECT_EQ(cache.writesPerformed(), 1);
    // Equal generations mean that the file holds the cache's newest state, so the single write did
    // not come too early and miss a page.
    EXPECT_EQ(cache.lastWrittenGeneration(), cache.generation());
    // A second cache on the same path shows what reached the disk, not what the first one holds in
    // memory. The keys are sorted because their order is not part of the check.
    DerivedCache reread(dir.filePath(QStringLiteral("derived-cache.json")), clock);
    QStringList written = reread.keys(DerivedCache::Section::ranked);
    written.sort();
    EXPECT_EQ(written, (QStringList{QStringLiteral("alpha|us"), QStringLiteral("beta|us"), QStringLiteral("gamma|us")}));
}

// Each keyword's save commits as it comes; the disk is made to take them when the batch ends.
TEST_F(AppStoreRefreshTest, ABatchsSavesAreSyncedToDiskTogetherWhenItEnds)
{
    TrackedApp *app = addApp(10);
    const QStringList terms{QStringLiteral("alpha"), QStringLiteral("beta")};
    const QList<Keyword *> keywords = gatedKeywords(app, terms);
    AppStore &store = makeStore();
    // Nothing waits for a sync before the batch, so the flag seen halfway comes from the batch's
    // own save.
    EXPECT_FALSE(context().hasUnsyncedSaves());

    auto refresh = store.refreshKeywords(keywords);
    measurement.gates.value(terms[0])->fire();
    ASSERT_TRUE(Support::waitUntil([&] { return keywords[0]->snapshots().size() == 1; }));
    EXPECT_FALSE(context().hasChanges()) << "the keyword's save is committed";
    // The second gate still holds the batch open: the first keyword's save is committed, but its
    // sync to disk is put off until the end.
    EXPECT_TRUE(context().hasUnsyncedSaves());
    measurement.gates.value(terms[1])->fire();
    syncWait(std::move(refresh));
    EXPECT_EQ(keywords[1]->snapshots().size(), 1);
    EXPECT_FALSE(context().hasUnsyncedSaves());
}

TEST_F(AppStoreRefreshTest, RefreshAppMeasuresTheSelectedAppsStorefrontOnly)
{
    AppStore &store = makeStore();
    // No app is selected yet. The refresh must return without work and leave the running flag
    // down.
    syncWait(store.refreshApp());
    EXPECT_FALSE(store.isRefreshingApp());

    TrackedApp *app = addApp(10, 0, QStringLiteral("de"));
    addKeyword(app, QStringLiteral("wetter"), QStringLiteral("de"));
    // A keyword of the same app in another storefront. It must be left out, so one live call is
    // expected for the two keywords.
    addKeyword(app, QStringLiteral("weather"), QStringLiteral("us"));
    store.setSelectedApp(app);
    measurement.live.insert(QStringLiteral("wetter"), {metricsOf(1, 50, 50, 50), {}});
    // The gate holds the one measurement open, so that isRefreshingApp() can be seen as true
    // before the refresh ends.
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("wetter"), gate);

    auto refresh = store.refreshApp();
    EXPECT_TRUE(store.isRefreshingApp());
    gate->fire();
    syncWait(std::move(refresh));
    EXPECT_FALSE(store.isRefreshingApp());
    ASSERT_EQ(measurement.liveCalls.size(), 1);
    EXPECT_EQ(measurement.liveCalls[0].term, QStringLiteral("wetter"));
}

TEST_F(AppStoreRefreshTest, RankedAppsCachesSuccessfulSearchesOnly)
{
    AppStore &store = makeStore();
    // The queued replies are used in order: the first search gets the error with status 500, the
    // second one the 65 results.
    server.enqueue("GET", QStringLiteral("/search"), FakeReply::json("{}", 500));
    server.enqueue("GET", QStringLiteral("/search"), FakeReply::json(searchReply(100, 65)));

    // A failed search answers an empty page and leaves nothing behind.
    const Services::RankedPage failed = syncWait(store.rankedApps(QStringLiteral("habit"), QStringLiteral("gb"), {}));
    EXPECT_EQ(failed, Services::RankedPage{});
    EXPECT_FALSE(cachedPage(QStringLiteral("habit|gb")));

    const Services::RankedPage page = syncWait(store.rankedApps(QStringLiteral("habit"), QStringLiteral("gb"), {}));
    EXPECT_EQ(page.total, 65);
    EXPECT_EQ(page.apps.size(), 50);
    EXPECT_EQ(page.rankedIDs.size(), 65);
    // The ids start at 100, so 164 is result number 65. The page keeps just 50 apps, so this
    // position has to come from the full list of ids.
    EXPECT_EQ(page.position(164), 65);
    EXPECT_EQ(cachedPage(QStringLiteral("habit|gb")), page);
    ASSERT_EQ(server.requestCount("GET", QStringLiteral("/search")), 2);
    const Support::RecordedRequest search = server.requests().last();
    EXPECT_EQ(search.query().queryItemValue(QStringLiteral("country")), QStringLiteral("gb"));
    // The request asks for 200 results although 50 apps are kept, because the ids and the total
    // reach further than the apps.
    EXPECT_EQ(search.query().queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));

    // Within a day the cached page answers; the selected storefront is the default.
    clock->advance(86399);
    EXPECT_EQ(syncWait(store.rankedApps(QStringLiteral("habit"), QStringLiteral("gb"), {})), page);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 2);
    clock->advance(1);
    // No reply is queued for this search and its answer is ignored; the request count alone shows
    // that the old page was not used.
    syncWait(store.rankedApps(QStringLiteral("habit"), QStringLiteral("gb"), {}));
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 3);

    // "g/b" is not a two-letter storefront code. It gives the same empty page as a failed search,
    // but no request is sent, so the count stays at 3.
    EXPECT_EQ(syncWait(store.rankedApps(QStringLiteral("habit"), QStringLiteral("g/b"), {})), Services::RankedPage{});
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 3);
}

// Asks for a search already on its way share it: one request, the same page, kept once.
TEST_F(AppStoreRefreshTest, SearchesOnTheirWaySharedByEveryAsker)
{
    AppStore &store = makeStore();
    // One reply is queued for two asks, so a second request would also find no page to answer it.
    server.enqueue("GET", QStringLiteral("/search"), FakeReply::json(searchReply(100, 3)));
    // Both tasks are started before either is waited for, which is what makes them overlap. They
    // carry different fetch contexts, and that must not keep them from sharing.
    auto first = store.searchPage(QStringLiteral("habit"), QStringLiteral("gb"), {});
    auto second = store.searchPage(QStringLiteral("habit"), QStringLiteral("gb"),
                                   Support::FetchContext::forBackground("AppStoreRefreshTest.search"));
    const std::optional<Services::RankedPage> page = syncWait(std::move(first));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 3);
    EXPECT_EQ(syncWait(std::move(second)), page);
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/search")), 1);
    EXPECT_EQ(cachedPage(QStringLiteral("habit|gb")), page);
}

// A kept page answers research only as far as it reaches (the apps asked for, or every result
// there was); a forced search and a keyword's measurement never take it, and the measurement shares
// the search on its way for its term. Every search asks for 200 results, whoever asks.
TEST_F(AppStoreRefreshTest, KeptPagesAnswerWhatTheyHoldAndMeasurementsShareSearches)
{
    AppStore &store = makeStore();
    // A responder answers as often as it is asked, unlike a queued reply. "rare" has 30 results,
    // fewer than the 50 apps a page keeps; the other terms have 65, more than it keeps.
    server.respond("GET", QStringLiteral("/search"), [](const Support::RecordedRequest &request) {
        const bool rare = request.query().queryItemValue(QStringLiteral("term")) == QStringLiteral("rare");
        return FakeReply::json(searchReply(100, rare ? 30 : 65));
    });
    // This local hides the fixture's context() for the rest of the test; the model context would
    // need this->context() here.
    const auto context = Support::FetchContext::forUser("AppStoreRefreshTest.search");
    const auto searches = [&] { return server.requestCount("GET", QStringLiteral("/search")); };

    // One request serves both, yet each gets its own share: the search is cut to the 50 asked for,
    // the measurement sees all 65, and the kept page holds 50 apps.
    auto seeded = store.searchResults(QStringLiteral("habit"), QStringLiteral("gb"), 50, context, false);
    auto measured = store.measuredSearch(QStringLiteral("habit"), QStringLiteral("gb"), context.background());
    EXPECT_EQ(syncWait(std::move(seeded)).size(), 50);
    EXPECT_EQ(syncWait(std::move(measured)).size(), 65);
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
    ASSERT_TRUE(cachedPage(QStringLiteral("habit|gb")));
    EXPECT_EQ(cachedPage(QStringLiteral("habit|gb"))->apps.size(), 50);

    struct Ask
    {
        const char *term;
        int limit;
        bool anew;
        qsizetype answered;
        bool searched;
    };
    // The order of the rows matters, since each one meets the cache as the rows before left it.
    // "habit" starts with the page kept above; the last row relies on the page that the first
    // "rare" search leaves behind.
    const Ask asks[] = {
        {"habit", 50, false, 50, false},  // the page holds the 50 asked for
        {"habit", 20, false, 20, false},  // and fewer
        {"habit", 200, false, 65, true},  // but not the 65 results
        {"habit", 50, true, 50, true},    // a forced search asks again
        {"rare", 200, false, 30, true},   // a first search
        {"rare", 200, false, 30, false},  // a page of every result answers any limit
    };
    for (const Ask &ask : asks) {
        const int before = searches();
        const QList<Model::AppStoreApp> found = syncWait(
            store.searchResults(QString::fromLatin1(ask.term), QStringLiteral("gb"), ask.limit, context, ask.anew));
        EXPECT_EQ(found.size(), ask.answered) << ask.term << " " << ask.limit;
        EXPECT_EQ(searches() - before, ask.searched ? 1 : 0) << ask.term << " " << ask.limit << " " << ask.anew;
    }

    // A measurement always searches; a code that is not two letters never does.
    const int before = searches();
    // The kept "rare" page holds all 30 results and could answer, as the last row showed, but a
    // measurement needs the current ranking and sends a request.
    EXPECT_EQ(syncWait(store.measuredSearch(QStringLiteral("rare"), QStringLiteral("gb"), context)).size(), 30);
    EXPECT_EQ(searches(), before + 1);
    // Here a bad code throws, where rankedApps() answers an empty page. Callers of searchResults()
    // have to handle the error.
    EXPECT_THROW(syncWait(store.searchResults(QStringLiteral("rare"), QStringLiteral("g/b"), 50, context, false)),
                 Services::iTunesError);
    EXPECT_EQ(searches(), before + 1);

    // A person shares a background search of the term on its way (lifted to their priority, so they
    // do not wait behind the background queue), and so does whoever asks after: one request.
    auto ahead = store.searchResults(QStringLiteral("calm"), QStringLiteral("gb"), 50, context.background(), true);
    auto person = store.measuredSearch(QStringLiteral("calm"), QStringLiteral("gb"), context);
    auto later = store.searchResults(QStringLiteral("calm"), QStringLiteral("gb"), 50, context.background(), true);
    syncWait(std::move(ahead));
    syncWait(std::move(person));
    syncWait(std::move(later));
    // One request for the "rare" measurement and one for the three asks about "calm".
    EXPECT_EQ(searches(), before + 2);
}

TEST_F(AppStoreRefreshTest, FailedKeywordsKeepTheirFiguresAreReportedAndRetried)
{
    TrackedApp *app = addApp(10);
    TrackedApp *otherApp = addApp(11, 1);
    Keyword *measured = addKeyword(app, QStringLiteral("white noise"));
    Keyword *fresh = addKeyword(app, QStringLiteral("rain"));
    Keyword *lasting = addKeyword(app, QStringLiteral("sleep sounds"));
    Keyword *elsewhere = addKeyword(otherApp, QStringLiteral("focus"));
    AppStore &store = makeStore();
    settings->setAutoRefreshEnabled(true);
    measurement.live.insert(QStringLiteral("white noise"), {metricsOf(4, 26, 56, 30), {}});
    // A first successful batch gives the keyword figures and a history point, which the failure in
    // the second batch has to leave alone.
    syncWait(store.refreshKeywords({measured}));
    ASSERT_EQ(measured->snapshots().size(), 1);

    // Attached after the successful batch, so the count covers the failures that follow.
    SignalCount changed(&store, &AppStore::measurementFailuresChanged);
    // An exception_ptr can be copied, so both terms share this one error.
    const auto unreachable = std::make_exception_ptr(Services::iTunesError::transport(QStringLiteral("Connection refused")));
    measurement.failures.insert(QStringLiteral("white noise"), unreachable);
    measurement.failures.insert(QStringLiteral("sleep sounds"), unreachable);
    measurement.live.insert(QStringLiteral("rain"), {metricsOf(9, 10, 20, 30), {}});
    measurement.live.insert(QStringLiteral("focus"), {metricsOf(1, 10, 20, 30), {}});
    clock->advance(60);
    syncWait(store.refreshKeywords({measured, fresh, lasting, elsewhere}));

    // The failed keywords keep their figures and history and are marked; the others are not.
    EXPECT_EQ(measured->currentPopularity(), 26);
    EXPECT_EQ(measured->currentDemand(), 56);
    EXPECT_EQ(measured->snapshots().size(), 1);
    EXPECT_TRUE(lasting->snapshots().isEmpty());
    EXPECT_TRUE(store.isMeasurementFailed(*measured));
    EXPECT_TRUE(store.isMeasurementFailed(*lasting));
    EXPECT_EQ(store.measurementFailure(*lasting), Store::MeasurementFailure::unreachable);
    EXPECT_FALSE(store.isMeasurementFailed(*fresh));
    EXPECT_EQ(store.failedKeywordCount(), 2);
    EXPECT_EQ(store.failedKeywordCount(app), 2);
    // The second app's keyword was measured in the same batch, so its app must report no failure,
    // and hence no message, although the store as a whole has two.
    EXPECT_EQ(store.failedKeywordCount(otherApp), 0);
    EXPECT_EQ(store.measurementFailureMessage(),
              QStringLiteral("2 keywords could not be measured: the App Store could not be reached."));
    EXPECT_EQ(store.measurementFailureMessage(otherApp), std::nullopt);
    EXPECT_TRUE(store.hasUnmeasuredOrFailedKeywords());
    EXPECT_EQ(changed.count(), 2);

    // The automatic refresh retries the failed keywords though their figures are recent, and only them.
    measurement.failures.remove(QStringLiteral("white noise"));
    // The second failure is of another kind. The new reason has to replace the old one, so the
    // message below changes from "could not be reached" to "answered with an error".
    measurement.failures.insert(QStringLiteral("sleep sounds"),
                                std::make_exception_ptr(Services::iTunesError::http(503)));
    // Emptied so that the list holds only what the automatic refresh asks for.
    measurement.liveCalls.clear();
    clock->advance(60);
    syncWait(store.refreshStaleKeywords(app));
    QStringList retried;
    for (const Store::Testing::MeasureCall &call : std::as_const(measurement.liveCalls))
        retried.append(call.term);
    // "rain" was measured a minute earlier and is not due, and "focus" belongs to the other app.
    // The two failed terms come back in the order they were added.
    EXPECT_EQ(retried, (QStringList{QStringLiteral("white noise"), QStringLiteral("sleep sounds")}));
    EXPECT_FALSE(store.isMeasurementFailed(*measured));
    // One point from the first batch and one from the retry; the failed attempt between them added
    // none.
    EXPECT_EQ(measured->snapshots().size(), 2);
    EXPECT_EQ(store.measurementFailureMessage(app),
              QStringLiteral("1 keyword could not be measured: the App Store answered with an error."));

    // A deleted keyword is no longer reported; with every keyword measured nothing is outstanding.
    ASSERT_TRUE(store.deleteKeywords({lasting}));
    EXPECT_EQ(store.failedKeywordCount(), 0);
    EXPECT_EQ(store.measurementFailureMessage(), std::nullopt);
    EXPECT_FALSE(store.hasUnmeasuredOrFailedKeywords());
    // A keyword that was never measured counts as outstanding even though no failure is recorded
    // for it.
    addKeyword(otherApp, QStringLiteral("new and unmeasured"));
    EXPECT_TRUE(store.hasUnmeasuredOrFailedKeywords());
}

// Needs neither a store nor a fixture: the reason follows from the exception alone, and the
// sentence from a count and that reason.
TEST(MeasurementFailure, EachKindOfFailureHasItsOwnReason)
{
    using Store::MeasurementFailure;
    const struct
    {
        std::exception_ptr error;
        MeasurementFailure failure;
        QString sentence;
    } cases[] = {
        {std::make_exception_ptr(Services::iTunesError::transport(QStringLiteral("Connection refused"))),
         MeasurementFailure::unreachable, QStringLiteral("1 keyword could not be measured: the App Store could not be reached.")},
        {std::make_exception_ptr(Services::iTunesError::http(429)), MeasurementFailure::limited,
         QStringLiteral("1 keyword could not be measured: the App Store is turning requests away for now; try again "
                        "in a few minutes.")},
        {std::make_exception_ptr(Services::iTunesError::http(403)), MeasurementFailure::limited, {}},
        {std::make_exception_ptr(Services::iTunesError::http(502)), MeasurementFailure::serverError,
         QStringLiteral("1 keyword could not be measured: the App Store answered with an error.")},
        {std::make_exception_ptr(Services::iTunesError::http(404)), MeasurementFailure::refused,
         QStringLiteral("1 keyword could not be measured: the App Store refused the request.")},
        {std::make_exception_ptr(Services::iTunesError::decoding()), MeasurementFailure::unreadable,
         QStringLiteral("1 keyword could not be measured: the App Store's answer could not be read.")},
        {std::make_exception_ptr(std::runtime_error("disk full")), MeasurementFailure::other,
         QStringLiteral("1 keyword could not be measured: an unexpected error occurred.")},
    };
    // Statuses 429 and 403 both mean "limited". The 403 row leaves its sentence empty, so just its
    // reason is compared and the shared text is not repeated.
    for (const auto &row : cases) {
        try {
            // Rethrowing turns the stored pointer into a live exception. Catching it by reference
            // keeps its real type, so that an iTunesError can be told from an ordinary
            // runtime_error.
            std::rethrow_exception(row.error);
        } catch (const std::exception &error) {
            SCOPED_TRACE(error.what());
            EXPECT_EQ(Store::measurementFailureOf(error), row.failure);
            if (!row.sentence.isEmpty()) {
                EXPECT_EQ(Store::measurementFailureSentence(1, row.failure), row.sentence);
            }
        }
    }
    // A count above one changes the noun to "keywords" and leaves the reason as it is.
    EXPECT_EQ(Store::measurementFailureSentence(3, MeasurementFailure::unreachable),
              QStringLiteral("3 keywords could not be measured: the App Store could not be reached."));
}

TEST_F(AppStoreRefreshTest, OneMeasurementRedrawsItsKeywordsRowOnce)
{
    TrackedApp *app = addApp(10);
    Keyword *keyword = addKeyword(app, QStringLiteral("sleep sounds"));
    AppStore &store = makeStore();
    measurement.live.insert(QStringLiteral("sleep sounds"), {metricsOf(3, 55, 40, 30), Store::Testing::storeApps(1, 45)});

    // A keyword's row redraws on the keyword's changed(): every field written, the history point and
    // the save announce it once.
    int announced = 0;
    int popularityAtAnnouncement = 0;
    // Ties the connection to this scope. Declared after the two counters, it is destroyed before
    // them, so the slot cannot run on counters that are gone.
    QObject receiver;
    QObject::connect(keyword, &Model::ModelObject::changed, &receiver, [&] {
        ++announced;
        // Reads the figure at the moment of the signal: 55 shows that the new value was already in
        // place when the row would redraw.
        popularityAtAnnouncement = keyword->currentPopularity();
    });
    syncWait(store.refreshKeywords({keyword}));

    EXPECT_EQ(announced, 1);
    EXPECT_EQ(popularityAtAnnouncement, 55);
    EXPECT_EQ(keyword->snapshots().size(), 1);
    EXPECT_FALSE(context().hasChanges());
}

// A batch waits in paced queues: started all at once, every keyword would be saved near the end.
// It measures a few at a time in its order, starts the next ones as each ends, and skips one deleted
// before its turn; the progress moves with the first keyword done.
TEST_F(AppStoreRefreshTest, ABatchMeasuresAFewKeywordsAtATimeInItsOrder)
{
    TrackedApp *app = addApp(10);
    QList<Keyword *> keywords;
    QStringList terms;
    // Twice the window, so the later keywords can start only when earlier ones have ended.
    const int count = 2 * AppStore::refreshWindow;
    for (int i = 0; i < count; ++i) {
        terms.append(QStringLiteral("phrase %1").arg(i));
        keywords.append(addKeyword(app, terms.last()));
        // The position is the index plus one, so a result shows which keyword it was meant for:
        // keywords[1] must end up at 2.
        measurement.live.insert(terms.last(), {metricsOf(i + 1, 50, 50, 50), {}});
        measurement.gates.insert(terms.last(), std::make_shared<Support::Wakeup>());
    }
    AppStore &store = makeStore();
    const auto started = [this] {
        QStringList texts;
        for (const Store::Testing::MeasureCall &call : std::as_const(measurement.liveCalls))
            texts.append(call.term);
        return texts;
    };
    int done = 0;
    // Calls started minus calls answered. This works because the call list is never cleared in
    // this test and done is raised once for each gate fired.
    const auto inFlight = [&] { return int(measurement.liveCalls.size()) - done; };

    auto refresh = store.refreshKeywords(keywords);
    ASSERT_TRUE(Support::waitUntil([&] { return !measurement.liveCalls.isEmpty(); }));
    // Gives the batch a chance to start more than it should before the calls are counted.
    QCoreApplication::processEvents();
    EXPECT_LE(inFlight(), 2);
    // Compares with a prefix of the terms, so the check is about order and does not depend on how
    // many have started.
    EXPECT_EQ(started(), terms.mid(0, started().size()));
    EXPECT_EQ(store.refreshProgress(), 0.0);

    // The second one answers first: it is saved at once, and later ones start in order.
    measurement.gates.value(terms[1])->fire();
    ASSERT_TRUE(Support::waitUntil([&] { return keywords[1]->lastUpdated().has_value(); }));
    // The wait above came first, so this answer is fully stored before it counts as done.
    ++done;
    EXPECT_EQ(keywords[1]->currentPosition(), 2);
    EXPECT_DOUBLE_EQ(store.refreshProgress().value_or(0), 1.0 / count);
    EXPECT_FALSE(keywords[0]->lastUpdated());
    // At most two had started before the answer, so a third call shows that the end of one keyword
    // lets later ones begin, though the first is still open.
    EXPECT_GT(started().size(), 2);
    EXPECT_EQ(started(), terms.mid(0, started().size()));

    // A keyword deleted before its turn costs no measurement and still counts as done.
    const QString deleted = terms.last();
    ASSERT_TRUE(store.deleteKeywords({keywords.last()}));
    // Drops the pointer to the deleted keyword, since the loop at the end reads the remaining
    // ones. Its text stays in terms, where the loop below has to step over it.
    keywords.removeLast();

    // Answered in the order asked, as a pacer would: never more than the window at once.
    int mostInFlight = 0;
    for (const QString &term : std::as_const(terms)) {
        // Measured before the gate is fired, when the calls in flight are at their highest for
        // this round.
        mostInFlight = std::max(mostInFlight, inFlight());
        // The second term's gate was fired above, and the deleted one never makes a call.
        if (term == terms[1] || term == deleted)
            continue;
        // Nothing in this loop returns to the event loop, so a term must have been started by the
        // gates fired before it.
        ASSERT_TRUE(started().contains(term)) << term.toStdString();
        measurement.gates.value(term)->fire();
        ++done;
    }
    syncWait(std::move(refresh));

    // Equal, not just below: the batch has to fill the window as well as respect it.
    EXPECT_EQ(mostInFlight, AppStore::refreshWindow);
    QStringList measured = terms;
    measured.removeOne(deleted);
    EXPECT_EQ(started(), measured);
    EXPECT_EQ(store.refreshBatchSize(), 0);
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    for (const Keyword *keyword : std::as_const(keywords))
        EXPECT_TRUE(keyword->lastUpdated()) << keyword->text().toStdString();
}

// The user's refresh fills the rows they look at first: it measures in the keyword table's order.
TEST_F(AppStoreRefreshTest, RefreshAppMeasuresInTheTablesOrder)
{
    TrackedApp *app = addApp(10);
    // Added out of alphabetical order, with "atlas" last, so a batch in the order of adding would
    // start with "water reminder" and fail the check.
    const QStringList added{QStringLiteral("water reminder"), QStringLiteral("budget"), QStringLiteral("yoga"),
                            QStringLiteral("calm"), QStringLiteral("atlas")};
    for (const QString &term : added) {
        addKeyword(app, term);
        measurement.live.insert(term, {metricsOf(1, 50, 50, 50), {}});
    }
    AppStore &store = makeStore();
    store.setSelectedApp(app);
    store.setKeywordSort(AppStore::KeywordSort::alphabetical);

    syncWait(store.refreshApp());

    QStringList order;
    for (const Store::Testing::MeasureCall &call : std::as_const(measurement.liveCalls))
        order.append(call.term);
    // Calls are recorded as measurements start, so this compares the order of asking with the rows
    // as the table shows them.
    EXPECT_EQ(order, textsOf(store.visibleKeywords()));
    EXPECT_EQ(order.first(), QStringLiteral("atlas"));
}

// A refresh the user asked for is measured at user priority; one that runs on its own waits behind
// the user's requests at background priority.
TEST_F(AppStoreRefreshTest, TheMeasurementsPriorityFollowsWhoStartedTheRefresh)
{
    TrackedApp *app = addApp(10);
    // This keyword gets no scripted answer, so its measurements fail. That keeps it due for the
    // automatic refresh, which would otherwise find it freshly measured by the cases before and
    // make no call.
    addKeyword(app, QStringLiteral("sleep sounds"));
    AppStore &store = makeStore();
    store.setSelectedApp(app);
    settings->setAutoRefreshEnabled(true);
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>()> refresh;
        Support::FetchPriority priority;
    } cases[] = {
        {"the toolbar's refresh", [&] { return store.refreshApp(); }, Support::FetchPriority::user},
        {"a refresh of chosen keywords", [&] { return store.refreshKeywords(app->keywords()); },
         Support::FetchPriority::user},
        {"the automatic refresh", [&] { return store.refreshStaleKeywords(app); }, Support::FetchPriority::background},
        {"keywords just added",
         [&]() -> QCoro::Task<> {
             // addKeywords() returns nothing to wait for. The coroutine around it gives this case
             // the same shape as the others and ends before the measurement has to.
             store.addKeywords(QStringLiteral("white noise"), app, true);
             co_return;
         },
         Support::FetchPriority::user},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        measurement.liveCalls.clear();
        syncWait(entry.refresh());
        // Needed for the added keywords, whose measurement may start after the task has ended; for
        // the other cases the call is already there.
        ASSERT_TRUE(Support::waitUntil([&] { return !measurement.liveCalls.isEmpty(); }));
        EXPECT_EQ(measurement.liveCalls.last().context.priority, entry.priority);
        // A named origin is required whatever the priority, so that a request can be traced to
        // what started it.
        EXPECT_FALSE(measurement.liveCalls.last().context.origin.empty());
    }
}
