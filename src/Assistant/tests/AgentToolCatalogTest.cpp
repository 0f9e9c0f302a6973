/*
 * Pins down the tools offered to the assistant and the helpers around them: flag arguments, JSON
 * encoding of keyword rows, and short texts for figures. The catalogue is compared as a whole with
 * a golden file, and selected facts such as order, kinds and schema parts are also written out
 * here, so they still guard it after the golden file is rewritten. The helpers run through tables
 * of input and expected result. Formatting is repeated under several default locales, a
 * process-wide setting that LocaleScope changes and puts back.
 */
#include "Assistant/AgentCompactFigures.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

#include <limits>

using namespace Velmora::Assistant;
using Velmora::MCP::MCPKeywordRow;

namespace {

// The macro must expand to a string literal, since it is joined to the file name at compile time.
const QString goldenPath = QStringLiteral(VELMORA_TEST_DATA_DIR "/agent-tool-catalogue.json");

// Keeps the order of tools(), so moving a tool counts as a change just as rewording one does. The
// kind is stored as its enum number, so renumbering the enum changes the result too. A member
// added to AgentTool is not compared until it is listed here.
AgentJSON catalogueJSON()
{
    AgentJSON::Array tools;
    for (const AgentTool &tool : AgentToolKit::tools()) {
        tools.append(AgentJSON::object({{QStringLiteral("name"), tool.name},
                                        {QStringLiteral("activity"), tool.activity},
                                        {QStringLiteral("description"), tool.description},
                                        {QStringLiteral("schema"), tool.schema},
                                        {QStringLiteral("kind"), int(tool.kind)}}));
    }
    return AgentJSON(tools);
}

// The locale set for one test and put back after it.
class LocaleScope
{
public:
    explicit LocaleScope(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // Default construction takes the default locale in force, and members are built before the
    // constructor body runs, so this holds the locale from before setDefault. Scopes can therefore
    // be nested, each one putting back what it found.
    QLocale m_previous;
};

} // namespace

TEST(AgentToolCatalogTest, CatalogueMatchesTheGoldenFileMemberForMember)
{
    // VELMORA_WRITE_GOLDEN=1 rewrites the file after a deliberate change of a definition.
    if (qEnvironmentVariableIsSet("VELMORA_WRITE_GOLDEN")) {
        // Destroyed at the end of this block, which flushes and closes the file before the same
        // path is opened for reading below. The comparison then still runs, so a rewrite also
        // proves that the JSON survives writing and parsing.
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(catalogueJSON().jsonBytes());
    }
    QFile file(goldenPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << goldenPath.toStdString();
    const std::optional<AgentJSON> golden = AgentJSON::parse(file.readAll());
    ASSERT_TRUE(golden && golden->isArray());
    const AgentJSON actual = catalogueJSON();
    // Checked before the loop, which indexes both arrays by the golden length; a shorter catalogue
    // would otherwise be read past its end.
    ASSERT_EQ(actual.toArray().size(), golden->toArray().size());
    for (qsizetype i = 0; i < golden->toArray().size(); ++i)
        EXPECT_EQ(actual.toArray().at(i), golden->toArray().at(i)) << "row " << i + 1 << ": "
                                                                   << actual.toArray().at(i).jsonText().toStdString();
}

TEST(AgentToolCatalogTest, FortyOneUniqueToolsInTheirGroupsWithTheirKinds)
{
    const QList<AgentTool> &tools = AgentToolKit::tools();
    ASSERT_EQ(tools.size(), 41);
    EXPECT_EQ(&tools, &AgentToolKit::tools()); // built once
    // Duplicate names collapse in the set, so a size equal to the number of tools proves them
    // unique.
    QSet<QString> names;
    QString kinds;
    for (const AgentTool &tool : tools) {
        names.insert(tool.name);
        kinds += QString::number(int(tool.kind));
    }
    EXPECT_EQ(names.size(), 41);
    // The digit at index i is the kind of tool i: index 12, find_suggestions, is 1 and index 40,
    // propose_ad_creation, is 3. The lone 0 among the 1s shows that the list is not sorted by
    // kind.
    EXPECT_EQ(kinds, QStringLiteral("00000000000011111111111011111222222222333"));
    EXPECT_EQ(tools.at(0).name, QStringLiteral("list_apps"));
    EXPECT_EQ(tools.at(12).name, QStringLiteral("find_suggestions"));
    EXPECT_EQ(tools.at(31).name, QStringLiteral("add_keywords"));
    EXPECT_EQ(tools.at(40).name, QStringLiteral("propose_ad_creation"));
}

TEST(AgentToolCatalogTest, ReusesTheBridgeDefinitionsAndBuildsSchemasByTheRules)
{
    // Returns the schema as a copy, so it does not depend on the optional that findTool gave back.
    // That optional is dereferenced unchecked, so the name must be one from the catalogue.
    const auto schema = [](const char *name) { return AgentToolKit::findTool(QString::fromLatin1(name))->schema; };
    // The bridge's own app parameter and descriptions, the tool kit's activity texts.
    const AgentTool listKeywords = *AgentToolKit::findTool(QStringLiteral("list_keywords"));
    EXPECT_EQ(listKeywords.activity, QStringLiteral("Reading the keyword table"));
    EXPECT_TRUE(listKeywords.schema[QStringLiteral("properties")][QStringLiteral("app")][QStringLiteral("description")]
                    .toString()
                    .startsWith(QStringLiteral("Which tracked app, by name or by numeric App Store id. Omit")));
    EXPECT_EQ(schema("get_keyword")[QStringLiteral("required")], AgentJSON::array({"term"}));

    // A tool without arguments keeps an empty "properties" object and has no "required" key at
    // all.
    EXPECT_EQ(schema("get_screen"), AgentJSON::object({{QStringLiteral("type"), "object"},
                                                       {QStringLiteral("properties"), AgentJSON(AgentJSON::Object())}}));
    // When every argument is optional the key is left out, not written as an empty array.
    EXPECT_FALSE(schema("get_competitors").contains(QStringLiteral("required")));
    EXPECT_EQ(schema("tag_keywords")[QStringLiteral("required")], AgentJSON::array({"terms", "tag"}));
    EXPECT_EQ(schema("untrack_app")[QStringLiteral("required")], AgentJSON::array({"app"}));
    const AgentJSON chart = schema("get_top_apps")[QStringLiteral("properties")][QStringLiteral("chart")];
    // Two tools that take a chart must describe it identically, so a value valid for one is valid
    // for the other.
    EXPECT_EQ(chart, schema("get_chart_keywords")[QStringLiteral("properties")][QStringLiteral("chart")]);
    EXPECT_EQ(chart[QStringLiteral("enum")], AgentJSON::array({"free", "paid", "grossing"}));
    const AgentJSON sort = schema("go_to")[QStringLiteral("properties")][QStringLiteral("sort")][QStringLiteral("enum")];
    // Guards first() and last() below, which need a non-empty array.
    ASSERT_EQ(sort.toArray().size(), 10);
    EXPECT_EQ(sort.toArray().first().toString(), QStringLiteral("Recently Added"));
    EXPECT_EQ(sort.toArray().last().toString(), QStringLiteral("A-Z"));
    EXPECT_EQ(schema("measure_terms")[QStringLiteral("properties")][QStringLiteral("terms")][QStringLiteral("items")],
              AgentJSON::object({{QStringLiteral("type"), "string"}}));
    EXPECT_EQ(schema("propose_ad_change")[QStringLiteral("properties")][QStringLiteral("bid")][QStringLiteral("type")],
              AgentJSON("number"));
    EXPECT_EQ(schema("track_app")[QStringLiteral("properties")][QStringLiteral("appId")][QStringLiteral("type")],
              AgentJSON("integer"));
    const QString rankingFor = AgentToolKit::findTool(QStringLiteral("get_ranking_for"))->description;
    // The line breaks are part of the description: a blank line opens the list and each item
    // starts on its own line.
    EXPECT_TRUE(rankingFor.contains(QStringLiteral("both matter:\n\n- rankingFor:")));
    EXPECT_TRUE(rankingFor.contains(QStringLiteral("starts.\n- gaps:")));
}

TEST(AgentToolCatalogTest, ToolIsFoundByItsExactName)
{
    // Neither case nor a trailing space is forgiven.
    const struct
    {
        const char *name;
        bool found;
    } cases[] = {{"list_apps", true}, {"List_apps", false}, {"list_apps ", false}, {"", false}, {"go_to", true}};
    for (const auto &c : cases)
        EXPECT_EQ(AgentToolKit::findTool(QString::fromLatin1(c.name)).has_value(), c.found) << c.name;
}

TEST(AgentToolCatalogTest, FlagsReadBooleansNumbersAndAFewTexts)
{
    // Numbers are true when not zero, so 0.5 counts and is not cut down to 0. Texts are matched
    // without regard to case, but not trimmed: "TRUE" is true, while " true" and "y" are false
    // even with a fallback of true. Null, array and object values give the fallback.
    const struct
    {
        AgentJSON value;
        bool fallback;
        bool expected;
    } cases[] = {
        {true, false, true},       {false, true, false},         {0, true, false},           {0.5, false, true},
        {"Yes", false, true},      {"TRUE", false, true},        {"1", false, true},         {" true", true, false},
        {"y", true, false},        {"no", true, false},          {AgentJSON(), true, true},  {AgentJSON::array({true}), false, false},
        {AgentJSON(AgentJSON::Object()), true, true},
    };
    for (const auto &c : cases) {
        const AgentJSON::Object arguments{{QStringLiteral("force"), c.value}};
        EXPECT_EQ(argumentFlag(QStringLiteral("force"), arguments, c.fallback), c.expected) << c.value.jsonText().toStdString();
    }
    // A missing argument is treated like a null one.
    EXPECT_TRUE(argumentFlag(QStringLiteral("force"), {}, true));
}

TEST(AgentToolCatalogTest, EncodesRowsAsTheirCodedForm)
{
    MCPKeywordRow first;
    first.term = QStringLiteral("a/b");
    first.demand = 40;
    MCPKeywordRow second;
    second.term = QStringLiteral("c");
    const AgentJSON encoded = encodedJSON(QList<MCPKeywordRow>{first, second});
    ASSERT_TRUE(encoded.isArray());
    ASSERT_EQ(encoded.toArray().size(), 2);
    EXPECT_EQ(encoded.toArray().at(0)[QStringLiteral("term")], AgentJSON("a/b"));
    EXPECT_EQ(encoded.toArray().at(0)[QStringLiteral("demand")], AgentJSON(40));
    EXPECT_FALSE(encoded.toArray().at(1).contains(QStringLiteral("demand"))); // an absent optional is left out
    // Undefined becomes JSON null, so callers have one empty value to test for.
    EXPECT_TRUE(encodedJSON(QJsonValue(QJsonValue::Undefined)).isNull());
}

// The compact figures read alike under every locale, as the counts and money of every other screen:
// "$1.3K" and "9,999", never "$1,3K" or "9.999".
TEST(AgentToolCatalogTest, CompactFiguresChooseTheBandBeforeRoundingAndReadAlikeUnderEveryLocale)
{
    // The band comes from the raw amount. 999.6 is below 1,000, so it stays in plain dollars and
    // rounds to "$1,000", while 1000 itself gives "$1K". Likewise 999,960 is below a million:
    // divided by 1,000 it is 999.96, which rounds to "$1,000K". Negative amounts pick their band
    // by magnitude and carry the sign after the dollar sign.
    const struct
    {
        double amount;
        const char *text;
    } money[] = {
        {999, "$999"},     {1000, "$1K"},         {1260, "$1.3K"},       {2'500'000, "$2.5M"},
        {0, "$0"},         {999.6, "$1,000"},     {999'960, "$1,000K"},  {-1500, "$-1.5K"},
    };
    // Counts keep all their digits up to 9,999, unlike money, which shortens from 1,000. Thousands
    // are rounded to whole numbers, 12,600 to "13K", and millions keep one decimal.
    const struct
    {
        qint64 count;
        const char *text;
    } counts[] = {
        {9'999, "9,999"}, {10'000, "10K"}, {12'600, "13K"}, {1'240'000, "1.2M"}, {-20'000, "-20K"}, {0, "0"},
    };
    for (const char *name : {"en_US", "de_DE", "fr_FR"}) {
        // Declared inside the loop, so each pass restores the earlier locale before the next one
        // sets its own.
        LocaleScope locale(name);
        for (const auto &c : money)
            EXPECT_EQ(compactMoneyText(c.amount), QString::fromUtf8(c.text)) << name << " " << c.amount;
        for (const auto &c : counts)
            EXPECT_EQ(compactNumberText(c.count), QString::fromUtf8(c.text)) << name << " " << c.count;
        // The smallest count has a magnitude too: the millions band, no undefined behaviour.
        EXPECT_TRUE(compactNumberText(std::numeric_limits<qint64>::min()).endsWith(u'M'));
    }
}

TEST(AgentToolCatalogTest, MetricCellsShowWhatTheRowHolds)
{
    LocaleScope locale("en_US");
    MCPKeywordRow bare;
    bare.competingApps = 37;
    const QList<AgentMetricCell> four = keywordMetricCells(bare);
    ASSERT_EQ(four.size(), 4);
    // Demand, difficulty and opportunity keep their cells when nothing was measured. They show a
    // text and leave the score unset, so a missing figure cannot be mistaken for a zero.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(four.at(i).value, QStringLiteral("Not measured"));
        EXPECT_FALSE(four.at(i).score);
    }
    EXPECT_EQ(four.at(3).value, QStringLiteral("Not ranking"));
    EXPECT_EQ(four.at(3).footnote, QStringLiteral("37 apps compete for this"));
    EXPECT_EQ(four.at(1).polarity, AgentMetricCell::Polarity::inverse);

    MCPKeywordRow full = bare;
    full.demand = 61;
    full.difficulty = 30;
    // Above 999 on purpose, so that a thousands separator would show up in the text.
    full.opportunity = 1234;
    full.position = 3;
    full.estDailyDownloads = 1500;
    full.estMonthlyRevenue = 12000;
    const QList<AgentMetricCell> six = keywordMetricCells(full);
    // The four basic cells plus one for each estimate the row holds.
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.at(0).value, QStringLiteral("61"));
    EXPECT_EQ(six.at(0).score, 61);
    EXPECT_EQ(six.at(2).value, QStringLiteral("1234")); // plain integers, no grouping
    EXPECT_EQ(six.at(3).value, QStringLiteral("#3"));
    // 1,500 is below the 10,000 at which counts shorten, so it keeps its digits, whereas the
    // revenue of 12,000 is past the 1,000 limit for money and becomes "$12K".
    EXPECT_EQ(six.at(4).value, QStringLiteral("~1,500/day"));
    EXPECT_EQ(six.at(5).value, QStringLiteral("~$12K/mo"));
    EXPECT_EQ(six.at(5).footnote, QStringLiteral("Inferred, not reported"));
    for (const char *name : {"de_DE", "fr_FR"}) {
        // Nested in the test's own en_US scope, which is back in force after each pass.
        LocaleScope local(name);
        const QList<AgentMetricCell> cells = keywordMetricCells(full);
        EXPECT_EQ(cells.at(4).value, QStringLiteral("~1,500/day")) << name;
        EXPECT_EQ(cells.at(5).value, QStringLiteral("~$12K/mo")) << name;
    }

    MCPKeywordRow revenueOnly = bare;
    revenueOnly.estMonthlyRevenue = 80;
    const QList<AgentMetricCell> five = keywordMetricCells(revenueOnly);
    // Without downloads the revenue cell moves up from index 5 to 4, so past the first four a cell
    // has to be recognised by its label, not its position.
    ASSERT_EQ(five.size(), 5);
    EXPECT_EQ(five.at(4).label, QStringLiteral("Est. revenue"));
}
