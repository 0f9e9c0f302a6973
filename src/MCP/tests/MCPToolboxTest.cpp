/*
 * Runs MCPToolbox against a small fixed workspace and hand-filled caches, and checks the answers
 * as a client would see them. A call takes a tool name and JSON arguments and returns a text item
 * holding compact JSON, plus structured content that is always an object. Bad input leaves the
 * call as an MCPToolError instead. The helpers below pick out one of these three results. Tests
 * change the workspace or the caches between calls, and the next call must reflect that.
 */
#include "MCP/MCPToolbox.h"

#include "MCP/MCPJsonRaw.h"
#include "MCP/MCPRowCoding.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"

#include "WorkspaceFixture.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Velmora::MCP;
using Velmora::MCP::Testing::FakeCaches;
using Velmora::MCP::Testing::WorkspaceFixture;

namespace {

// Arguments as a client sends them, number texts included.
MCPArguments arguments(const QByteArray &json)
{
    // Both forms come from the same bytes. The parsed object gives 10 for 10 and for 10.0 alike,
    // so only the raw member text can tell an integer from another number.
    return MCPArguments{QJsonDocument::fromJson(json).object(), MCPJsonRaw::members(json)};
}

// Every test gets a fresh workspace, empty caches and a toolbox over both.
class MCPToolboxTest : public ::testing::Test
{
protected:
    // The text item of a call.
    QString text(const QString &tool, const QByteArray &json = "{}")
    {
        // A missing item gives an empty string, since QJson returns empty defaults along the
        // chain. A tool error isn't caught here, so it fails the test that didn't expect one.
        const QJsonObject result = toolbox.call(tool, arguments(json));
        return result.value("content").toArray().at(0).toObject().value("text").toString();
    }
    QJsonObject structured(const QString &tool, const QByteArray &json = "{}")
    {
        return toolbox.call(tool, arguments(json)).value("structuredContent").toObject();
    }
    // The error text of a call, or "<no error>".
    QString errorOf(const QString &tool, const QByteArray &json = "{}")
    {
        try {
            toolbox.call(tool, arguments(json));
        } catch (const MCPToolError &error) {
            // -32602 is the JSON-RPC code for invalid params. Checking it here covers every error
            // case that uses this helper, unknown tool names included.
            EXPECT_EQ(error.code, -32602);
            return error.message;
        }
        // A marker that matches no expected text, so a call that wrongly succeeds shows up clearly
        // in the failure message.
        return QStringLiteral("<no error>");
    }
    int rows(const QString &tool, const QByteArray &json)
    {
        // Counts the rows in the text item, not in the structured content. Text that isn't a JSON
        // array counts as 0.
        return int(QJsonDocument::fromJson(text(tool, json).toUtf8()).array().size());
    }

    // The toolbox is built from the two members above it, so they must stay declared first.
    WorkspaceFixture workspace;
    FakeCaches caches;
    MCPToolbox toolbox{workspace, caches};
};

} // namespace

// The answers a real client also checks (the same file): text items equal to the compact form.
TEST_F(MCPToolboxTest, GoldenAnswers)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/golden-cases.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).array();
    // A file that doesn't parse gives an empty array, and the loop would then pass without
    // checking anything.
    ASSERT_EQ(cases.size(), 6);
    for (const QJsonValue &entry : cases) {
        const QJsonObject test = entry.toObject();
        // This local hides the helper of the same name inside the loop; text() still calls the
        // helper on these bytes.
        const QByteArray arguments = QJsonDocument(test.value("arguments").toObject()).toJson(QJsonDocument::Compact);
        // QJsonDocument takes only an object or array at its root, so the answer is wrapped in an
        // array and the outer brackets are cut off again. For an empty list that is "[[]]", 4
        // bytes, of which mid(1, 2) leaves "[]". QJsonObject sorts its keys, so their order in the
        // file doesn't matter.
        const QByteArray golden = QJsonDocument(QJsonArray{test.value("answer")}).toJson(QJsonDocument::Compact);
        const QString tool = test.value("tool").toString();
        EXPECT_EQ(text(tool, arguments), QString::fromUtf8(golden.mid(1, golden.size() - 2))) << tool.toStdString();
    }
}

TEST_F(MCPToolboxTest, StructuredContentWrapsTheAnswerInAnObject)
{
    // List answers are put under a key named for their content, because structured content can't
    // be a bare array.
    EXPECT_EQ(structured("list_apps").keys(), QStringList{"apps"});
    EXPECT_EQ(structured("list_apps").value("apps").toArray().size(), 3);
    // With no "app" argument the selected app answers, here Sleep Tracker with its three keywords.
    EXPECT_EQ(structured("list_keywords").value("keywords").toArray().size(), 3);
    EXPECT_EQ(structured("get_rank_history", R"({"term":"sleep sounds"})").value("points").toArray().size(), 3);
    // A missing analysis is sent as an explicit null; an object without the key would not compare
    // equal.
    EXPECT_EQ(structured("get_space"), (QJsonObject{{"space", QJsonValue::Null}}));
    EXPECT_EQ(structured("get_suggestions"), (QJsonObject{{"suggestions", QJsonArray()}}));
    // A keyword's detail is already an object, so its fields sit at the top level with no wrapper
    // key.
    const QJsonObject detail = structured("get_keyword", R"({"term":"sleep sounds"})");
    EXPECT_EQ(detail.value("app").toString(), "Sleep Tracker");
    EXPECT_EQ(detail.value("historyPoints").toInt(), 3);
}

// Row counts tell which app and limit were used: Focus Timer has 12 keywords and the selected
// Sleep Tracker has 3. A limit that isn't written as an integer is ignored, not rounded or
// refused. For list_keywords 0 and -1 are raised to 1, while for get_rank_history they mean no
// limit. Tags match without regard to case, so "CORE" finds both "core" and "Core", and an empty
// tag filters nothing. The text "333" finds Focus Timer by its id: it has no tags, hence 0 rows
// instead of the selected app's 2.
TEST_F(MCPToolboxTest, ArgumentTable)
{
    const struct
    {
        const char *tool;
        QByteArray arguments;
        int rows;
    } cases[] = {
        {"list_keywords", R"({"app":"Focus Timer","limit":10})", 10},
        {"list_keywords", R"({"app":"Focus Timer","limit":10.0})", 12}, // not an integer: as if absent
        {"list_keywords", R"({"app":"Focus Timer","limit":1e1})", 12},
        {"list_keywords", R"({"app":"Focus Timer","limit":"10"})", 12},
        {"list_keywords", R"({"app":"Focus Timer","limit":null})", 12},
        {"list_keywords", R"({"app":"Focus Timer","limit":0})", 1},
        {"list_keywords", R"({"app":"Focus Timer","limit":-1})", 1},
        {"list_keywords", R"({"app":"333","tag":"CORE"})", 0},
        {"list_keywords", R"({"tag":"CORE"})", 2},
        {"list_keywords", R"({"tag":""})", 3},
        {"list_keywords", R"({"app":333})", 12}, // an integer is the App Store id
        {"list_keywords", R"({"app":333.0})", 3}, // not an integer: the selected app
        {"list_keywords", R"({"app":3.33e2})", 3},
        {"list_keywords", R"({"app":true})", 3},
        {"get_rank_history", R"({"term":"sleep sounds","limit":0})", 3},
        {"get_rank_history", R"({"term":"sleep sounds","limit":-1})", 3},
        {"get_rank_history", R"({"term":"sleep sounds","limit":2})", 2},
        {"get_rank_history", R"({"term":"sleep sounds","limit":9})", 3},
    };
    for (const auto &test : cases)
        EXPECT_EQ(rows(test.tool, test.arguments), test.rows) << test.tool << " " << test.arguments.constData();

    // The latest points are kept, oldest first.
    EXPECT_TRUE(text("get_rank_history", R"({"term":"sleep sounds","limit":2})").startsWith(R"([{"competingApps":170,"date":"2024-03-12)"));
}

// The fixture's three keywords differ just enough to tell the orders apart. Demand runs 60, 0,
// unmeasured, so a measured 0 comes before no figure. Difficulty runs upward, 20 then 40, with the
// unmeasured one last. "recent" goes by the date added, since "sleep sounds" was updated last yet
// comes last. Keywords without a position keep the order they were added in. The sort name ignores
// case, and an unknown name gives the demand order.
TEST_F(MCPToolboxTest, SortOrders)
{
    const auto terms = [&](const QByteArray &json) {
        QStringList found;
        for (const QJsonValue &row : QJsonDocument::fromJson(text("list_keywords", json).toUtf8()).array())
            found.append(row.toObject().value("term").toString());
        return found;
    };
    const struct
    {
        QByteArray sort;
        QStringList terms;
    } cases[] = {
        {R"({"sort":"demand"})", {"sleep sounds", "baby sleep", "white noise"}},
        {R"({"sort":"difficulty"})", {"baby sleep", "sleep sounds", "white noise"}},
        {R"({"sort":"position"})", {"sleep sounds", "white noise", "baby sleep"}},
        {R"({"sort":"recent"})", {"baby sleep", "white noise", "sleep sounds"}},
        {R"({"sort":"alphabetical"})", {"baby sleep", "sleep sounds", "white noise"}},
        {R"({"sort":"Alphabetical"})", {"baby sleep", "sleep sounds", "white noise"}},
        {R"({"sort":"revenue"})", {"sleep sounds", "white noise", "baby sleep"}}, // no estimates: app order
        {R"({"sort":"unknown"})", {"sleep sounds", "baby sleep", "white noise"}},
    };
    for (const auto &test : cases)
        EXPECT_EQ(terms(test.sort), test.terms) << test.sort.constData();

    // Only two of the three keywords get an estimate. 900.5 comes before 10, and "sleep sounds",
    // with none, goes last.
    MCPWorkspaceCaches::MarketRead cheap;
    cheap.estMonthlyRevenue = 10;
    MCPWorkspaceCaches::MarketRead rich;
    rich.estMonthlyRevenue = 900.5;
    rich.estDailyDownloads = 40;
    caches.reads.insert("white noise|us", cheap);
    // The key uses the keyword's own country: "baby sleep" is tracked in gb, the others in us.
    caches.reads.insert("baby sleep|gb", rich);
    EXPECT_EQ(terms(R"({"sort":"revenue"})"), (QStringList{"baby sleep", "white noise", "sleep sounds"}));
}

// The texts are compared word for word, since they tell the client what to do next. Tool names are
// case-sensitive, unlike sort names. A blank term counts as missing. "Sleep" is part of two app
// names, so the call fails and lists both instead of picking one. An integer that matches no app
// id is quoted back like a name.
TEST_F(MCPToolboxTest, ErrorTexts)
{
    const struct
    {
        const char *tool;
        QByteArray arguments;
        const char *error;
    } cases[] = {
        {"List_apps", "{}", "Unknown tool: List_apps"},
        {"get_keyword", "{}", "A \"term\" is required."},
        {"get_keyword", R"({"term":"  "})", "A \"term\" is required."},
        {"get_rank_history", R"({"term":"lullaby"})",
         "Sleep Tracker does not track \"lullaby\". Call list_keywords to see what it does track."},
        {"list_keywords", R"({"app":"Sleep"})", "\"Sleep\" matches several apps: Sleep Tracker, Sleep Journal"},
        {"get_space", R"({"app":"Weather"})",
         "No tracked app called \"Weather\". Tracked apps: Sleep Tracker, Sleep Journal, Focus Timer"},
        {"get_keyword", R"({"app":222,"term":"sleep sounds"})",
         "Sleep Journal does not track \"sleep sounds\". Call list_keywords to see what it does track."},
        {"list_keywords", R"({"app":42})",
         "No tracked app called \"42\". Tracked apps: Sleep Tracker, Sleep Journal, Focus Timer"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(errorOf(test.tool, test.arguments), QString::fromUtf8(test.error)) << test.tool;

    // With no selection and no "app" argument there is nothing to fall back on, so the error lists
    // the choices.
    workspace.selected = nullptr;
    EXPECT_EQ(errorOf("get_suggestions"), "Which app? Tracked apps: Sleep Tracker, Sleep Journal, Focus Timer");
    // The selection was cleared first, so it can't point to a deleted app.
    for (Velmora::Model::TrackedApp *app : workspace.context().fetchAppsBySortIndex())
        workspace.context().deleteObject(app);
    // An empty workspace has its own text, as there are no names to offer. list_apps needs no app
    // and answers with an empty list instead of an error.
    EXPECT_EQ(errorOf("list_keywords"), "No apps are tracked in Velmora yet. Add one in the app first.");
    EXPECT_EQ(text("list_apps"), "[]");
    EXPECT_EQ(structured("list_apps"), (QJsonObject{{"apps", QJsonArray()}}));
}

// Fills each cache beyond the tools' caps to show where the lists are cut, then checks the exact
// JSON of the rows.
TEST_F(MCPToolboxTest, CachedReadsFillTheirRows)
{
    MCPWorkspaceCaches::MarketRead read;
    read.estDailyDownloads = 1200;
    read.estMonthlyRevenue = 45000.25;
    read.typicalPrice = 4.99;
    // The answers follow the keyword's own figures (the fixture measured demand 60, difficulty 40).
    read.bottomLine = [](int demand, int difficulty) {
        return QList<MCPQuestion>{
            {"Do people search this in volume?", "Yes", "high", QStringLiteral("demand %1, difficulty %2").arg(demand).arg(difficulty)}};
    };
    // 12 rivals and 9 requests, just over the 10 and 8 that the detail shows.
    for (int i = 0; i < 12; ++i)
        read.apps.append(MCPCompetingApp{1000 + i, QStringLiteral("Rival %1").arg(i), "Subscription", "Free", 4.1, 30, std::nullopt});
    for (int i = 0; i < 9; ++i)
        read.requests.append(MCPRequest{QStringLiteral("Add alarms %1").arg(i), "Rival 0", 2, "2024-02-01T00:00:00Z", false});
    // Stored under the exact phrase and country that the lookup joins with "|".
    caches.reads.insert("sleep sounds|us", read);
    const QJsonObject detail = structured("get_keyword", R"({"term":"sleep sounds"})");
    EXPECT_EQ(detail.value("topCompetitors").toArray().size(), 10);
    EXPECT_EQ(detail.value("userRequests").toArray().size(), 8);
    EXPECT_EQ(detail.value("typicalPrice").toDouble(), 4.99);
    const QJsonArray bottomLine = detail.value("bottomLine").toArray();
    ASSERT_EQ(bottomLine.size(), 1);
    EXPECT_EQ(bottomLine.at(0).toObject().value("evidence").toString(), "demand 60, difficulty 40");
    EXPECT_EQ(detail.value("keyword").toObject().value("estDailyDownloads").toInt(), 1200);
    EXPECT_EQ(detail.value("keyword").toObject().value("estMonthlyRevenue").toDouble(), 45000.25);

    // Strengths run from 45 down to 1, and only the second phrase is marked as coming from the
    // listing, so each row in the text below can be recognised.
    for (int i = 0; i < 45; ++i)
        caches.mined.append({QStringLiteral("phrase %1").arg(i), 45 - i, i == 1});
    // Matches the tracked "sleep sounds" except for case: the row must be marked as tracked but
    // keep this spelling.
    caches.mined[2].text = QStringLiteral("Sleep SOUNDS");
    // 45 phrases are mined: without a limit 40 are shown, 0 is raised to 1, and 100 is more than
    // there are, so all 45 come back.
    EXPECT_EQ(rows("get_suggestions", "{}"), 40);
    EXPECT_EQ(rows("get_suggestions", R"({"limit":0})"), 1);
    EXPECT_EQ(rows("get_suggestions", R"({"limit":100})"), 45);
    EXPECT_EQ(text("get_suggestions", R"({"limit":3})"),
              R"([{"alreadyTracked":false,"fromListing":false,"strength":45,"term":"phrase 0"},)"
              R"({"alreadyTracked":false,"fromListing":true,"strength":44,"term":"phrase 1"},)"
              R"({"alreadyTracked":true,"fromListing":false,"strength":43,"term":"Sleep SOUNDS"}])");

    // Only three fields are set. The expected text shows that zeros, false and empty lists are
    // written out, so a client always finds the same keys.
    MCPSpace space;
    space.app = "Sleep Tracker";
    space.keywordsAggregated = 3;
    space.crowding.verdict = "Crowded";
    caches.spaceRow = space;
    EXPECT_EQ(text("get_space"),
              R"({"app":"Sleep Tracker","crowding":{"appsDoingTheSameThing":0,"consideredFromSpace":0,"growing":0,"purposeJudged":false,"rivals":[],"stalled":0,"verdict":"Crowded"},"grievancesWithIncumbents":[],"keywordsAggregated":3,"openingsYouCouldBuild":[],"whoOwnsThisSpace":[]})");
    // The text item is the bare row, while the structured form puts the same row under "space".
    EXPECT_EQ(structured("get_space").value("space").toObject().value("app").toString(), "Sleep Tracker");
}

TEST_F(MCPToolboxTest, DefinitionsAreTheSixToolsInOrder)
{
    const QJsonArray tools = toolbox.tools();
    QStringList names;
    for (const QJsonValue &tool : tools) {
        const QJsonObject definition = tool.toObject();
        names.append(definition.value("name").toString());
        // Compared as a whole object, so an added or missing hint fails too.
        EXPECT_EQ(definition.value("annotations").toObject(),
                  (QJsonObject{{"readOnlyHint", true}, {"idempotentHint", true}, {"destructiveHint", false}, {"openWorldHint", false}}));
        EXPECT_EQ(definition.value("inputSchema").toObject().value("type").toString(), "object");
        EXPECT_EQ(definition.value("outputSchema").toObject().value("type").toString(), "object");
        EXPECT_FALSE(definition.value("outputSchema").toObject().contains("$schema"));
    }
    // The order is part of the check, and the indexes used below rely on it.
    EXPECT_EQ(names, (QStringList{"list_apps", "list_keywords", "get_keyword", "get_rank_history", "get_space", "get_suggestions"}));
    // A tool without arguments still declares an empty "properties" object.
    EXPECT_EQ(tools.at(0).toObject().value("inputSchema").toObject(), (QJsonObject{{"type", "object"}, {"properties", QJsonObject()}}));
    EXPECT_EQ(tools.at(2).toObject().value("inputSchema").toObject().value("required").toArray(), QJsonArray{"term"});
    EXPECT_TRUE(tools.at(1).toObject().value("description").toString().contains("\n\nReading the numbers"));
}
