/*
 * Builds the tool list the MCP server offers: one JSON object per tool, with prose for the
 * client's language model and JSON Schemas for the arguments and the structured result. Small
 * helpers make the schema pieces, tool() puts one definition together, and buildDefinitions()
 * lists them; mcpToolDefinitions() keeps the finished array, which MCPToolbox::tools() hands out.
 * The definitions do no dispatch, so the tool names, argument keys, result keys and stated
 * defaults have to match by hand what MCPToolbox::call() and MCPWorkspaceQueries do.
 */
#include "MCP/MCPRowCoding.h"
#include "MCP/MCPRows.h"
#include "MCP/MCPToolbox.h"

#include <QStringList>

namespace Velmora::MCP {

namespace {

// A schema node for a single value. The result is a plain object, so a caller can add further
// schema keywords to it, as the sort parameter does with its enum.
QJsonObject typed(const char *type, const QString &description)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("description"), description}};
}

// Shared by the five tools that work on one app, so that they describe the argument alike. The
// schema says string, while appArgument() in the toolbox also takes a JSON integer as an id.
QJsonObject appParameter()
{
    return typed("string", QStringLiteral("Which tracked app, by name or by numeric App Store id. Omit to use the app "
                                          "currently selected in Velmora."));
}

// Unlike outputSchema(), this writes no additionalProperties, so the schema lets unknown arguments
// through; call() looks arguments up by key and ignores the others.
QJsonObject inputSchema(const QJsonObject &properties, const QStringList &required = {})
{
    QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), properties}};
    // An empty list is left out rather than written as []. So list_apps gets just
    // {"type":"object","properties":{}}, while get_keyword also gets "required":["term"].
    if (!required.isEmpty())
        schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return schema;
}

// The structured content: one key holding `value`, always written.
QJsonObject outputSchema(const QString &key, const QJsonObject &value)
{
    // With the key "apps" this describes {"apps":[...]} and nothing else: the key is required and
    // further keys are ruled out. The answer therefore has to carry the key even when there is
    // nothing to report, as an empty array or, for "space", as null. Adding a second key to an
    // answer means widening this schema too.
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), QJsonObject{{key, value}}},
        {QStringLiteral("required"), QJsonArray{key}},
        {QStringLiteral("additionalProperties"), false},
    };
}

// `Row` has to be the row type whose list call() encodes under the same key, such as
// MCPSnapshotPoint for "points", which is what rankHistory() returns. The compiler does not tie
// the two together, so a changed row type must be changed in both places. An empty list still fits
// the schema, as no minimum length is set.
template<class Row>
QJsonObject arrayOf()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                       {QStringLiteral("items"), MCPRowCoding::schema<Row>()}};
}

// Puts one definition together. `description` holds paragraphs and lines that are joined with
// newlines, so an empty QString() entry gives a blank line: "a", "", "b" becomes "a\n\nb".
QJsonObject tool(const char *name, const char *title, const QStringList &description, const QJsonObject &input,
                 const QJsonObject &output)
{
    // The annotations are fixed here and not passed in, which holds as long as each tool only
    // reads the workspace. A tool that changes something could not use this helper as it stands,
    // because clients may rely on readOnlyHint when deciding whether to ask the user first.
    return QJsonObject{
        {QStringLiteral("name"), QLatin1String(name)},
        {QStringLiteral("title"), QLatin1String(title)},
        {QStringLiteral("description"), description.join(QLatin1Char('\n'))},
        {QStringLiteral("inputSchema"), input},
        {QStringLiteral("outputSchema"), output},
        {QStringLiteral("annotations"),
         QJsonObject{
             {QStringLiteral("readOnlyHint"), true},
             {QStringLiteral("idempotentHint"), true},
             {QStringLiteral("destructiveHint"), false},
             {QStringLiteral("openWorldHint"), false},
         }},
    };
}

// Runs once, from mcpToolDefinitions(). The two schemas too long to write inline are prepared
// first, then the tools follow in the order clients receive them.
QJsonArray buildDefinitions()
{
    // The "space" key is required, yet an app may have no aggregated space. call() then answers
    // {"space":null}, which fits only because the null type is allowed next to the row schema.
    const QJsonObject spaceOrNull{
        {QStringLiteral("anyOf"),
         QJsonArray{MCPRowCoding::schema<MCPSpace>(), QJsonObject{{QStringLiteral("type"), QStringLiteral("null")}}}}};
    QJsonObject sort = typed("string", QStringLiteral("Order of the returned rows. Defaults to opportunity."));
    // These names are the ones keywordSort() understands, where "opportunity" is its fallback and
    // not an entry of its table. A name added here alone would be accepted and silently sort by
    // opportunity, so both lists have to change together.
    sort.insert(QStringLiteral("enum"), QJsonArray{"opportunity", "demand", "difficulty", "position", "revenue",
                                                   "recent", "alphabetical"});
    // Each entry's name, result key and row type have to fit the matching branch of call().
    // get_keyword has no wrapper key, since call() returns the encoded MCPKeywordDetail itself as
    // the structured content. The defaults named in the prose are only text here: 50 and 40 are
    // the fallbacks listKeywords() and suggestions() pass to boundedLimit(), while rankHistory()
    // without a limit returns the full history. `term` is the only argument marked as required;
    // the others may be left out.
    return QJsonArray{
        tool("list_apps", "List tracked apps",
             {QStringLiteral("The apps the user tracks in Velmora, with how many keywords each one has. Start here when "
                             "you do not already know which app to work on. A \"test app\" is a placeholder for "
                             "researching a market with nothing shipped yet, so it never has rank positions.")},
             inputSchema({}), outputSchema(QStringLiteral("apps"), arrayOf<MCPAppSummary>())),
        tool("list_keywords", "List an app's keywords",
             {
                 QStringLiteral("Every keyword tracked for one app, with its current metrics. This is the same table the "
                                "user is looking at in the app."),
                 QString(),
                 QStringLiteral("Reading the numbers, all 0-100 and all null when not yet measured:"),
                 QStringLiteral("- demand: how much the exact phrase is actually searched. This is the one direct volume "
                                "signal. Treat it as a relative index, not a percentage and not a monthly search count."),
                 QStringLiteral("- difficulty: how hard the term is to rank for. Higher is worse."),
                 QStringLiteral("- opportunity: demand weighed against difficulty. Sort by this when asked what to target "
                                "next."),
                 QStringLiteral("- position: where this app sits in that term's results. null means it does not rank at "
                                "all, which is not the same as unmeasured."),
                 QStringLiteral("- estDailyDownloads and estMonthlyRevenue are inferred from review velocity and business "
                                "model across the ranking apps. They are directional estimates, never reported figures. "
                                "Say so if you quote them."),
             },
             inputSchema({{QStringLiteral("app"), appParameter()},
                          {QStringLiteral("sort"), sort},
                          {QStringLiteral("limit"), typed("integer", QStringLiteral("Maximum rows to return. Defaults to 50."))},
                          {QStringLiteral("tag"), typed("string", QStringLiteral("Only keywords carrying this user tag."))}}),
             outputSchema(QStringLiteral("keywords"), arrayOf<MCPKeywordRow>())),
        tool("get_keyword", "Get one keyword in full",
             {
                 QStringLiteral("Everything Velmora knows about a single keyword: its metrics, the apps ranking for it "
                                "with their business models, what those apps' own users are asking for, and the "
                                "product's four-question read on the term."),
                 QString(),
                 QStringLiteral("The four questions are the lens this product is built around. Do people search this in "
                                "volume, is the money in paid or free apps, do users pay reliably, and where is the "
                                "opening. Lead with those when you summarise a keyword."),
                 QString(),
                 QStringLiteral("bottomLine and topCompetitors are empty until the monetization pass has run for this "
                                "term, which happens in the background and takes a few minutes for a newly added "
                                "keyword. Empty means \"not computed yet\", never \"no competition\"."),
             },
             inputSchema({{QStringLiteral("app"), appParameter()},
                          {QStringLiteral("term"), typed("string", QStringLiteral("The keyword phrase, exactly as tracked."))}},
                         {QStringLiteral("term")}),
             MCPRowCoding::schema<MCPKeywordDetail>()),
        tool("get_rank_history", "Get a keyword's history",
             {QStringLiteral("The stored measurements for one keyword over time, oldest first. Use it to answer whether "
                             "a term is improving, and to check whether a metadata change actually moved anything. "
                             "Points where position is null are measurements where the app did not rank.")},
             inputSchema({{QStringLiteral("app"), appParameter()},
                          {QStringLiteral("term"), typed("string", QStringLiteral("The keyword phrase."))},
                          {QStringLiteral("limit"),
                           typed("integer", QStringLiteral("Most recent N points. Defaults to all of them."))}},
                         {QStringLiteral("term")}),
             outputSchema(QStringLiteral("points"), arrayOf<MCPSnapshotPoint>())),
        tool("get_space", "Get the app's market space",
             {
                 QStringLiteral("The apps that do substantially the same job as this one, how they are doing, and what "
                                "their users keep asking for. This is the strongest input the product has for deciding "
                                "what to build or how to position."),
                 QString(),
                 QStringLiteral("It is deliberately NOT everything ranking near the app. Rivals are discovered from the "
                                "tracked keywords AND from searches written off the app's own listing, then judged for "
                                "purpose, so a general-purpose giant that merely shares a keyword is excluded. Quote "
                                "crowding .appsDoingTheSameThing when asked how crowded a market is. If purposeJudged is "
                                "false no AI engine was available and the set is overlap alone, so say the count is an "
                                "upper bound."),
                 QString(),
                 QStringLiteral("Themes come back split, and the split matters. openingsYouCouldBuild are gaps a new app "
                                "could win users with. grievancesWithIncumbents are billing, ads and pricing complaints: "
                                "you cannot build your way out of those, but they tell you what to promise. Do not "
                                "recommend building a grievance."),
                 QString(),
                 QStringLiteral("Returns nothing when the space has not been aggregated yet. That is a weekly background "
                                "job, so tell the user to open the Aggregate view rather than assuming the space is "
                                "empty."),
             },
             inputSchema({{QStringLiteral("app"), appParameter()}}), outputSchema(QStringLiteral("space"), spaceOrNull)),
        tool("get_suggestions", "Get keyword suggestions",
             {
                 QStringLiteral("Keyword candidates Velmora has already mined for this app, marked with whether they are "
                                "already tracked. Phrases with fromListing set were proposed by a language model reading "
                                "the app's own listing and then validated against live search demand, so they are "
                                "worth more than a mined fragment from a competitor title."),
                 QString(),
                 QStringLiteral("These are cached results. If the list is empty, the suggestion pass has not run for this "
                                "app yet."),
             },
             inputSchema({{QStringLiteral("app"), appParameter()},
                          {QStringLiteral("limit"),
                           typed("integer", QStringLiteral("Maximum suggestions to return. Defaults to 40."))}}),
             outputSchema(QStringLiteral("suggestions"), arrayOf<MCPSuggestion>())),
    };
}

} // namespace

const QJsonArray &mcpToolDefinitions()
{
    // Built on the first call; C++ makes the initialisation of a local static thread-safe. The
    // array then stays in place until the program exits, so callers may keep the reference.
    static const QJsonArray definitions = buildDefinitions();
    return definitions;
}

} // namespace Velmora::MCP
