/*
 * Calls the assistant's lookup tools by name with JSON arguments and checks the parts of each
 * answer: the JSON, the one-line detail and the optional widget. A call yields either an output or
 * an error sentence. The tests share a fixture with two tracked apps, Habit Loop and Sleep Well,
 * with Habit Loop selected, so a call that names no app falls back to it. Where a tool reads
 * cached or published results, the empty answer is checked first and the data is put in
 * afterwards, so those steps can't be swapped. Clearing the selection comes last in a test for the
 * same reason.
 */
#include "AgentToolKitFixture.h"

namespace Velmora::Assistant::Testing {
namespace {

using ReadToolsTest = AgentToolKitFixture;

// The ten shared keywords don't depend on appearances, so a rival with 7 appearances still lists
// ten terms. That lets the competitor test tell the count, taken from appearances, from the term
// list, which is cut separately. The rating 4.25 is exact in binary, so it compares equal in JSON.
Research::Competitor rival(qint64 id, int appearances, int best)
{
    Research::Competitor competitor;
    competitor.app = Store::Testing::storeApp(id, QStringLiteral("Rival %1").arg(id), 900);
    competitor.app.averageUserRating = 4.25;
    competitor.app.formattedPrice = QStringLiteral("Free");
    competitor.appearances = appearances;
    competitor.bestPosition = best;
    for (int i = 0; i < 10; ++i)
        competitor.sharedKeywords.append(QStringLiteral("term %1").arg(i));
    return competitor;
}

// Mentions and app count are fixed, because the space test looks only at title, buildable and
// example. The example text is built from the title, so the theme "opening 0" gives "Please add
// opening 0".
MCP::MCPTheme theme(const QString &title, bool buildable, bool withExample)
{
    MCP::MCPTheme row;
    row.title = title;
    row.mentions = 5;
    row.appCount = 2;
    row.buildable = buildable;
    if (withExample)
        row.examples.append(MCP::MCPRequest{QStringLiteral("Please add ") + title, QStringLiteral("Rival"), 2, std::nullopt, false});
    return row;
}

TEST_F(ReadToolsTest, ListsAppsAndKeywordsWithTheirDetailsAndWidgets)
{
    const Outcome apps = run(QStringLiteral("list_apps"), {});
    // Stops here on failure, since the lines below dereference the output; the error sentence is
    // printed as the reason.
    ASSERT_TRUE(apps.output) << apps.error.toStdString();
    EXPECT_EQ(apps.output->detail, QStringLiteral("2 apps"));
    ASSERT_EQ(apps.output->json.toArray().size(), 2);
    EXPECT_EQ(apps.output->json.toArray().at(0)[QStringLiteral("name")], AgentJSON("Habit Loop"));
    EXPECT_EQ(apps.output->json.toArray().at(0)[QStringLiteral("keywordCount")], AgentJSON(3));
    EXPECT_FALSE(apps.output->widget);

    // Limits below one are raised to one, so 0 gives one row. Values that are no usable number
    // give the default and keep the three rows: 9223372036854775808 is one more than a qint64
    // holds, and had it wrapped to a negative number, the same raise would leave one row. Apps are
    // found by id as well as by name, and "sleep well" shows that case is ignored.
    const struct
    {
        const char *arguments;
        const char *detail;
        int rows;
    } cases[] = {
        {"{}", "3 keywords for Habit Loop", 3},
        {R"({"app": "sleep well"})", "1 keyword for Sleep Well", 1},
        {R"({"app": "222"})", "1 keyword for Sleep Well", 1},
        {R"({"tag": "CORE"})", "1 keyword for Habit Loop", 1},
        {R"({"tag": "none"})", "0 keywords for Habit Loop", 0},
        {R"({"limit": 0})", "1 keyword for Habit Loop", 1},
        {R"({"limit": "2"})", "2 keywords for Habit Loop", 2},
        {R"({"limit": "12abc"})", "3 keywords for Habit Loop", 3},
        {R"({"limit": 1e300})", "3 keywords for Habit Loop", 3},
        {R"({"limit": 9223372036854775808})", "3 keywords for Habit Loop", 3},
        {R"({"app": ["Sleep Well"]})", "3 keywords for Habit Loop", 3}, // an array is no name: the selected app
        {R"({"app": "  "})", "3 keywords for Habit Loop", 3},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(QStringLiteral("list_keywords"), args(c.arguments));
        ASSERT_TRUE(outcome.output) << c.arguments << ": " << outcome.error.toStdString();
        EXPECT_EQ(outcome.output->detail, QString::fromUtf8(c.detail)) << c.arguments;
        EXPECT_EQ(outcome.output->json.toArray().size(), c.rows) << c.arguments;
        // An empty list is still a success, but it has no widget, so the interface gets no empty
        // table.
        EXPECT_EQ(outcome.output->widget.has_value(), c.rows > 0) << c.arguments;
    }
    const Outcome first = run(QStringLiteral("list_keywords"), args(R"({"sort": "A-Z"})"));
    // The table is a reference into first, so the outcome has to be a named variable that outlives
    // it. std::get throws if the widget holds another kind.
    const auto &table = std::get<AgentKeywordTable>(*first.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Habit Loop keywords"));
    EXPECT_EQ(table.rows.first().term, QStringLiteral("habit tracker"));
    // The JSON and the table must share one order, or the model would talk about other rows than
    // the user sees.
    EXPECT_EQ(first.output->json.toArray().first()[QStringLiteral("term")], AgentJSON("habit tracker"));
}

TEST_F(ReadToolsTest, AnAppOrKeywordThatCannotBeResolvedFailsWithTheLookUpsSentence)
{
    // The letter "l" is in both app names, and in "Habit Loop" only as a capital, so partial
    // matching ignores case and reports the tie instead of picking one. A term given as an array
    // counts as no term and gets the same sentence as an empty call. The number 999 fits no id, so
    // it is reported like an unknown name.
    const struct
    {
        const char *tool;
        const char *arguments;
        const char *error;
    } cases[] = {
        {"list_keywords", R"({"app": "Nope"})", "No tracked app called \"Nope\". Tracked apps: Habit Loop, Sleep Well"},
        {"get_space", R"({"app": "l"})", "\"l\" matches several apps: Habit Loop, Sleep Well"},
        {"get_keyword", "{}", "A \"term\" is required."},
        {"get_keyword", R"({"term": ["habit tracker"]})", "A \"term\" is required."},
        {"get_rank_history", R"({"term": "yoga"})",
         "Habit Loop does not track \"yoga\". Call list_keywords to see what it does track."},
        {"get_competitors", R"({"app": "999"})", "No tracked app called \"999\". Tracked apps: Habit Loop, Sleep Well"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(QString::fromLatin1(c.tool), args(c.arguments));
        EXPECT_FALSE(outcome.output) << c.tool << c.arguments;
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.error)) << c.tool << c.arguments;
    }
    // Has to follow the table, whose "yoga" row names no app and relies on Habit Loop being
    // selected.
    store->setSelectedApp(nullptr);
    EXPECT_EQ(run(QStringLiteral("get_suggestions"), {}).error, QStringLiteral("Which app? Tracked apps: Habit Loop, Sleep Well"));
    EXPECT_EQ(run(QStringLiteral("get_weather"), {}).error, QStringLiteral("Unknown tool: get_weather"));
    // The unknown name is echoed as it was given, capital included.
    EXPECT_EQ(run(QStringLiteral("Made_up"), {}).error, QStringLiteral("Unknown tool: Made_up"));
}

TEST_F(ReadToolsTest, AKeywordAndItsHistoryReadTheStoredFigures)
{
    // The term is trimmed and matched without regard to case, and the answer carries the stored
    // spelling, "habit tracker".
    const Outcome keyword = run(QStringLiteral("get_keyword"), args(R"({"term": " HABIT Tracker "})"));
    ASSERT_TRUE(keyword.output) << keyword.error.toStdString();
    EXPECT_EQ(keyword.output->detail, QStringLiteral("\u201Chabit tracker\u201D"));
    EXPECT_EQ(keyword.output->json[QStringLiteral("keyword")][QStringLiteral("term")], AgentJSON("habit tracker"));
    EXPECT_EQ(keyword.output->json[QStringLiteral("app")], AgentJSON("Habit Loop"));
    EXPECT_EQ(keyword.output->json[QStringLiteral("historyPoints")], AgentJSON(3));
    const auto &cells = std::get<QList<AgentMetricCell>>(*keyword.output->widget);
    // The size is checked before the cells are read by index, as QList::at needs a valid index.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.at(0).value, QStringLiteral("42"));
    EXPECT_EQ(cells.at(3).value, QStringLiteral("#4"));
    EXPECT_EQ(cells.at(3).footnote, QStringLiteral("37 apps compete for this"));

    const Outcome history = run(QStringLiteral("get_rank_history"), args(R"({"term": "habit tracker"})"));
    ASSERT_TRUE(history.output);
    EXPECT_EQ(history.output->detail, QStringLiteral("3 measurements of \u201Chabit tracker\u201D"));
    EXPECT_EQ(history.output->json.toArray().size(), 3);
    const auto &series = std::get<AgentHistorySeries>(*history.output->widget);
    EXPECT_EQ(series.title, QStringLiteral("\u201Chabit tracker\u201D over time"));
    ASSERT_EQ(series.points.size(), 3);
    EXPECT_EQ(series.points.at(0).position, 12);
    EXPECT_FALSE(series.points.at(1).position); // position 0: unranked
    // Each figure of a point can be absent by itself: this one has no position and no difficulty
    // but keeps its demand of 41.
    EXPECT_FALSE(series.points.at(1).difficulty);
    EXPECT_EQ(series.points.at(1).demand, 41);

    const Outcome last = run(QStringLiteral("get_rank_history"), args(R"({"term": "habit tracker", "limit": 2})"));
    // With limit 2 the cut drops the point at index 0 of three, so the shorter series begins at
    // the former index 1. The end of the history is what is kept.
    EXPECT_EQ(std::get<AgentHistorySeries>(*last.output->widget).points.first().date, series.points.at(1).date);
    const Outcome one = run(QStringLiteral("get_rank_history"), args(R"({"term": "habit tracker", "limit": "1"})"));
    EXPECT_EQ(one.output->detail, QStringLiteral("1 measurement of \u201Chabit tracker\u201D"));
    // A single point makes no line to draw, so the widget is left out although the JSON still has
    // the measurement.
    EXPECT_FALSE(one.output->widget);
}

TEST_F(ReadToolsTest, SpaceAndSuggestionsAnswerFromTheCacheOrSayItIsEmpty)
{
    // Must run before the cache is filled. An app without a space is no error: the output is set
    // and its message tells the model which tool to run next.
    const Outcome none = run(QStringLiteral("get_space"), {});
    ASSERT_TRUE(none.output);
    EXPECT_EQ(none.output->json,
              json(R"({"aggregated": false, "message": "The space for Habit Loop has not been aggregated yet. Run build_space, or tell the user to open Your Space."})"));
    EXPECT_EQ(none.output->detail, QStringLiteral("Not aggregated yet"));
    EXPECT_FALSE(none.output->widget);

    MCP::MCPSpace space;
    space.app = QStringLiteral("Habit Loop");
    space.crowding.appsDoingTheSameThing = 1;
    // Only opening 0 gets an example, so the cells can be checked both with and without one.
    for (int i = 0; i < 6; ++i)
        space.openingsYouCouldBuild.append(theme(QStringLiteral("opening %1").arg(i), true, i == 0));
    for (int i = 0; i < 5; ++i)
        space.grievancesWithIncumbents.append(theme(QStringLiteral("grievance %1").arg(i), false, true));
    // The cache fake now answers with this row, which turns the same call from the empty answer
    // into the full one.
    caches.spaceRow = space;
    const Outcome built = run(QStringLiteral("get_space"), {});
    EXPECT_EQ(built.output->detail, QStringLiteral("1 app doing the same job"));
    EXPECT_EQ(built.output->json[QStringLiteral("app")], AgentJSON("Habit Loop"));
    const auto &themes = std::get<QList<AgentThemeCell>>(*built.output->widget);
    // Eleven themes are cut to eight. The six openings take indexes 0 to 5, grievances 0 and 1
    // take 6 and 7, and the last three grievances are dropped.
    ASSERT_EQ(themes.size(), 8);
    EXPECT_EQ(themes.at(0).example, QStringLiteral("Please add opening 0"));
    EXPECT_FALSE(themes.at(1).example);
    EXPECT_EQ(themes.at(7).title, QStringLiteral("grievance 1"));
    EXPECT_FALSE(themes.at(7).buildable);

    const Outcome empty = run(QStringLiteral("get_suggestions"), {});
    // Unlike the space, an empty suggestion list is a plain empty array without a message, and
    // only the detail says that it is empty.
    EXPECT_EQ(empty.output->json, AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(empty.output->detail, QStringLiteral("None cached yet"));
    EXPECT_FALSE(empty.output->widget);

    // The number means different things depending on the flag after it. With false it is how many
    // rivals use the term, so 4 becomes a note and the demand stays empty; with true the term is
    // from the listing and 61 is shown as its demand.
    caches.mined = QList<MCP::MCPWorkspaceCaches::Suggestion>{
        {QStringLiteral("habit app"), 4, false}, {QStringLiteral("Habit Tracker"), 61, true}, {QStringLiteral("goal app"), 1, false}};
    const Outcome mined = run(QStringLiteral("get_suggestions"), args(R"({"limit": 5})"));
    ASSERT_TRUE(mined.output) << mined.error.toStdString();
    EXPECT_EQ(mined.output->detail, QStringLiteral("3 suggestions"));
    // "Habit Tracker" differs from the tracked term only in case and must still be marked as
    // tracked, or the model would suggest adding it again.
    EXPECT_EQ(mined.output->json.toArray().at(1),
              json(R"({"term": "Habit Tracker", "strength": 61, "fromListing": true, "alreadyTracked": true})"));
    const auto &terms = std::get<AgentTermTable>(*mined.output->widget);
    EXPECT_EQ(terms.title, QStringLiteral("Suggestions for Habit Loop"));
    EXPECT_EQ(terms.appId, 111);
    EXPECT_EQ(terms.rows.at(0).note, QStringLiteral("4 rivals use it"));
    EXPECT_FALSE(terms.rows.at(0).demand);
    EXPECT_EQ(terms.rows.at(1).note, QStringLiteral("from your listing"));
    EXPECT_EQ(terms.rows.at(1).demand, 61);
    EXPECT_EQ(terms.rows.at(2).note, QStringLiteral("1 rivals use it"));
    // A negative limit is raised to one like zero, so one of the three suggestions is left.
    EXPECT_EQ(run(QStringLiteral("get_suggestions"), args(R"({"limit": -3})")).output->json.toArray().size(), 1);
}

TEST_F(ReadToolsTest, TheScreenNamesWhatTheWindowShowsAndLeavesOutWhatDoesNotApply)
{
    // An argument the tool doesn't know is ignored and doesn't make the call fail.
    const Outcome plain = run(QStringLiteral("get_screen"), args(R"({"ignored": true})"));
    ASSERT_TRUE(plain.output);
    // The whole object is compared, so an unset search box, tag filter or keyword selection must
    // be left out as a key; an empty value would fail here.
    EXPECT_EQ(plain.output->json, json(R"({"selectedApp": "Habit Loop", "selectedAppId": 111, "storefront": "us",
        "storefrontName": "United States", "trackedApps": 2, "openTab": "Keywords", "keywordsInView": 2,
        "isRefreshing": false})"));
    EXPECT_EQ(plain.output->detail, QStringLiteral("Habit Loop, US"));

    store->setSearchText(QStringLiteral("streak"));
    store->setActiveTagFilter(QStringLiteral("core"));
    // An open global page takes the place of the tab, so openTab changes from "Keywords" to
    // "categories".
    store->setGlobalPage(Store::AppStore::GlobalPage::categories);
    store->toggleKeywordSelection(streak);
    const Outcome busy = run(QStringLiteral("get_screen"), {});
    EXPECT_EQ(busy.output->json[QStringLiteral("openTab")], AgentJSON("categories"));
    EXPECT_EQ(busy.output->json[QStringLiteral("searchBox")], AgentJSON("streak"));
    EXPECT_EQ(busy.output->json[QStringLiteral("tagFilter")], AgentJSON("core"));
    // The count follows the filters set above: two keywords were in view before, and one is left.
    EXPECT_EQ(busy.output->json[QStringLiteral("keywordsInView")], AgentJSON(1));
    EXPECT_EQ(busy.output->json[QStringLiteral("selectedKeywords")], AgentJSON::array({"streak app"}));

    store->setSelectedApp(nullptr);
    const Outcome nothing = run(QStringLiteral("get_screen"), {});
    EXPECT_TRUE(nothing.output->json[QStringLiteral("selectedApp")].isNull());
    // With no app selected the keys for the app stay in the answer, unlike the filters, which are
    // left out when unset.
    EXPECT_TRUE(nothing.output->json.contains(QStringLiteral("selectedAppId")));
    EXPECT_EQ(nothing.output->detail, QStringLiteral("No app selected"));
}

TEST_F(ReadToolsTest, CompetitorsAreCutToTheLimitAndTrendingIsEmptyBeforeAPass)
{
    const Outcome unswept = run(QStringLiteral("get_competitors"), {});
    EXPECT_EQ(unswept.output->json, json(R"({"termsAnalysed": 0, "competitors": []})"));
    EXPECT_EQ(unswept.output->detail, QStringLiteral("None swept yet"));
    EXPECT_FALSE(unswept.output->widget);

    // The last argument is the number of terms analysed. It appears in the detail line and fits
    // the visibility below: 7 appearances in 10 terms give 70.
    stores->competitors->publishCompetitors(store->appKey(*habitLoop), {rival(501, 7, 3), rival(502, 1, 9)}, 10);
    const struct
    {
        const char *arguments;
        // Limits of 0 and -5 keep one rival. The number too large for a qint64 and the object fall
        // back to the default, which keeps both.
        int kept;
    } cases[] = {{"{}", 2}, {R"({"limit": 0})", 1}, {R"({"limit": -5})", 1}, {R"({"limit": "10"})", 2},
                 {R"({"limit": 9223372036854775808})", 2}, {R"({"limit": {"n": 1}})", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(run(QStringLiteral("get_competitors"), args(c.arguments)).output->json[QStringLiteral("competitors")].toArray().size(),
                  c.kept)
            << c.arguments;
    const Outcome swept = run(QStringLiteral("get_competitors"), {});
    EXPECT_EQ(swept.output->detail, QStringLiteral("2 rivals across 10 terms"));
    // The shared terms stop at eight of the rival's ten, while keywordsShared says 7 because it is
    // read from appearances.
    EXPECT_EQ(swept.output->json[QStringLiteral("competitors")].toArray().at(0),
              json(R"({"appId": 501, "name": "Rival 501", "developer": "Seller 501", "keywordsShared": 7,
                  "sharedTerms": ["term 0", "term 1", "term 2", "term 3", "term 4", "term 5", "term 6", "term 7"],
                  "bestPosition": 3, "visibility": 70, "rating": 4.25, "ratingCount": 900, "price": "Free"})"));
    const auto &table = std::get<AgentAppTable>(*swept.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Competitors for Habit Loop"));
    EXPECT_EQ(table.rows.at(0).subtitle, QStringLiteral("7 shared terms, best #3"));
    EXPECT_EQ(table.rows.at(1).subtitle, QStringLiteral("1 shared term, best #9"));
    EXPECT_FALSE(table.rows.at(0).estMonthlyRevenue);

    const Outcome trending = run(QStringLiteral("get_trending"), {});
    EXPECT_EQ(trending.output->json, AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(trending.output->detail, QStringLiteral("None found yet"));
    EXPECT_FALSE(trending.output->widget);
}

TEST_F(ReadToolsTest, TrendingTermsAreMarkedWhenTrackedInAnyStorefrontAndCase)
{
    // This term is tracked as "habit tracker", so the mark depends on a comparison that ignores
    // case. The first two numbers come back as demand 55 and relevance 80.
    Research::TrendingKeyword tracked{QStringLiteral("Habit Tracker"), 55, 80, 1, Model::DemandSource::autocomplete, 0};
    Research::TrendingKeyword fresh{QStringLiteral("habit planner"), 31, 64, 0, Model::DemandSource::competitionProxy, 0};
    // Published under Habit Loop's key, which is the selected app the call below falls back to.
    // The third entry repeats the second, so a limit that was not applied would show as an extra
    // row.
    stores->trending->publishTrendingProgress({tracked, fresh, fresh}, store->appKey(*habitLoop));
    const Outcome outcome = run(QStringLiteral("get_trending"), args(R"({"limit": "2"})"));
    ASSERT_TRUE(outcome.output) << outcome.error.toStdString();
    EXPECT_EQ(outcome.output->json, json(R"([
        {"term": "Habit Tracker", "demand": 55, "relevance": 80, "demandSource": "Live search data", "alreadyTracked": true},
        {"term": "habit planner", "demand": 31, "relevance": 64, "demandSource": "Estimated from competition", "alreadyTracked": false}])"));
    EXPECT_EQ(outcome.output->detail, QStringLiteral("2 trending terms"));
    const auto &table = std::get<AgentTermTable>(*outcome.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Trending around Habit Loop"));
    EXPECT_EQ(table.appId, 111);
    EXPECT_EQ(table.rows.at(0).note, QStringLiteral("80% relevant"));
    EXPECT_FALSE(table.rows.at(0).difficulty);
    // Zero is raised to one, which also brings out the singular wording.
    EXPECT_EQ(run(QStringLiteral("get_trending"), args(R"({"limit": 0})")).output->detail, QStringLiteral("1 trending term"));
}

} // namespace
} // namespace Velmora::Assistant::Testing
