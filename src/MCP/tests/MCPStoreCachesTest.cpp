#include "MCP/MCPStoreCaches.h"

#include "MCP/MCPWorkspaceQueries.h"
#include "Model/TrackedApp.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Services/DerivedCache.h"
#include "Store/tests/StoreFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Velmora;
using Research::KeywordSuggestion;

namespace {

class MCPStoreCachesTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        app = addApp(42);
        addKeyword(app, QStringLiteral("Planner Pro"));
        other = addApp(43, 1);
        makeSuggestionStore();
    }
    // A new suggestion store, as after a restart; it mines nothing here.
    void makeSuggestionStore()
    {
        queries.reset();
        caches.reset();
        spaces.reset();
        suggestions = std::make_unique<Research::SuggestionStore>(*store, Research::SuggestionMiningSources{});
        spaces = std::make_unique<Research::SpaceStore>(*store, appStoreClient);
        caches = std::make_unique<MCP::MCPStoreCaches>(*suggestions, *spaces);
        queries = std::make_unique<MCP::MCPWorkspaceQueries>(*store, *caches);
    }
    // (term, strength, fromListing, alreadyTracked) of each row the tool answers with.
    QList<std::tuple<QString, qint64, bool, bool>> rows(const Model::TrackedApp &target) const
    {
        QList<std::tuple<QString, qint64, bool, bool>> result;
        for (const MCP::MCPSuggestion &row : queries->suggestions(target, std::nullopt))
            result.append({row.term, row.strength, row.fromListing, row.alreadyTracked});
        return result;
    }

    Model::TrackedApp *app = nullptr;
    Model::TrackedApp *other = nullptr;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::SpaceStore> spaces;
    std::unique_ptr<MCP::MCPStoreCaches> caches;
    std::unique_ptr<MCP::MCPWorkspaceQueries> queries;
};

TEST_F(MCPStoreCachesTest, TheSuggestionsToolReadsTheSuggestionStoresListOfTheApp)
{
    suggestions->storeSuggestions(store->appKey(*app), {KeywordSuggestion{"planner pro", 5, false},
                                                        KeywordSuggestion{"daily planner", 3, true}});
    using Row = std::tuple<QString, qint64, bool, bool>;
    EXPECT_EQ(rows(*app), (QList<Row>{{"planner pro", 5, false, true}, {"daily planner", 3, true, false}}));
    // Another app has none loaded: "not loaded", which the tool answers with no rows.
    EXPECT_FALSE(caches->suggestions(*other).has_value());
    EXPECT_TRUE(rows(*other).isEmpty());
    // No store holds these yet.
    EXPECT_FALSE(caches->monetization(QStringLiteral("planner pro"), QStringLiteral("us")).has_value());
}

TEST_F(MCPStoreCachesTest, AfterARestartTheCachedListIsReadWhileYoungerThanTwelveHours)
{
    store->derivedCache().setEntry(Services::DerivedCache::Section::suggestions, store->appKey(*app),
                                   QJsonArray{QJsonObject{{"text", "habit app"}, {"frequency", 2}}});
    makeSuggestionStore();
    using Row = std::tuple<QString, qint64, bool, bool>;
    EXPECT_EQ(rows(*app), (QList<Row>{{"habit app", 2, false, false}}));

    clock->advance(43200);
    makeSuggestionStore();
    EXPECT_FALSE(caches->suggestions(*app).has_value());
}

} // namespace

TEST_F(MCPStoreCachesTest, TheSpaceToolReadsTheSpaceStoresAnalysisOfTheApp)
{
    EXPECT_FALSE(queries->space(*app));
    Research::SpaceIntelligence analysis;
    analysis.keywordCount = 1;
    analysis.apps = {Research::SpaceApp{Research::AppMonetization{}, 2}};
    analysis.apps[0].monetization.appId = 9;
    analysis.apps[0].monetization.name = QStringLiteral("Rival");
    analysis.matched = 1;
    analysis.purposeJudged = false;
    spaces->setSpaceAnalysis(QStringLiteral("space|42|us"), analysis);
    const auto row = queries->space(*app);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->app, QStringLiteral("App 42"));
    EXPECT_EQ(row->keywordsAggregated, 1);
    ASSERT_EQ(row->whoOwnsThisSpace.size(), 1);
    EXPECT_EQ(row->whoOwnsThisSpace[0].keywordsRankedIn, 2);
    EXPECT_FALSE(row->crowding.purposeJudged);
    EXPECT_EQ(row->crowding.verdict, analysis.verdict());
    EXPECT_FALSE(queries->space(*other));

    // After a restart the cached analysis answers while younger than 7 days.
    makeSuggestionStore();
    EXPECT_TRUE(queries->space(*app));
    clock->advance(604800);
    makeSuggestionStore();
    EXPECT_FALSE(queries->space(*app));
}
