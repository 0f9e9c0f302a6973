/*
 * Runs the suggestion store against two fake HTTP servers, one for App Store searches and one for
 * the cache service that supplies subtitles. A load searches the seeds of an app, pools subtitles,
 * publishes lists as they grow and keeps the final one both in the store object and in the
 * workspace's derived cache. The tests tell these layers apart by counting requests, moving the
 * clock and building a new SuggestionStore on the same workspace, which loses the held list but
 * not the cached one. They also cover resets, storefronts, failed searches and the keywords given
 * to newly added apps.
 */
#include "Research/SuggestionStore.h"

#include "DiscoveryPrinters.h"

#include "Model/Keychain.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using Support::FakeReply;
using Support::RecordedRequest;

namespace {

// A search reply of apps named after the term: "<term> Planner" and "<term> Planner Pro", ids from the term.
QByteArray plannerResults(const QString &term)
{
    QJsonArray results;
    // The remainder is taken before the multiplication, so bases lie ten apart: a hash ending in
    // 007 gives ids 1070 and 1071. The lowest possible id is 1000, well clear of the ids the tests
    // track themselves (42, 77, 78, 90).
    const qint64 base = 1000 + qHash(term) % 1000 * 10;
    for (int index = 0; index < 2; ++index) {
        results.append(QJsonObject{{"trackId", base + index},
                                   {"trackName", term + QStringLiteral(" Planner") + (index ? QStringLiteral(" Pro") : QString())},
                                   {"sellerName", QStringLiteral("Studio %1").arg(base + index)},
                                   {"kind", "software"}});
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Sixty apps, two for each of thirty names ("Amber Kite", "Amber Kite Pro", …).
QByteArray manyNamedResults()
{
    // Six first words times five second words times two suffixes make the sixty apps. Each full
    // name is shared by its plain and "Pro" app, so there is far more common wording than the
    // twenty phrases an added app may take.
    const QStringList first{"Amber", "Brisk", "Cedar", "Dune", "Ember", "Fjord"};
    const QStringList second{"Kite", "Lark", "Moss", "Nook", "Opal"};
    QJsonArray results;
    qint64 id = 5000;
    for (const QString &a : first) {
        for (const QString &b : second) {
            for (const QString &suffix : {QString(), QStringLiteral(" Pro")}) {
                // The id is incremented before use, so ids run from 5001 to 5060 and each app gets
                // a seller of its own.
                results.append(QJsonObject{{"trackId", ++id},
                                           {"trackName", a + QLatin1Char(' ') + b + suffix},
                                           {"sellerName", QStringLiteral("Studio %1").arg(id)},
                                           {"kind", "software"}});
            }
        }
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

class SuggestionStoreTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The keychain store is set for the whole process, so it goes in before any code can look
        // for device credentials, and TearDown takes it out again.
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        cacheServer.respond("GET", QStringLiteral("/api/cache/apps"), [](const RecordedRequest &request) {
            // Every app's subtitle says "daily planner".
            Q_UNUSED(request);
            return FakeReply::json(R"({"subtitle":"Daily planner"})");
        });
        // The flag is read on each request, so a test can go offline halfway by setting it,
        // without a new route.
        server.respond("GET", QStringLiteral("/search"), [this](const RecordedRequest &request) {
            if (offline)
                return FakeReply::json("{}", 503);
            return FakeReply::json(plannerResults(request.query().queryItemValue(QStringLiteral("term"))));
        });
        makeStore();
        app = addApp(42);
        app->setName(QStringLiteral("Organize It"));
        app->setGenre(QStringLiteral("Productivity"));
        // A phrase that both planner apps of a search would otherwise suggest; tracking it lets
        // the tests see it left out.
        addKeyword(app, QStringLiteral("planner pro"));
        // Built last, because it takes the workspace, the App Store client and the cache client
        // that must exist by then.
        suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cache);
    }
    void TearDown() override
    {
        // The store goes before the keychain is unset, so nothing of it is left running against a
        // missing secret store.
        suggestions.reset();
        Model::Keychain::setStore(nullptr);
    }

    // Counts requests that reach the server. A search answered from the workspace's kept results
    // does not raise it, which is what the tests on reuse rely on.
    int searches() const { return server.requestCount("GET", QStringLiteral("/search")); }
    std::optional<QJsonValue> cachedEntry()
    {
        // 43200 seconds are the twelve hours a list stays fresh; an older entry reads as none,
        // just like an absent one.
        return store->derivedCache().freshValue(Services::DerivedCache::Section::suggestions, store->appKey(*app), 43200);
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    // Must stay declared above the cache client, whose configuration takes this server's address
    // while the members are initialized.
    Support::FakeHttpServer cacheServer;
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    // Points to an app that the workspace returned; the fixture does not delete it.
    Model::TrackedApp *app = nullptr;
    std::unique_ptr<SuggestionStore> suggestions;
    bool offline = false;
};

} // namespace

TEST_F(SuggestionStoreTest, MinesPublishesPartialsAndCaches)
{
    Store::Testing::SignalCount changes(suggestions.get(), &SuggestionStore::suggestionsChanged);
    // The second argument is the force flag: false accepts a held or cached list, true mines
    // again.
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    const auto list = suggestions->suggestions(*app);
    ASSERT_TRUE(list.has_value());
    // The seeds "productivity" and "organize" find four apps; all share "daily planner" through their
    // pooled subtitles. The tracked "planner pro" and phrases naming the brand word "organize" are left out.
    EXPECT_TRUE(list->contains(KeywordSuggestion{"daily planner", 4, false}));
    for (const KeywordSuggestion &suggestion : *list) {
        EXPECT_NE(suggestion.text, QStringLiteral("planner pro"));
        EXPECT_FALSE(suggestion.text.contains(QStringLiteral("organize"))) << suggestion.text.toStdString();
    }
    EXPECT_GT(changes.count(), 2) << "loading, partial lists, final list and the end of loading";
    EXPECT_TRUE(suggestions->loadingSuggestionKeys().isEmpty());
    EXPECT_TRUE(suggestions->attemptedLoadKeys().contains(QStringLiteral("suggestions|") + store->appKey(*app)));
    ASSERT_TRUE(cachedEntry().has_value());
    // What is cached is the final list, not one of the shorter partial ones.
    EXPECT_EQ(cachedEntry()->toArray().size(), list->size());
    // The subtitles were asked of the cache service for the distinct result apps.
    EXPECT_GT(cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps")), 0);
}

TEST_F(SuggestionStoreTest, CachedForTwelveHoursAndOneRunForConcurrentCallers)
{
    auto first = suggestions->loadSuggestions(app, false, Support::FetchPriority::user);
    // Called while the first load is still running, so it has to join that run.
    auto second = suggestions->loadSuggestions(app, false, Support::FetchPriority::user);
    Support::syncWait(std::move(first));
    Support::syncWait(std::move(second));
    const int afterFirstRun = searches();
    EXPECT_GT(afterFirstRun, 0);
    const auto mined = suggestions->suggestions(*app);

    // A new store (as after a restart) takes the cached list while it is younger than 12 hours.
    clock->advance(43199);
    suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cache);
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    EXPECT_EQ(searches(), afterFirstRun);
    EXPECT_EQ(suggestions->suggestions(*app), mined);

    // Past 12 hours it mines again, from the seed searches the workspace kept today; past a day it
    // searches them again too.
    clock->advance(1);
    // A run on kept searches leaves the search count alone, so the subtitle requests are what
    // shows that mining took place.
    const int subtitlesAsked = cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps"));
    suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cache);
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    EXPECT_GT(cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps")), subtitlesAsked);
    EXPECT_EQ(searches(), afterFirstRun);
    EXPECT_EQ(suggestions->suggestions(*app), mined);
    // The clock now stands at 86400 seconds. The list cached at 43200 is twelve hours old and the
    // seed searches are a day old, so both have expired.
    clock->advance(43200);
    suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cache);
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    // One more run adds as many searches as the two concurrent calls made together, so those two
    // cannot have searched separately.
    EXPECT_EQ(searches(), 2 * afterFirstRun);
}

TEST_F(SuggestionStoreTest, AnOfflineLoadKeepsTheEarlierListAndCachesNothing)
{
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    const auto earlier = suggestions->suggestions(*app);
    ASSERT_TRUE(earlier.has_value());
    // Removes the entry of the successful load; otherwise the check below could not tell whether
    // the failed load had written one.
    store->derivedCache().removeEntry(Services::DerivedCache::Section::suggestions, store->appKey(*app));

    offline = true;
    // Forcing has to pass over the seed searches kept by the first load as well. Mining from those
    // would succeed and cache a list even though the server is down.
    Support::syncWait(suggestions->loadSuggestions(app, true, Support::FetchPriority::user));
    EXPECT_EQ(suggestions->suggestions(*app), earlier);
    EXPECT_FALSE(cachedEntry().has_value());

    // Nothing was stored for 12 hours: a fresh store mines again as soon as it is asked (a day on,
    // when the seed searches kept by the first load are gone too).
    clock->advance(86400);
    suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cache);
    const int before = searches();
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    // The server still answers 503, so the count proves the attempt, and the missing list shows
    // that a failure is not recorded as an empty result.
    EXPECT_GT(searches(), before);
    EXPECT_FALSE(suggestions->suggestions(*app).has_value());
}

TEST_F(SuggestionStoreTest, CompetitorSuggestionsRunInTheTrackedAppsStorefront)
{
    // The app's own storefront is gb while us stays selected; its gb keywords are left out, its us ones not.
    app->setCountryOverride(QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("daily planner"), QStringLiteral("gb"));
    QStringList countries;
    // Takes the place of the route from SetUp and notes the storefront of each search.
    server.respond("GET", QStringLiteral("/search"), [&countries](const RecordedRequest &request) {
        countries.append(request.query().queryItemValue(QStringLiteral("country")));
        return FakeReply::json(plannerResults(request.query().queryItemValue(QStringLiteral("term"))));
    });
    Model::AppStoreApp rival;
    rival.trackId = 77;
    rival.trackName = QStringLiteral("Habit Tracker");
    rival.sellerName = QStringLiteral("Focus Labs");
    rival.primaryGenreName = QStringLiteral("Productivity");
    // The rival supplies the seeds and the brand words to avoid, while the tracked app supplies
    // the storefront and the keywords to leave out.
    const auto list = Support::syncWait(suggestions->competitorSuggestions(rival, *app, {}));
    ASSERT_FALSE(countries.isEmpty());
    EXPECT_EQ(QSet<QString>(countries.cbegin(), countries.cend()), QSet<QString>{QStringLiteral("gb")});
    ASSERT_FALSE(list.isEmpty());
    for (const KeywordSuggestion &suggestion : list) {
        // Every app carries "Daily planner" as its subtitle, so the phrase would certainly be
        // suggested if the gb keyword were not taken into account.
        EXPECT_NE(suggestion.text, QStringLiteral("daily planner")) << "tracked in the app's storefront";
        EXPECT_FALSE(suggestion.text.contains(QStringLiteral("habit"))) << "the competitor's brand word";
    }
    QStringList texts;
    for (const KeywordSuggestion &suggestion : list)
        texts.append(suggestion.text);
    EXPECT_TRUE(texts.contains(QStringLiteral("planner pro"))) << "tracked only in another storefront: " << texts.join(", ").toStdString();
    EXPECT_FALSE(suggestions->suggestions(*app)) << "nothing is stored for the tracked app";
}

TEST_F(SuggestionStoreTest, ANewAppStartsLoadingItsSuggestionsAndAnAppAlreadyTrackedDoesNot)
{
    Model::AppStoreApp record;
    record.trackId = 77;
    record.trackName = QStringLiteral("Meal Prep");
    record.primaryGenreName = QStringLiteral("Food & Drink");
    Model::TrackedApp *added = store->insertApp(record);
    ASSERT_NE(added, nullptr);
    // Nothing has been awaited since the insertion, so the load cannot have finished yet.
    EXPECT_TRUE(suggestions->isLoadingSuggestions(*added)) << "the load starts with the insertion";
    // A plain load joins the one already running, which gives the test something to wait for.
    Support::syncWait(suggestions->loadSuggestions(added, false, Support::FetchPriority::user));
    const auto list = suggestions->suggestions(*added);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(std::any_of(list->begin(), list->end(), [](const KeywordSuggestion &suggestion) {
        return suggestion.text == QStringLiteral("daily planner");
    }));

    // Inserting it again only selects it; nothing is mined anew.
    const int before = searches();
    // The same pointer comes back, so the record was matched to the tracked app by its id rather
    // than added a second time.
    EXPECT_EQ(store->insertApp(record), added);
    EXPECT_FALSE(suggestions->isLoadingSuggestions(*added));
    EXPECT_EQ(searches(), before);

    // An app made from a typed name, genre and description, without a store record, starts its
    // load in the same way.
    Model::TrackedApp *testApp = store->createTestApp(QStringLiteral("Budget Buddy"), QStringLiteral("Finance"),
                                                      QStringLiteral("Track spending and saving goals."));
    ASSERT_NE(testApp, nullptr);
    EXPECT_TRUE(suggestions->isLoadingSuggestions(*testApp));
    Support::syncWait(suggestions->loadSuggestions(testApp, false, Support::FetchPriority::user));
    EXPECT_TRUE(suggestions->suggestions(*testApp).has_value());
}

TEST_F(SuggestionStoreTest, AResetForgetsTheListEverywhereAndLeavesARunningLoadToFinish)
{
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    const QString key = store->appKey(*app);
    ASSERT_TRUE(cachedEntry().has_value());

    // A forced load is on its way to the App Store when the reset comes.
    auto running = suggestions->loadSuggestions(app, true, Support::FetchPriority::user);
    ASSERT_TRUE(suggestions->isLoadingSuggestions(*app));
    // Clears the held list, the mark that a load was attempted and the cached entry. All three
    // have to go, since any one left behind could keep a later plain load from mining.
    suggestions->resetSuggestions(*app);
    EXPECT_FALSE(suggestions->suggestions(*app).has_value());
    EXPECT_FALSE(suggestions->attemptedLoadKeys().contains(QStringLiteral("suggestions|") + key));
    EXPECT_FALSE(cachedEntry().has_value());
    EXPECT_TRUE(suggestions->isLoadingSuggestions(*app)) << "the running load goes on";
    Support::syncWait(std::move(running));
    EXPECT_TRUE(suggestions->suggestions(*app).has_value()) << "its list lands afterwards";

    // After a reset the next plain load mines again instead of taking a held or cached list, from
    // the seed searches the forced load kept.
    suggestions->resetSuggestions(*app);
    const int before = searches();
    const int subtitlesAsked = cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps"));
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    // The search count stays the same here, so new subtitle requests are the sign of a second
    // mining run.
    EXPECT_GT(cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps")), subtitlesAsked);
    EXPECT_EQ(searches(), before);
    EXPECT_TRUE(suggestions->suggestions(*app).has_value());
}

TEST_F(SuggestionStoreTest, AnAddedAppStartsWithTwentyUnmeasuredPhrasesOfItsListing)
{
    Model::AppStoreApp record;
    record.trackId = 77;
    record.trackName = QStringLiteral("Meal Prep");
    record.primaryGenreName = QStringLiteral("Food & Drink");
    // Waiting on this covers the insertion, the mining and the adding of keywords, so the checks
    // can follow at once.
    Support::syncWait(suggestions->addApp(record));
    Model::TrackedApp *added = store->trackedApp(77);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(store->selectedApp(), added);
    ASSERT_FALSE(added->keywords().isEmpty());
    EXPECT_LE(added->keywords().size(), 20);
    EXPECT_TRUE(std::any_of(added->keywords().cbegin(), added->keywords().cend(), [](const Model::Keyword *keyword) {
        return keyword->text() == QStringLiteral("daily planner");
    }));
    EXPECT_TRUE(measurement.liveCalls.isEmpty() && measurement.pooledCalls.isEmpty()) << "added without measuring";

    // An app that has keywords already gets none added.
    const qsizetype count = added->keywords().size();
    Support::syncWait(suggestions->addApp(record));
    EXPECT_EQ(added->keywords().size(), count);

    // An app deleted while its listing is mined gets nothing.
    record.trackId = 78;
    // Drops the events of the first app, whose own "keywords_added" would otherwise fail the check
    // at the end.
    events.clear();
    auto adding = suggestions->addApp(record);
    // The app can be found right after the call, so it is inserted before addApp first waits.
    // Deleting it here leaves the rest of the run without an app, and it must neither bring the
    // app back nor report added keywords.
    ASSERT_TRUE(store->deleteApp(store->trackedApp(78)));
    Support::syncWait(std::move(adding));
    EXPECT_EQ(store->trackedApp(78), nullptr);
    for (const auto &[event, properties] : events)
        EXPECT_NE(event, QStringLiteral("keywords_added"));
}

TEST_F(SuggestionStoreTest, AnAddedAppKeepsTheFirstTwentyOfManyMinedPhrases)
{
    // Every seed gets the same sixty apps, so the mined list depends on their names and subtitles
    // and not on which seeds were searched.
    server.respond("GET", QStringLiteral("/search"), [](const RecordedRequest &) { return FakeReply::json(manyNamedResults()); });
    Model::AppStoreApp record;
    record.trackId = 77;
    record.trackName = QStringLiteral("Meal Prep");
    record.primaryGenreName = QStringLiteral("Food & Drink");
    // What the listing mines to, for an app that tracks nothing yet in the same storefront.
    Model::TrackedApp *bare = addApp(90);
    const SuggestionStore::Suggestions mined = Support::syncWait(suggestions->suggestKeywordsFromApp(record, *bare));
    // Guards the test itself: with twenty phrases or fewer, the cut would never be exercised.
    ASSERT_GT(mined.size(), 20);

    Support::syncWait(suggestions->addApp(record));
    Model::TrackedApp *added = store->trackedApp(77);
    ASSERT_NE(added, nullptr);
    QStringList kept;
    for (const Model::Keyword *keyword : added->keywords())
        kept.append(keyword->text());
    QStringList first;
    for (const KeywordSuggestion &suggestion : mined.mid(0, 20))
        first.append(suggestion.text);
    // Both sides are sorted because the test is about which twenty phrases are kept, not the order
    // in which the app holds its keywords.
    kept.sort();
    first.sort();
    EXPECT_EQ(kept, first);
}

TEST_F(SuggestionStoreTest, PhrasesOfASearchComeFromTheAppsOwnStorefront)
{
    // The app's storefront is gb while us stays selected.
    app->setCountryOverride(QStringLiteral("gb"));
    QStringList asked;
    server.respond("GET", QStringLiteral("/search"), [&](const RecordedRequest &request) {
        // Records storefront and limit as one text, such as "gb/200", so a single comparison
        // checks both and the number of requests.
        asked.append(request.query().queryItemValue(QStringLiteral("country")) + QLatin1Char('/')
                     + request.query().queryItemValue(QStringLiteral("limit")));
        if (offline)
            return FakeReply::json("{}", 503);
        return FakeReply::json(plannerResults(request.query().queryItemValue(QStringLiteral("term"))));
    });
    auto phrases = [&](const QString &term) {
        QStringList texts;
        for (const KeywordSuggestion &suggestion : Support::syncWait(suggestions->suggestKeywordsFromSearch(term, *app)))
            texts.append(suggestion.text);
        return texts;
    };
    // "weekly Planner" and "weekly Planner Pro" share this phrase, and it is matched in lower
    // case.
    EXPECT_TRUE(phrases(QStringLiteral("weekly")).contains(QStringLiteral("weekly planner")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("gb/200")}) << "the one search every asker of the term shares";

    // Tracked in the app's storefront: left out; tracked only in another one: kept.
    addKeyword(app, QStringLiteral("weekly planner"), QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("monthly planner"), QStringLiteral("us"));
    // The same term is asked again without a new request: the tracked keywords are applied to the
    // kept search each time, so a keyword added in between takes effect.
    EXPECT_FALSE(phrases(QStringLiteral("weekly")).contains(QStringLiteral("weekly planner")));
    EXPECT_TRUE(phrases(QStringLiteral("monthly")).contains(QStringLiteral("monthly planner")));
    // Phrases naming the app's own brand ("Organize It") are left out.
    EXPECT_FALSE(phrases(QStringLiteral("organize")).contains(QStringLiteral("organize planner")));

    // A search kept today answers again; one that fails suggests nothing.
    EXPECT_EQ(asked.size(), 3);
    offline = true;
    EXPECT_FALSE(phrases(QStringLiteral("weekly")).isEmpty());
    // "yearly" was never searched before, so it meets the 503, and the failure comes back as an
    // empty list instead of an exception.
    EXPECT_TRUE(phrases(QStringLiteral("yearly")).isEmpty());
}
