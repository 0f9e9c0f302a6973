#include "Research/WorkspaceSources.h"

#include "Research/MonetizationStore.h"

#include "Store/tests/StoreFixture.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using namespace Velmora::Research;

namespace {

class WorkspaceSourcesTest : public Store::Testing::StoreFixture
{
};

} // namespace

TEST_F(WorkspaceSourcesTest, ReadTheSelectedStorefrontTrackedPhrasesSignalsAndSearchPages)
{
    makeStore();
    Model::TrackedApp *app = addApp(7);
    addKeyword(app, QStringLiteral("Yoga Flow"), QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("pilates"), QStringLiteral("us"));
    store->setSelectedApp(app);
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    appleAds->signalTables.insert(QStringLiteral("gb"), {{QStringLiteral("yoga"), {5, 1, 0, 40}}});
    server.route("GET", QStringLiteral("/search"),
                 Support::FakeReply::json(R"({"resultCount":1,"results":[{"trackId":9,"trackName":"Yoga"}]})"));

    const ExplorationSources sources = explorationSources(*store, appStoreClient, Support::FetchPriority::user);
    EXPECT_EQ(sources.storefront().code, QStringLiteral("gb"));
    EXPECT_EQ(sources.trackedPhrases(QStringLiteral("gb")), QSet<QString>{QStringLiteral("yoga flow")});
    EXPECT_EQ(sources.trackedPhrases(QStringLiteral("us")), QSet<QString>{QStringLiteral("pilates")});
    EXPECT_EQ(Support::syncWait(sources.keywordSignals(QStringLiteral("gb"))).value(QStringLiteral("yoga")).exposureScore, 40);
    const Services::RankedPage page = Support::syncWait(sources.rankedApps(QStringLiteral("yoga"), QStringLiteral("gb")));
    EXPECT_EQ(page.apps.size(), 1);
    EXPECT_TRUE(server.requests().last().query().queryItemValue(QStringLiteral("country")).compare(QStringLiteral("gb"), Qt::CaseInsensitive) == 0);

    // Without a selected app nothing is tracked.
    store->setSelectedApp(nullptr);
    EXPECT_TRUE(sources.trackedPhrases(QStringLiteral("gb")).isEmpty());
}

// Reads that go on after the workspace's store and App Store client have gone (work resumed while
// the application quits) ask the client nothing.
TEST_F(WorkspaceSourcesTest, ReadsAfterTheStoreAndItsClientHaveGoneAskNothing)
{
    makeStore();
    auto client = separateAppStoreClient();
    const ExplorationSources sources = explorationSources(*store, *client, Support::FetchPriority::user);
    store.reset();
    client.reset();
    EXPECT_FALSE(Support::syncWait(sources.hints(QStringLiteral("yoga"), 143441)).has_value());
    EXPECT_TRUE(Support::syncWait(sources.keywordSignals(QStringLiteral("us"))).isEmpty());
    EXPECT_TRUE(Support::syncWait(sources.rankedApps(QStringLiteral("yoga"), QStringLiteral("us"))).apps.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// A niche's market as the Idea Lab weighs it comes from the monetization of its top phrase: the
// apps read, those that earn (all but the free ones), the review requests; a market where no app
// was read is none.
TEST_F(WorkspaceSourcesTest, TheIdeaLabReadsANichesMarketFromItsMonetization)
{
    MonetizationSummary summary;
    for (const MonetizationModel model : {MonetizationModel::subscription, MonetizationModel::free, MonetizationModel::paid,
                                          MonetizationModel::freemium, MonetizationModel::free}) {
        AppMonetization app;
        app.appId = summary.apps.size() + 1;
        app.model = model;
        summary.apps.append(app);
    }
    summary.requests = {Services::FeatureRequest{QStringLiteral("please add a dark mode"), QStringLiteral("App 1"), 2, {}, false}};
    const auto market = ideaMarketOf(summary);
    ASSERT_TRUE(market.has_value());
    EXPECT_EQ(market->appCount, 5);
    EXPECT_EQ(market->earningAppCount, 3);
    EXPECT_EQ(market->requests, summary.requests);
    EXPECT_FALSE(ideaMarketOf(MonetizationSummary{}).has_value());

    // Through the monetization store: a phrase whose search lists no app has no market.
    makeStore();
    server.route("GET", QStringLiteral("/search"), Support::FakeReply::json(R"({"resultCount":0,"results":[]})"));
    MonetizationStore monetization(*store, appStoreClient, cacheClient);
    const IdeaSources sources = ideaSources(*store, appStoreClient, monetization);
    EXPECT_FALSE(Support::syncWait(sources.loadMarket(QStringLiteral("chess puzzles"), QStringLiteral("gb"))).has_value());
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded),
              QStringLiteral("chess puzzles"));
}
