/*
 * Runs the suggestion, market and idea loads against fake servers, and counts the searches the
 * demo store answers to tell fresh work from reused results. SetUp starts the demo server, points
 * a client at it, builds the stores and saves one tracked app with one keyword. Calling makeStores
 * again imitates a restart: the stores are replaced while the workspace, the client, the clock and
 * the request log stay. Tests that need the model enable it and set its reply before they start a
 * load.
 */
#include "Research/IdeaLab.h"
#include "Research/MarketRead.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/SuggestionStore.h"
#include "Research/WorkspaceSources.h"

#include "FakeAppStoreServer.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/tests/LLMTestFixture.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using Support::FakeReply;

namespace {

// The language-model settings, keychain and fake hosted provider of the model tests, usable beside
// the workspace fixture.
struct HostedModel final : Services::Testing::LLMTestBase
{
    using LLMTestBase::answerAnthropic;
    using LLMTestBase::enableHosted;
    using LLMTestBase::server;
    using LLMTestBase::SetUp;
    using LLMTestBase::TearDown;
    // GoogleTest declares TestBody pure virtual, so it needs a body before this type can be
    // created as a plain member. It stays empty because the object lends its helpers and is not
    // run as a test.
    void TestBody() override {}
};

// The discovery loads end to end: the workspace store on SQLite and a cache file, its App Store
// the invented one of the demo, a fake cache service and a fake hosted model, time on a clock
// that jumps over every wait.
class DiscoveryDemoTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        model.SetUp();
        QString error;
        // The server has to listen before its base URL is read for the client below. A fatal
        // failure here ends SetUp, and GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(demoServer.listen({}, &error)) << error.toStdString();
        QObject::connect(&demoServer, &Demo::FakeAppStoreServer::answered, [this](const QString &line) { answered.append(line); });
        demoClient = std::make_unique<Services::AppStoreClient>(
            http, clock, Services::AppStoreEndpoints::allAt(demoServer.baseUrl()), std::make_shared<Services::HintsCache>());
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), FakeReply::json(R"({"nonce":"nonce-1"})"));
        // The device can register with the cache service, but its app lookup answers 404, so no
        // app data comes from there.
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), FakeReply::json("{}", 404));

        makeStores();
        const Demo::FakeApp &demo = demoServer.routes()->catalog().demoApp();
        Model::TrackedApp::Data data;
        data.trackId = demo.trackId;
        data.name = demo.name;
        data.sellerName = demo.seller;
        data.genre = demo.genre;
        data.appDescription = demo.description;
        data.dateAdded = clock->now();
        // The context takes ownership and app is a borrowed pointer. It stays usable after
        // makeStores, which rebuilds the stores on the same context.
        app = context().insert(std::make_unique<Model::TrackedApp>(data));
        ASSERT_TRUE(context().save());
        // Tracking this phrase is what lets the suggestions test check that tracked keywords are
        // left out of the mined list.
        addKeyword(app, QStringLiteral("habit tracker"));
        store->setSelectedApp(app);
    }
    void TearDown() override
    {
        dropStores();
        model.TearDown();
    }

    // These three are built on the workspace store, so they have to go before it is reset or
    // replaced.
    void dropStores()
    {
        markets.reset();
        monetization.reset();
        suggestions.reset();
    }
    // The stores afresh on the same workspace and cache file (as after a restart).
    void makeStores()
    {
        dropStores();
        store.reset();
        Store::AppStoreEnvironment env = environment();
        // Clears the hints and measurement that came with the base fixture's environment, so that
        // they do not take the place of the demo client set below.
        env.hints = {};
        env.measurement = {};
        env.appStoreClient = demoClient.get();
        env.cacheClient = &cache;
        // The old store was reset before this point, so two stores never work on the same
        // workspace at once. The other three follow because they take a reference to the new one.
        store = std::make_unique<Store::AppStore>(context(), *settings, appleAds, env);
        suggestions = std::make_unique<SuggestionStore>(*store, *demoClient, cache);
        monetization = std::make_unique<MonetizationStore>(*store, *demoClient, cache);
        markets = std::make_unique<MarketStore>(*store, *demoClient);
    }

    // Counts over the whole test and is not reset by makeStores, so tests compare it before and
    // after a step. Other requests to the demo store, such as those for hints, are not included.
    int searches() const
    {
        return int(std::count_if(answered.cbegin(), answered.cend(),
                                 [](const QString &line) { return line.startsWith(QStringLiteral("GET /search?")); }));
    }

    HostedModel model;
    Demo::FakeAppStoreServer demoServer;
    // Created in SetUp rather than here because its endpoints are known only once the demo server
    // listens. It survives makeStores, and so does whatever it holds.
    std::unique_ptr<Services::AppStoreClient> demoClient;
    Support::FakeHttpServer cacheServer;
    // Reads the URL of cacheServer while being constructed, so it has to stay declared after it.
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    QStringList answered;
    Model::TrackedApp *app = nullptr;
    std::unique_ptr<SuggestionStore> suggestions;
    std::unique_ptr<MonetizationStore> monetization;
    std::unique_ptr<MarketStore> markets;
};

} // namespace

TEST_F(DiscoveryDemoTest, SuggestionsArriveInPartsAreSharedByTwoCallersAndKeptTwelveHours)
{
    QList<std::pair<bool, qsizetype>> published; // (still loading, size of the list shown)
    // Records what a listener would see at each signal, with -1 standing for no list yet. The
    // connection ends with this suggestion store, so runs after makeStores add nothing.
    QObject::connect(suggestions.get(), &SuggestionStore::suggestionsChanged, [&] {
        const auto list = suggestions->suggestions(*app);
        published.append({suggestions->isLoadingSuggestions(*app), list ? list->size() : -1});
    });
    // Both loads are started before either is waited for, so the second meets a run still in
    // progress.
    auto first = suggestions->loadSuggestions(app, false, Support::FetchPriority::user);
    auto second = suggestions->loadSuggestions(app, false, Support::FetchPriority::user);
    Support::syncWait(std::move(first));
    Support::syncWait(std::move(second));

    const auto mined = suggestions->suggestions(*app);
    ASSERT_TRUE(mined.has_value());
    ASSERT_FALSE(mined->isEmpty());
    for (const KeywordSuggestion &suggestion : *mined)
        EXPECT_NE(suggestion.text, QStringLiteral("habit tracker")) << "the app tracks it already";
    // Lists were shown while the mining went on, before the final one.
    EXPECT_TRUE(std::any_of(published.cbegin(), published.cend(),
                            [](const auto &entry) { return entry.first && entry.second > 0; }));
    // The last signal has to come after loading is marked as done and carry the full list, or a
    // listener would go on showing a busy state or a partial list.
    EXPECT_FALSE(published.last().first);
    EXPECT_EQ(published.last().second, mined->size());
    // Taken after both callers have finished. If each had mined with n searches this would be 2n,
    // and one more run would bring the total to 3n, not the 4n that the doubled count below would
    // then demand.
    const int oneRun = searches();
    EXPECT_GT(oneRun, 0);

    // The second caller joined the first run; after a restart the list is reused for just under 12
    // hours, then mined again, from the seed searches kept for a day, and a day on from new ones.
    clock->advance(43199);
    makeStores();
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    EXPECT_EQ(searches(), oneRun);
    EXPECT_EQ(suggestions->suggestions(*app), mined);
    // Now exactly 12 hours: the list has expired, but the seed searches are still kept, so mining
    // again leaves the count unchanged.
    clock->advance(1);
    makeStores();
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    EXPECT_EQ(searches(), oneRun);
    EXPECT_EQ(suggestions->suggestions(*app), mined);
    // A full day after the first run, 43200 + 43200 = 86400 s, the kept searches have expired too
    // and a whole run of searches is added.
    clock->advance(43200);
    makeStores();
    Support::syncWait(suggestions->loadSuggestions(app, false, Support::FetchPriority::user));
    EXPECT_EQ(searches(), 2 * oneRun);
    EXPECT_EQ(suggestions->suggestions(*app), mined) << "the invented store answers the same every time";
}

TEST_F(DiscoveryDemoTest, ACategorysTermsAndMarketAreReadFromTheStore)
{
    // The model proposes the category's searches; the store's autocomplete and results measure them.
    model.enableHosted();
    model.answerAnthropic(QStringLiteral(R"({"phrases":["habit tracker","morning routine","sleep sounds"]})"));
    const QString genre = app->genre();
    Support::syncWait(markets->loadCategoryTerms(genre, false, Support::FetchPriority::user));
    const auto terms = markets->categoryTerms(genre);
    ASSERT_TRUE(terms.has_value());
    QStringList texts;
    for (const ExploredTerm &term : *terms)
        texts.append(term.text);
    EXPECT_TRUE(texts.contains(QStringLiteral("habit tracker"))) << texts.join(", ").toStdString();
    for (const ExploredTerm &term : *terms) {
        // A listed term has a demand of at least 1, so a phrase that measures 0 must not reach the
        // list.
        EXPECT_GE(term.demand, 1) << term.text.toStdString();
        EXPECT_LE(term.demand, 100) << term.text.toStdString();
    }

    Support::syncWait(markets->loadCategoryMarket(genre, false));
    const auto market = markets->categoryMarket(genre);
    ASSERT_TRUE(market.has_value());
    EXPECT_EQ(market->genre, genre);
    EXPECT_GT(market->sampleSize, 0);
    EXPECT_FALSE(market->terms.isEmpty());
    EXPECT_FALSE(markets->isLoadingCategoryTerms(genre));
    EXPECT_FALSE(markets->isLoadingCategoryMarket(genre));

    // Both are kept: a restart reads them without a search.
    const int before = searches();
    makeStores();
    Support::syncWait(markets->loadCategoryTerms(genre, false, Support::FetchPriority::user));
    Support::syncWait(markets->loadCategoryMarket(genre, false));
    EXPECT_EQ(markets->categoryTerms(genre), terms);
    EXPECT_EQ(markets->categoryMarket(genre), market);
    EXPECT_EQ(searches(), before);
}

TEST_F(DiscoveryDemoTest, AnIdeaIsJudgedOnTheModelsPartsAndTheStoresMarkets)
{
    model.enableHosted();
    const QJsonObject reply{
        {"components", QJsonArray{QJsonObject{{"name", "Habits"}, {"phrases", QJsonArray{"habit tracker", "daily habits"}}},
                                  QJsonObject{{"name", "Sleep"}, {"phrases", QJsonArray{"sleep sounds"}}}}},
        {"compound_phrases", QJsonArray{"habit sleep tracker"}}};
    model.answerAnthropic(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));

    QStringList progress;
    // The sources work on this fixture's monetization store, which is why a market read during the
    // analysis can be looked up there afterwards.
    const IdeaReport report =
        Support::syncWait(analyzeIdea(ideaSources(*store, *demoClient, *monetization), QStringLiteral("Rest Streaks"),
                                      QStringLiteral("Build habits that help you sleep"),
                                      [&](const QString &text) { progress.append(text); }));
    // Fatal on purpose, since the lines below index into the list. The two components match those
    // in the model's reply; the compound phrase does not add a third.
    ASSERT_EQ(report.components.size(), 2);
    EXPECT_EQ(report.components[0].name, QStringLiteral("Habits"));
    EXPECT_FALSE(report.components[0].keywords.isEmpty());
    EXPECT_GT(report.components[0].keywords.first().frequency, 0) << "measured on the store's autocomplete";
    EXPECT_FALSE(report.verdict().isEmpty());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_GT(searches(), 0);
    // The market of a component's top phrase was read through the monetization store and kept.
    const QString top = report.components[0].keywords.first().text;
    EXPECT_TRUE(report.components[0].summary.has_value());
    // The lookup uses the phrase together with the country, so the same phrase under another
    // country would not prove this read.
    EXPECT_TRUE(monetization->monetization(top, QStringLiteral("us")).has_value()) << top.toStdString();
}
