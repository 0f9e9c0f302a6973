#include "Research/WorkspaceSources.h"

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

    const ExplorationSources sources = explorationSources(*store, appStoreClient);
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
