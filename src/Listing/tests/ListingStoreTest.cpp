/*
 * Runs ListingStore's report build from look-up to saved snapshot against the fake servers. Most
 * tests prepare records, charts or a pooled summary, build once or more, and compare the report
 * with the cache, the events and the request log. Reopening the workspace before reading snapshots
 * proves that they were written to disk. The others interrupt a build with a failed look-up, a
 * second caller, a deleted app or a destroyed store, and check that its key is released and
 * nothing is half written.
 */
#include "ListingFixture.h"

#include "Listing/ListingChecks.h"

using namespace Velmora;
using namespace Velmora::Listing;
using namespace Velmora::Listing::Testing;

namespace {

using Section = Services::DerivedCache::Section;

class ListingStoreTest : public ListingFixture
{
protected:
    // The tracked app 7th in the free chart and 3rd in the grossing one of its storefront; the paid
    // chart is empty. Chart peers have as many ratings as their id.
    void chartTheApp(const QString &cc = QStringLiteral("us"))
    {
        // The free chart is the longest with 8 entries, which becomes the report's chart depth.
        // The grossing chart gives the better rank.
        chart(cc, "topfreeapplications", {1001, 1002, 1003, 1004, 1005, 1006, trackedId, 1008});
        chart(cc, "toppaidapplications", {});
        chart(cc, "topgrossingapplications", {2001, 2002, trackedId, 2004});
    }
    // Asks by id and storefront, so it also works once the tracked app itself is gone.
    int snapshotCount() const { return int(listing->ratingSnapshots(trackedId, QStringLiteral("us")).size()); }
};

TEST_F(ListingStoreTest, BuildsCachesAndSavesTheReport)
{
    chartTheApp();
    // 100 apps of 1,000 ratings each, 40 of them with a review velocity: a mean of 1,000.
    poolCategory(100000, 100, 40);
    holdSubtitle(QStringLiteral("Daily habit streaks"));
    QList<bool> building;
    // The state is read inside the signal: the store has to take the key before the first signal
    // and release it before the second. With the store as context object, the connection ends with
    // it.
    QObject::connect(listing.get(), &ListingStore::appRatingChanged, listing.get(),
            [&](const QString &key) { building.append(listing->isBuildingAppRating(key)); });

    const auto report = build();
    ASSERT_TRUE(report);
    EXPECT_EQ(building, (QList<bool>{true, false}));
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());
    EXPECT_EQ(report->appId, trackedId);
    EXPECT_EQ(report->country, "us");
    EXPECT_EQ(report->genre, "Health & Fitness");
    EXPECT_EQ(report->modelVersion, 2);
    // The lower of ranks 7 and 3 wins. The depth is still 8, from the free chart, although the
    // grossing chart that gave the rank has 4 entries.
    EXPECT_EQ(report->bestChartRank, 3);
    EXPECT_EQ(report->chartDepth, 8);
    EXPECT_EQ(report->categoryMeanRatings, 1000.0);
    // 12 peer counts, one per chart entry (the app's own twice); the 7 others of the free chart have
    // fewer ratings than its 1,234.
    EXPECT_EQ(report->percentile, 58);
    // No second rating reading yet and no release date: no pace.
    EXPECT_EQ(report->momentum, std::nullopt);
    EXPECT_EQ(report->checks.size(), 16);
    // The shared term is "habit", found in both "Calm: Habit Tracker 500" and "Daily habit
    // streaks".
    EXPECT_EQ(report->checks.at(2).headline, "Your subtitle repeats 1 term already in your name");
    // 100 × (1 − ln 3 / ln 9) is exactly 50.
    EXPECT_EQ(report->result.component(ARComponent::standing), 50); // rank 3 of 8
    // 85 × ln 1,235 / ln 1,001 = 87.6, so an app above its category's mean passes 85.
    EXPECT_EQ(report->result.component(ARComponent::audience), 88);  // 1,234 against a mean of 1,000
    EXPECT_EQ(report->builtAt, clock->now());
    EXPECT_EQ(listing->cachedAppRatingReport(listing->appRatingCacheKey(*app)), report);

    // The tracked app shows the figures of the look-up.
    EXPECT_EQ(app->ratingCount(), 1234);
    EXPECT_DOUBLE_EQ(app->averageRating(), 4.6);
    EXPECT_EQ(app->appDescription(), "Build a daily routine with habit goals.");
    // The sample's key puts the storefront before the id, the other way round from the report's
    // "arating|500|us".
    EXPECT_EQ(store->derivedCache().ratingSample(QStringLiteral("rate|us|500"))->lastCount, 1234);
    // Has to be an ASSERT: events.last() below needs an entry to read.
    ASSERT_EQ(eventCount("app_rating_built"), 1);
    EXPECT_EQ(events.last().first, "app_rating_built");
    EXPECT_EQ(events.last().second.value("band"), Model::AnalyticsValue(arBandRawValue(report->result.band)));

    // From here on the values come from the database file and no longer from objects in memory.
    reopenWorkspace();
    const auto rows = listing->ratingSnapshots(trackedId, QStringLiteral("us"));
    ASSERT_EQ(rows.size(), 1);
    const Model::AppRatingSnapshot &row = *rows.first();
    EXPECT_EQ(row.score(), report->result.score);
    EXPECT_EQ(row.band(), arBandRawValue(report->result.band));
    EXPECT_EQ(row.componentScore("standing"), 50);
    EXPECT_EQ(row.componentScore("audience"), 88);
    EXPECT_EQ(row.componentScore("quality"), report->result.component(ARComponent::quality));
    // The snapshot has no empty state for momentum: the missing pace is stored as 0, both here and
    // in ratingsPerDay.
    EXPECT_EQ(row.componentScore("momentum"), 0);
    EXPECT_EQ(row.ratingCount(), 1234);
    EXPECT_EQ(row.bestChartRank(), 3);
    EXPECT_EQ(row.ratingsPerDay(), 0.0);
    EXPECT_EQ(row.checksPassing(), report->passingChecks().size());
    EXPECT_EQ(row.checksAssessed(), report->assessedChecks().size());
    EXPECT_EQ(row.modelVersion(), 2);
    // The report survives the restart in the cache file's form.
    EXPECT_EQ(listing->cachedAppRatingReport(QStringLiteral("arating|500|us")), report);
}

TEST_F(ListingStoreTest, CachedReportsAreReusedForAWeekOfTheCurrentModel)
{
    const auto first = build();
    ASSERT_TRUE(first);
    // Without a chart to measure, the depth falls back to 100.
    EXPECT_EQ(first->chartDepth, 100); // no chart answered
    EXPECT_EQ(first->bestChartRank, std::nullopt);
    EXPECT_EQ(first->percentile, std::nullopt);
    const int requests = requestCount();

    // One hour short of seven days, so the report still counts as fresh.
    clock->advance(6 * 86400 + 23 * 3600);
    EXPECT_EQ(build(), first);
    // Neither server was asked, so the report came from the cache alone.
    EXPECT_EQ(requestCount(), requests);
    EXPECT_EQ(eventCount("app_rating_built"), 1);

    // A forced build looks the app up again although the report is fresh.
    const auto forced = build(true);
    ASSERT_TRUE(forced);
    EXPECT_GT(requestCount(), requests);
    EXPECT_EQ(forced->builtAt, clock->now());
    EXPECT_EQ(eventCount("app_rating_built"), 2);

    const QString key = listing->appRatingCacheKey(*app);
    // Exactly seven days after the forced build, which is already too old: the limit itself is not
    // included.
    clock->advance(7 * 86400);
    EXPECT_EQ(listing->cachedAppRatingReport(key), std::nullopt);
    for (const QJsonValue &version : {QJsonValue(1), QJsonValue(QJsonValue::Undefined)}) {
        QJsonObject coded = forced->toJson();
        coded.remove("modelVersion");
        // The undefined value stands for a report coded without a model version, so its key is
        // removed above and not put back.
        if (!version.isUndefined())
            coded.insert("modelVersion", version);
        store->derivedCache().setEntry(Section::appRatings, key, coded);
        EXPECT_EQ(listing->cachedAppRatingReport(key), std::nullopt);
    }
}

TEST_F(ListingStoreTest, FailedLookupReleasesTheKeyAndWritesNothing)
{
    failLookups = true;
    // The look-up of the tracked app answers 503, and the build ends with no report instead of one
    // with empty figures.
    EXPECT_EQ(build(), std::nullopt);
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());
    EXPECT_EQ(snapshotCount(), 0);
    EXPECT_EQ(eventCount("app_rating_built"), 0);
    // The app's own figures are left alone too, not overwritten with partial data.
    EXPECT_EQ(app->ratingCount(), 0);

    // With a report at hand the failed rebuild answers with it.
    failLookups = false;
    const auto report = build();
    failLookups = true;
    // Moves the time on so that a rebuilt report would carry another builtAt; the equality below
    // then proves that the old one came back.
    clock->advance(3600);
    EXPECT_EQ(build(true), report);
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());
    EXPECT_EQ(eventCount("app_rating_built"), 1);
    // An empty answer is no better than a failed one.
    failLookups = false;
    // The server now answers successfully but with no result for the app, a different path from
    // the 503 above.
    records.clear();
    EXPECT_EQ(build(true), report);
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());
}

TEST_F(ListingStoreTest, ALookupWithoutADescriptionKeepsTheStoredOne)
{
    app->setAppDescription(QStringLiteral("Kept from before."));
    QJsonObject bare = lookupRecord(trackedId, 1300);
    // The key stays in the answer with an empty text, so checking for its presence would not be
    // enough to protect the stored description.
    bare.insert(QStringLiteral("description"), QString());
    // Replaces the record that SetUp entered for the same storefront.
    record(QStringLiteral("us"), bare);
    ASSERT_TRUE(build());
    EXPECT_EQ(app->ratingCount(), 1300) << "the rest of the look-up is taken";
    EXPECT_EQ(app->appDescription(), QStringLiteral("Kept from before."));
}

TEST_F(ListingStoreTest, OneBuildPerKeyAtATime)
{
    // Keeps the look-up under way long enough for a second caller to arrive in the middle of the
    // build.
    lookupDelay = std::chrono::milliseconds(200);
    auto first = listing->buildAppRatingReport(app, false, Support::FetchPriority::user);
    QDeadlineTimer deadline(5000);
    // Runs the event loop until the build has taken its key. The deadline turns a build that never
    // starts into a failed assertion instead of a hang.
    while (listing->loadingAppRatingKeys().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_TRUE(listing->isBuildingAppRating(QStringLiteral("arating|500|us")));
    // Nothing cached yet: the second caller gets none and builds nothing.
    EXPECT_EQ(Support::syncWait(listing->buildAppRatingReport(app, true, Support::FetchPriority::user)), std::nullopt);
    // The first task is finished only now, after the second caller has its answer, which shows
    // that the refused call did not disturb the running build.
    const auto report = Support::syncWait(std::move(first));
    ASSERT_TRUE(report);
    // One look-up for two calls, although the second one was forced.
    EXPECT_EQ(server.requestCount("GET", "/lookup"), 1);
    EXPECT_EQ(eventCount("app_rating_built"), 1);
    EXPECT_EQ(listing->cachedAppRatingReport(QStringLiteral("arating|500|us")), report);
}

TEST_F(ListingStoreTest, TestAppsAndDeletedAppsGetNothing)
{
    Model::TrackedApp *testApp = store->createTestApp(QStringLiteral("Idea"), QStringLiteral("Games"), QString());
    ASSERT_TRUE(testApp);
    // Compared after the call: even a forced build must not ask either server about a test app.
    const int asked = requestCount();
    EXPECT_EQ(Support::syncWait(listing->buildAppRatingReport(testApp, true, Support::FetchPriority::user)), std::nullopt);
    EXPECT_EQ(requestCount(), asked);
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());

    // The app is deleted while its look-up is on its way.
    lookupDelay = std::chrono::milliseconds(200);
    auto building = listing->buildAppRatingReport(app, false, Support::FetchPriority::user);
    QDeadlineTimer deadline(5000);
    while (listing->loadingAppRatingKeys().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // The build is suspended in its look-up here and resumes after the app is gone, so it must
    // notice that before it writes figures, cache, event or snapshot.
    ASSERT_TRUE(store->deleteApp(app));
    EXPECT_EQ(Support::syncWait(std::move(building)), std::nullopt);
    // deleteApp has ended the object's life in the workspace, so the fixture must not keep
    // pointing at it.
    app = nullptr;
    EXPECT_TRUE(listing->loadingAppRatingKeys().isEmpty());
    EXPECT_EQ(eventCount("app_rating_built"), 0);
    EXPECT_EQ(listing->cachedAppRatingReport(QStringLiteral("arating|500|us")), std::nullopt);
    reopenWorkspace();
    // Read from the reopened file, which rules out a row that was saved but not visible in memory.
    EXPECT_EQ(snapshotCount(), 0);
}

TEST_F(ListingStoreTest, AStoreGoneWhileItsBuildWaitsIsLeftAlone)
{
    lookupDelay = std::chrono::milliseconds(200);
    auto building = listing->buildAppRatingReport(app, false, Support::FetchPriority::user);
    QDeadlineTimer deadline(5000);
    while (listing->loadingAppRatingKeys().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // Without a held key the reset below would not hit a build in progress and the test would
    // prove nothing.
    ASSERT_FALSE(listing->loadingAppRatingKeys().isEmpty());
    // The application quits: the store goes first, the look-up ends after it (ASan checks the rest).
    listing.reset();
    // The suspended build has to find out that its store is gone and end with no report. `listing`
    // is null from here on, which dropStores allows for in TearDown.
    EXPECT_EQ(Support::syncWait(std::move(building)), std::nullopt);
    EXPECT_EQ(eventCount("app_rating_built"), 0);
}

TEST_F(ListingStoreTest, ADayKeepsOneSnapshot)
{
    const auto first = build();
    ASSERT_TRUE(first);
    // Later that day the app has more ratings and a better average.
    clock->advance(3 * 3600);
    record(QStringLiteral("us"), lookupRecord(trackedId, 1300, 4.9));
    const auto second = build(true);
    ASSERT_TRUE(second);
    // If both builds scored the same quality, the comparison with the saved row could not tell
    // which of them it holds.
    ASSERT_NE(second->result.component(ARComponent::quality), first->result.component(ARComponent::quality));

    reopenWorkspace();
    auto rows = listing->ratingSnapshots(trackedId, QStringLiteral("us"));
    ASSERT_EQ(rows.size(), 1);
    // The row takes the time of the later build, not that of the one that created it.
    EXPECT_EQ(rows.first()->date(), clock->now());
    EXPECT_EQ(rows.first()->componentScore("quality"), second->result.component(ARComponent::quality));
    EXPECT_EQ(rows.first()->score(), second->result.score);
    EXPECT_EQ(rows.first()->ratingCount(), 1234);
    // A single day gives no trend, because there is no earlier row to compare with.
    EXPECT_EQ(listing->appRatingTrend(*app), std::nullopt);

    // A full day later, so the next build adds a second row instead of updating the first.
    clock->advance(86400);
    record(QStringLiteral("us"), lookupRecord(trackedId, 1400, 4.9));
    ASSERT_TRUE(build(true));
    reopenWorkspace();
    rows = listing->ratingSnapshots(trackedId, QStringLiteral("us"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.last()->ratingCount(), 1400);
    const auto trend = listing->appRatingTrend(*app);
    ASSERT_TRUE(trend);
    // The trend runs from the oldest row to the newest: the date comes from the first, the final
    // score from the last.
    EXPECT_EQ(trend->since, rows.first()->date());
    EXPECT_EQ(trend->to, rows.last()->score());
}

TEST_F(ListingStoreTest, AnOverriddenStorefrontIsUsedThroughout)
{
    app->setCountryOverride(QStringLiteral("gb"));
    ASSERT_TRUE(context().save());
    record(QStringLiteral("gb"), lookupRecord(trackedId, 800));
    // A decoy: a build that read the US charts would find rank 3 of 8 instead of rank 5 of 5.
    chartTheApp(QStringLiteral("us"));
    chart("gb", "topfreeapplications", {3001, 3002, 3003, 3004, trackedId});
    chart("gb", "toppaidapplications", {});
    chart("gb", "topgrossingapplications", {});
    poolCategory(50000, 100, 10);

    const auto report = build();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->country, "gb");
    EXPECT_EQ(report->bestChartRank, 5);
    EXPECT_EQ(report->chartDepth, 5);
    // 50,000 ratings over 100 apps; the 10 apps with a velocity play no part.
    EXPECT_EQ(report->categoryMeanRatings, 500.0);
    EXPECT_EQ(listing->appRatingCacheKey(*app), "arating|500|gb");
    EXPECT_EQ(listing->appRatingVerdictKey(*app, 60), "averdict|500|gb|60");
    EXPECT_TRUE(store->derivedCache().ratingSample(QStringLiteral("rate|gb|500")));
    QStringList countries;
    // Goes through the whole request log, so a single chart or look-up for another storefront
    // fails the test even if the report came out right.
    for (const RecordedRequest &request : server.requests()) {
        if (request.path() == "/lookup")
            countries.append(request.query().queryItemValue("country"));
        else
            EXPECT_TRUE(request.path().startsWith("/gb/")) << request.pathAndQuery.toStdString();
    }
    // Repeated look-ups are fine; what counts is that one storefront remains.
    countries.removeDuplicates();
    EXPECT_EQ(countries, QStringList{"gb"});
    ASSERT_EQ(cacheServer.requestCount("GET", "/api/cache/categories"), 1);
    for (const RecordedRequest &request : cacheServer.requests()) {
        if (request.path() == "/api/cache/categories") {
            EXPECT_EQ(request.query().queryItemValue("cc"), "gb");
            // The number is derived from the genre name in the look-up record.
            EXPECT_EQ(request.query().queryItemValue("genre"), "6013");
        }
    }

    reopenWorkspace();
    // Snapshots are kept by storefront, so the build leaves no trace under "us".
    EXPECT_TRUE(listing->ratingSnapshots(trackedId, QStringLiteral("us")).isEmpty());
    const auto rows = listing->ratingSnapshots(trackedId, QStringLiteral("gb"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->countryCode(), "gb");
    EXPECT_EQ(rows.first()->bestChartRank(), 5);
    EXPECT_EQ(rows.first()->ratingCount(), 800);
}

TEST_F(ListingStoreTest, CategoryMeanTakesTheFirstSourceWithASummary)
{
    const QString key = Research::MarketStore::summaryKey(healthGenre, QStringLiteral("us"));
    // Nothing anywhere.
    EXPECT_EQ(Support::syncWait(listing->loadCategoryMeanRatings(healthGenre, QStringLiteral("us"))), std::nullopt);

    // The service's summary; a chart cut short divides by what was read.
    poolCategory(30000, 60, 12);
    // 30,000 / 60 = 500; the 12 apps with a velocity are not the divisor.
    EXPECT_EQ(Support::syncWait(listing->loadCategoryMeanRatings(healthGenre, QStringLiteral("us"))), 500.0);
    poolCategory(30000, 0, 0);
    // With no apps to divide by there is no mean, instead of a division by zero.
    EXPECT_EQ(Support::syncWait(listing->loadCategoryMeanRatings(healthGenre, QStringLiteral("us"))), std::nullopt);

    // A summary of the cache file wins over the service's.
    Services::CategorySummary cached;
    cached.audience = 200000;
    // Differs from appCount on purpose: the expected 2,000 is 200,000 / 100, while dividing by the
    // 50 sampled apps would give 4,000.
    cached.appsSampled = 50;
    cached.appCount = 100;
    store->derivedCache().setEntry(Section::categorySummary, key, cached.toJson());
    const int asked = cacheServer.requestCount("GET", "/api/cache/categories");
    EXPECT_EQ(Support::syncWait(listing->loadCategoryMeanRatings(healthGenre, QStringLiteral("us"))), 2000.0);
    // The cache file's entry is enough, so the service is not asked again.
    EXPECT_EQ(cacheServer.requestCount("GET", "/api/cache/categories"), asked);

    // The market store's summary decides even without an audience figure.
    poolCategory(std::nullopt, 100, 80);
    // Taken out so that the market store loads the service's summary without an audience, and not
    // the cached one.
    store->derivedCache().removeEntry(Section::categorySummary, key);
    const Model::AppGenre health = *std::find_if(Model::AppGenre::all().cbegin(), Model::AppGenre::all().cend(),
                                                 [](const Model::AppGenre &genre) { return genre.id == healthGenre; });
    Support::syncWait(market->loadCategorySummary(health, false, Support::FetchPriority::user, QStringLiteral("us")));
    ASSERT_TRUE(market->categorySummaryByKey().contains(key));
    // Both later sources now offer a figure, 2,000 in the cache file and 900 from the service. The
    // expected empty answer shows that the market store's summary ends the search even though it
    // yields no mean.
    store->derivedCache().setEntry(Section::categorySummary, key, cached.toJson());
    poolCategory(90000, 100, 80);
    EXPECT_EQ(Support::syncWait(listing->loadCategoryMeanRatings(healthGenre, QStringLiteral("us"))), std::nullopt);
}

TEST_F(ListingStoreTest, AGenreOutsideTheListReadsTheWholeStore)
{
    QJsonObject unusual = lookupRecord(trackedId, 1234);
    // No genre of the app's list has this name, so the build cannot turn it into a genre number.
    unusual.insert("primaryGenreName", "Graphics & Design & More");
    record(QStringLiteral("us"), unusual);
    // The path has no genre part, unlike those of chart(): this is the chart of the whole store.
    // The rank of 1 can come from here alone.
    server.route("GET", QStringLiteral("/us/rss/topfreeapplications/limit=100/json"), FakeReply::json(chartFeed({trackedId})));
    const auto report = build();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->bestChartRank, 1);
    bool askedGenreZero = false;
    // For the category summary the whole store goes by genre 0. One matching request is enough, so
    // the flag is gathered over the whole log.
    for (const RecordedRequest &request : cacheServer.requests())
        askedGenreZero |= request.path() == "/api/cache/categories" && request.query().queryItemValue("genre") == "0";
    EXPECT_TRUE(askedGenreZero);
}

} // namespace
