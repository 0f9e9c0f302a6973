/*
 * Checks that MCPWorkspaceQueries answers from what the suggestion, space and monetization stores
 * hold, with MCPStoreCaches as the link between them. Each test puts data into a store or straight
 * into the derived cache, then asks the queries object and compares the row with the source. The
 * stores are rebuilt over one lasting workspace store, so a rebuilt set can answer only from the
 * derived cache. Moving the fixture's clock forward then shows when a cached entry is too old to
 * be used.
 */
#include "MCP/MCPStoreCaches.h"

#include "MCP/MCPWorkspaceQueries.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Research/QuestionAnswer.h"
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

// App 42 tracks "Planner Pro" and is the one given data. App 43 gets no keyword and no cached
// data, so it shows that an answer belongs to the app asked about.
class MCPStoreCachesTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The store has to exist first, since makeSuggestionStore() dereferences it.
        makeStore();
        app = addApp(42);
        addKeyword(app, QStringLiteral("Planner Pro"));
        other = addApp(43, 1);
        makeSuggestionStore();
    }
    // A new suggestion store, as after a restart; it mines nothing here.
    void makeSuggestionStore()
    {
        // Users go before what they were built from: queries rest on caches, and caches on the
        // three research stores. Only these objects are replaced. The workspace store and its
        // derived cache live on, which is what makes this act like a restart.
        queries.reset();
        caches.reset();
        spaces.reset();
        monetization.reset();
        suggestions = std::make_unique<Research::SuggestionStore>(*store, Research::SuggestionMiningSources{});
        spaces = std::make_unique<Research::SpaceStore>(*store, appStoreClient);
        monetization = std::make_unique<Research::MonetizationStore>(*store, appStoreClient, cacheClient);
        caches = std::make_unique<MCP::MCPStoreCaches>(*suggestions, *spaces, *monetization, store->derivedCache());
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

    // Raw pointers set in SetUp; the fixture never deletes them itself.
    Model::TrackedApp *app = nullptr;
    Model::TrackedApp *other = nullptr;
    // Members are destroyed in reverse order, so queries and caches go before the stores they were
    // built on, the same order makeSuggestionStore() uses.
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::SpaceStore> spaces;
    std::unique_ptr<Research::MonetizationStore> monetization;
    std::unique_ptr<MCP::MCPStoreCaches> caches;
    std::unique_ptr<MCP::MCPWorkspaceQueries> queries;
};

TEST_F(MCPStoreCachesTest, TheSuggestionsToolReadsTheSuggestionStoresListOfTheApp)
{
    // "planner pro" differs from the tracked "Planner Pro" only in case and must still come back
    // as already tracked, while "daily planner" must not.
    suggestions->storeSuggestions(store->appKey(*app), {KeywordSuggestion{"planner pro", 5, false},
                                                        KeywordSuggestion{"daily planner", 3, true}});
    using Row = std::tuple<QString, qint64, bool, bool>;
    EXPECT_EQ(rows(*app), (QList<Row>{{"planner pro", 5, false, true}, {"daily planner", 3, true, false}}));
    // Another app has none loaded: "not loaded", which the tool answers with no rows.
    EXPECT_FALSE(caches->suggestions(*other).has_value());
    EXPECT_TRUE(rows(*other).isEmpty());
}

// Two rivals, one paying with a review pace, and one user request.
Research::MonetizationSummary plannerMarket()
{
    Research::AppMonetization paid;
    paid.appId = 7;
    paid.name = QStringLiteral("Plan It");
    paid.model = Research::MonetizationModel::subscription;
    paid.priceLabel = QStringLiteral("IAP ~$4.99");
    paid.estMonthlyRevenue = 3000;
    paid.rating = 4.5;
    paid.ratingCount = 900;
    paid.reviewsPerDay = 2;
    Research::AppMonetization free;
    free.appId = 8;
    free.name = QStringLiteral("Free Plans");
    Research::MonetizationSummary summary;
    summary.apps = {paid, free};
    summary.probed = 2;
    summary.typicalIAPPrice = 4.99;
    summary.totalCompetitors = 2;
    summary.requests = {Services::FeatureRequest{QStringLiteral("Add widgets"), QStringLiteral("Plan It"), 3,
                                                 QDateTime(), false}};
    return summary;
}

// Follows one keyword through three states: no market cached, a market cached, and a stronger
// related search cached as well. The same queries object is used throughout, so each new cache
// entry has to show up without a rebuild.
TEST_F(MCPStoreCachesTest, TheKeywordToolsReadTheMonetizationStoresMarketOfThePhrase)
{
    Model::Keyword *planner = app->keywords().first();
    // The same 55 and 30 are passed to QuestionAnswer::all below. The two sides can agree only if
    // the tool takes these figures from the keyword.
    planner->setCurrentDemand(55);
    planner->setCurrentDifficulty(30);
    // With no market cached there is no value at all, and the four questions are left out rather
    // than answered from demand and difficulty alone.
    EXPECT_FALSE(caches->monetization(QStringLiteral("Planner Pro"), QStringLiteral("us")).has_value());
    EXPECT_TRUE(queries->keywordDetail(*planner, *app).bottomLine.isEmpty());

    const Research::MonetizationSummary summary = plannerMarket();
    // Written to the derived cache under the phrase and country, not through the store object, so
    // the lookup must build the same key.
    Research::MonetizationCache::storeSummary(store->derivedCache(),
                                              Research::MonetizationCache::monetizationKey("Planner Pro", "us"), summary);
    const MCP::MCPKeywordDetail detail = queries->keywordDetail(*planner, *app);
    EXPECT_EQ(detail.keyword.estDailyDownloads, summary.estimatedDailyDownloads());
    // Only the paid rival has a revenue figure, so its 3000 is expected unchanged.
    EXPECT_EQ(detail.keyword.estMonthlyRevenue, std::optional<double>(3000));
    EXPECT_EQ(detail.typicalPrice, std::optional<double>(4.99));
    // ASSERT stops the test here if the size is wrong, because the next lines index into the list.
    ASSERT_EQ(detail.topCompetitors.size(), 2);
    EXPECT_EQ(detail.topCompetitors[0].businessModel, QStringLiteral("Subscription"));
    EXPECT_EQ(detail.topCompetitors[0].price, QStringLiteral("IAP ~$4.99"));
    // The second rival was given no model or price, and its untouched default must read as "Free".
    EXPECT_EQ(detail.topCompetitors[1].businessModel, QStringLiteral("Free"));
    ASSERT_EQ(detail.userRequests.size(), 1);
    EXPECT_EQ(detail.userRequests[0].text, QStringLiteral("Add widgets"));

    // The four answers are the desktop's for the keyword's own demand and difficulty, weighing a
    // stronger related search once one is cached.
    const auto answers = [&](const std::optional<Services::RelatedSearch> &related) {
        QStringList texts;
        // Each answer is joined into one string, so a single list comparison covers question,
        // verdict, grade, evidence and order.
        for (const Research::QuestionAnswer &answer : Research::QuestionAnswer::all(55, 30, related, summary, "us"))
            texts << answer.question + '|' + answer.verdict + '|' + Services::metricGradeName(answer.grade) + '|' + answer.evidence;
        return texts;
    };
    // Asks the tool afresh on every call, so the comparisons after setEntry see the new cache
    // entry.
    const auto shown = [&] {
        QStringList texts;
        for (const MCP::MCPQuestion &row : queries->keywordDetail(*planner, *app).bottomLine)
            texts << row.question + '|' + row.verdict + '|' + row.grade + '|' + row.evidence;
        return texts;
    };
    EXPECT_EQ(shown().size(), 4);
    EXPECT_EQ(shown(), answers(std::nullopt));
    const Services::RelatedSearch stronger{QStringLiteral("daily planner"), 90, 1, false};
    store->derivedCache().setEntry(Services::DerivedCache::Section::conceptDemand,
                                   Research::SuggestionStore::conceptKey("Planner Pro", "us"),
                                   Services::ConceptDemand{{stronger}}.toJson());
    EXPECT_EQ(shown(), answers(stronger));
    // Proves that the related search changes the texts. Without this, the line above could pass
    // even if both sides ignored it.
    EXPECT_NE(shown(), answers(std::nullopt));
}

TEST_F(MCPStoreCachesTest, AfterARestartTheCachedListIsReadWhileYoungerThanTwelveHours)
{
    // The entry has no listing flag, and the row expected below reads it as false.
    store->derivedCache().setEntry(Services::DerivedCache::Section::suggestions, store->appKey(*app),
                                   QJsonArray{QJsonObject{{"text", "habit app"}, {"frequency", 2}}});
    makeSuggestionStore();
    using Row = std::tuple<QString, qint64, bool, bool>;
    EXPECT_EQ(rows(*app), (QList<Row>{{"habit app", 2, false, false}}));

    // 43200 s is 12 × 3600, so the entry is exactly twelve hours old. The limit is exclusive: at
    // that age it no longer counts.
    clock->advance(43200);
    // The rebuild matters, since the store used above has already loaded the list and could answer
    // from memory.
    makeSuggestionStore();
    EXPECT_FALSE(caches->suggestions(*app).has_value());
}

} // namespace

// Covers both ways to an analysis: from the SpaceStore that was just given it, and from the
// derived cache after a rebuild.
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
    // The key is made of the app's id and a country, so app 43 finds nothing under it.
    spaces->setSpaceAnalysis(QStringLiteral("space|42|us"), analysis);
    const auto row = queries->space(*app);
    ASSERT_TRUE(row);
    // The analysis holds no name for the app itself, so this has to come from the tracked app.
    EXPECT_EQ(row->app, QStringLiteral("App 42"));
    EXPECT_EQ(row->keywordsAggregated, 1);
    ASSERT_EQ(row->whoOwnsThisSpace.size(), 1);
    EXPECT_EQ(row->whoOwnsThisSpace[0].keywordsRankedIn, 2);
    EXPECT_FALSE(row->crowding.purposeJudged);
    // The verdict is compared with the analysis' own result, so the test doesn't depend on its
    // wording.
    EXPECT_EQ(row->crowding.verdict, analysis.verdict());
    EXPECT_FALSE(queries->space(*other));

    // After a restart the cached analysis answers while younger than 7 days.
    makeSuggestionStore();
    EXPECT_TRUE(queries->space(*app));
    // 604800 s is 7 × 86400, exactly seven days, and as with suggestions that age is already too
    // old.
    clock->advance(604800);
    makeSuggestionStore();
    EXPECT_FALSE(queries->space(*app));
}
