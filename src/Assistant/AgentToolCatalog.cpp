/*
 * Defines the list of tools offered to the model, each with its name, activity text, description,
 * argument schema and kind. Small builders produce the JSON Schema pieces, five group functions
 * use them to fill one section each, and buildCatalogue joins the sections in order.
 * AgentToolKit::tools keeps the joined list for the life of the program, and findTool searches it
 * by name. Six entries take their description and schema from the MCP bridge's definitions; the
 * others are written out here. The descriptions are working instructions to the model, so changing
 * their wording can change when and how it calls a tool.
 */
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"
#include "MCP/MCPToolbox.h"

#include <QJsonArray>
#include <QJsonObject>

#include <initializer_list>
#include <utility>

namespace Velmora::Assistant {

namespace {

using Kind = AgentTool::Kind;
using Property = std::pair<QString, AgentJSON>;

// --- Schema builders ------------------------------------------------------------------------------

AgentJSON objectSchema(std::initializer_list<Property> properties = {}, const QStringList &required = {})
{
    // Collects the properties under their argument names, which are the keys the running code
    // looks up. Renaming one here without the other makes the argument look absent there.
    AgentJSON::Object members;
    for (const Property &property : properties)
        members.insert(property.first, property.second);
    // Both members are written even when there are no properties, so a tool without arguments,
    // such as get_screen, still gets a valid object schema with an empty "properties" object.
    AgentJSON schema = AgentJSON::object({{QStringLiteral("type"), "object"}, {QStringLiteral("properties"), AgentJSON(members)}});
    // The member is left out when nothing is required. For load_category the list is {"category"},
    // which gives "required":["category"], while "force" stays optional because it isn't named.
    if (!required.isEmpty()) {
        AgentJSON::Array names;
        for (const QString &name : required)
            names.append(AgentJSON(name));
        // The extended schema is the return value of with, so it has to be assigned back or the
        // member would be lost.
        schema = schema.with(QStringLiteral("required"), AgentJSON(names));
    }
    return schema;
}

// The common base of the scalar builders below. The type is a JSON Schema type name such as
// "string" or "integer", and the description is the place where defaults and units are told to the
// model.
AgentJSON typed(const char *type, const QString &description)
{
    return AgentJSON::object({{QStringLiteral("type"), type}, {QStringLiteral("description"), description}});
}

// With allowed given, the schema also gets an "enum" of those exact strings: the chart parameter
// becomes a string limited to "free", "paid" and "grossing". Without it, the text is open. An
// empty but present list would write an empty enum, which no value can satisfy.
AgentJSON text(const QString &description, const std::optional<QStringList> &allowed = std::nullopt)
{
    AgentJSON schema = typed("string", description);
    if (allowed) {
        AgentJSON::Array values;
        for (const QString &value : *allowed)
            values.append(AgentJSON(value));
        schema = schema.with(QStringLiteral("enum"), AgentJSON(values));
    }
    return schema;
}

AgentJSON integer(const QString &description)
{
    return typed("integer", description);
}

// Differs from integer in accepting fractions, which is why bids and budgets use it while limits
// and app ids use integer.
AgentJSON number(const QString &description)
{
    return typed("number", description);
}

AgentJSON flag(const QString &description)
{
    return typed("boolean", description);
}

// An array whose items are strings, used for terms, category names and country codes. The schema
// asks for an array, yet keywordPhrases also accepts a single text for "terms" and splits items at
// commas, so reading is more lenient than what is asked for here.
AgentJSON list(const QString &description)
{
    return AgentJSON::object({{QStringLiteral("type"), "array"},
                              {QStringLiteral("items"), AgentJSON::object({{QStringLiteral("type"), "string"}})},
                              {QStringLiteral("description"), description}});
}

// The shared "app" argument. Its text promises that leaving it out means the selected app, so it
// must stay out of the required list wherever that default should hold; untrack_app is the one
// tool using it that requires it. The schema is built once and reused on each call.
Property appParameter()
{
    static const AgentJSON schema = text(QStringLiteral(
        "Which tracked app, by name or by numeric App Store id. Pass the name alone, exactly as tracked, never with "
        "the id or genre appended to it. Omit to use the app currently selected in the window, which is what the "
        "user means when they say \"my app\"."));
    return {QStringLiteral("app"), schema};
}

// The shared "chart" argument of get_chart_keywords and get_top_apps. Neither tool requires it and
// the text names no default, so the code behind them has to cope with a call that leaves it out.
Property chartParameter()
{
    static const AgentJSON schema =
        text(QStringLiteral("Which chart to read."), QStringList{QStringLiteral("free"), QStringLiteral("paid"), QStringLiteral("grossing")});
    return {QStringLiteral("chart"), schema};
}

// Paragraphs are joined by a blank line.
QString paragraphs(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QStringLiteral("\n\n"));
}

// Takes the schema by value and moves it into the tool, since callers pass one built for that
// call. Name and activity arrive as plain literals and are converted from UTF-8 here, which keeps
// the long tables below shorter.
AgentTool define(const char *name, const char *activity, const QString &description, AgentJSON schema, Kind kind)
{
    return AgentTool{QString::fromUtf8(name), QString::fromUtf8(activity), description, std::move(schema), kind};
}

// One of the MCP bridge's tools, with the tool kit's activity text.
AgentTool reused(const char *name, const char *activity)
{
    // Looks the tool up by its exact name and takes over the bridge's wording and schema, so a
    // tool offered in both places is described once. Only the activity text comes from this side.
    const QString wanted = QString::fromUtf8(name);
    for (const QJsonValue &value : MCP::mcpToolDefinitions()) {
        const QJsonObject definition = value.toObject();
        if (definition.value(QStringLiteral("name")).toString() != wanted)
            continue;
        // Falls back in steps so that the model gets some description: the description itself,
        // then the title, then the bare name. A definition with an empty description and the title
        // "List apps" would be offered as "List apps".
        QString description = definition.value(QStringLiteral("description")).toString();
        if (description.isEmpty())
            description = definition.value(QStringLiteral("title")).toString();
        if (description.isEmpty())
            description = wanted;
        // Bridge definitions use Qt's JSON types, so the schema is converted through encodedJSON.
        // Where "inputSchema" is missing or isn't an object, the tool carries a null schema
        // instead. The kind is fixed to read, so a bridge tool that changes something shouldn't be
        // added through this function.
        const QJsonValue input = definition.value(QStringLiteral("inputSchema"));
        return AgentTool{wanted, QString::fromUtf8(activity), description,
                         input.isObject() ? encodedJSON(input) : AgentJSON(), Kind::read};
    }
    // A name the bridge doesn't define still gives an entry, with the name as its description and
    // a null schema. Nothing reports the mismatch, so a tool renamed in the bridge has to be
    // renamed in the list below as well.
    return AgentTool{wanted, QString::fromUtf8(activity), wanted, AgentJSON(), Kind::read};
}

// --- Rows 1-12: the workspace reads ---------------------------------------------------------------

QList<AgentTool> workspaceReads()
{
    // These six names must match the bridge's definitions letter for letter. They come first in
    // the catalogue and so are the first tools offered to the model.
    QList<AgentTool> tools{
        reused("list_apps", "Checking your apps"),
        reused("list_keywords", "Reading the keyword table"),
        reused("get_keyword", "Opening the keyword"),
        reused("get_rank_history", "Reading rank history"),
        reused("get_space", "Reading your space"),
        reused("get_suggestions", "Reading saved suggestions"),
    };
    // Takes no arguments because it describes the window itself. The description asks for it first
    // on questions about "this" or "here", so that the model knows which app and storefront the
    // other tools will fall back on.
    tools.append(define(
        "get_screen", "Looking at the window",
        QStringLiteral("What the user is looking at right now: the selected app, the active storefront, which tab is "
                       "open, any search or tag filter, and whether a refresh is running. Call this first when a "
                       "question is about \"this\" or \"here\" — \"is this keyword any good\", \"what am I looking "
                       "at\" — because every other tool defaults to this selection."),
        objectSchema(), Kind::read));
    // One half of a pair: this tool reads a cache that find_competitors fills. The description
    // says what an empty answer means, since the model could otherwise report that an app has no
    // rivals. The limit of 25 stands only in the description text; the schema has no default
    // member, so the number must be kept in step with the code that runs the tool.
    tools.append(define(
        "get_competitors", "Reading competitors",
        paragraphs({QStringLiteral("The apps that show up across this app's tracked keywords, with how many terms each "
                                   "shares and its best position. This is keyword overlap, not a purpose judgement: use "
                                   "get_space when the question is \"who actually competes with me\", and this when it "
                                   "is \"who keeps turning up in my results\"."),
                    QStringLiteral("Cached. Empty means the competitor sweep has not run for this app yet, not that "
                                   "nothing ranks against it. Use find_competitors to run it.")}),
        objectSchema({appParameter(), {QStringLiteral("limit"), integer(QStringLiteral("Maximum rivals to return. Defaults to 25."))}}),
        Kind::read));
    // Paired in the same way with find_trending, and limited to 30 terms by default where
    // get_competitors uses 25.
    tools.append(define(
        "get_trending", "Reading trending terms",
        QStringLiteral("Rising search terms around this app's keywords, with a live demand index and how closely each "
                       "relates to what the app does. Cached; empty means the trending pass has not run yet, so use "
                       "find_trending."),
        objectSchema({appParameter(), {QStringLiteral("limit"), integer(QStringLiteral("Maximum terms to return. Defaults to 30."))}}),
        Kind::read));
    // Rows for unmeasured categories are part of the normal answer, marked `measured: false`. That
    // is why the text warns against comparing them with measured ones, and why measuredOnly exists
    // to leave them out.
    tools.append(define(
        "get_categories", "Reading categories",
        paragraphs({QStringLiteral("Every App Store category with what Velmora has measured about it: demand, difficulty, "
                                   "estimated daily downloads and monthly revenue, and how much of it is "
                                   "subscription-based. Each category is measured from its top 100 grossing apps, twice "
                                   "the depth used anywhere else, because a category is a far broader market than a "
                                   "keyword."),
                    QStringLiteral("Rows read `measured: false` until that sweep has run for them. Do not compare a "
                                   "measured category against an unmeasured one; say which are missing and offer to "
                                   "load them.")}),
        objectSchema({{QStringLiteral("measuredOnly"),
                       flag(QStringLiteral("Return only categories that have been measured. Defaults to false."))}}),
        Kind::read));
    // The category is required, since there is no selected category to fall back on. It is open
    // text without an enum, so a misspelt name passes the schema and has to be handled when the
    // tool runs.
    tools.append(define(
        "get_category", "Reading the category",
        QStringLiteral("One category in full: its measured summary, the head search terms people use in it with demand "
                       "and difficulty, and the market read drawn from those terms. Anything not yet measured comes "
                       "back null rather than as a zero. Use load_category to measure it live."),
        objectSchema({{QStringLiteral("category"),
                       text(QStringLiteral("Category name, e.g. \"Productivity\" or \"Health & Fitness\"."))}},
                     {QStringLiteral("category")}),
        Kind::read));
    // A read, although it concerns ads: it shows the account as last read and proposes nothing, so
    // it doesn't get Kind::ads. Its includeKeywords flag is said to default to true, unlike
    // measuredOnly, termsOnly, remove and withKeywords, so the code reading it needs a fallback of
    // true.
    tools.append(define(
        "get_campaigns", "Reading your campaigns",
        paragraphs({QStringLiteral("The Apple Search Ads account as Velmora last read it: campaigns with status and daily "
                                   "budget, their ad groups and default bids, the keywords in each with their bids and "
                                   "match types, and any negative keywords."),
                    QStringLiteral("Returns a notConnected marker when Apple Search Ads has not been set up in Settings. "
                                   "Say that plainly rather than guessing at spend.")}),
        objectSchema({{QStringLiteral("campaign"), text(QStringLiteral("Limit to one campaign, by name or id. Omit for all of them."))},
                      {QStringLiteral("includeKeywords"),
                       flag(QStringLiteral("Load the keywords inside each ad group. Defaults to true."))}}),
        Kind::read));
    return tools;
}

// --- Rows 13-23: live research on the workspace ---------------------------------------------------

AgentJSON appAndForce(const QString &forceDescription)
{
    // The argument set shared by five tools that rebuild cached results: find_suggestions,
    // find_competitors, build_space, find_trending and scan_ranking. Only the explanation of
    // "force" differs, and nothing is required, so a call without arguments means the selected app
    // and the cached result where there is one.
    return objectSchema({appParameter(), {QStringLiteral("force"), flag(forceDescription)}});
}

QList<AgentTool> workspaceResearch()
{
    // Used by the two sweeps whose "force" needs no special explanation; the other tools describe
    // what exactly gets rebuilt.
    const QString reRun = QStringLiteral("Re-run even when cached. Defaults to false.");
    QList<AgentTool> tools;
    // The text steers the model to get_suggestions first, because this pass takes a minute or two
    // and fills the cache which that tool reads. The same split between a quick read and a slow
    // fill runs through the rest of this group.
    tools.append(define(
        "find_suggestions", "Mining keyword suggestions",
        QStringLiteral("Run the suggestion pass for an app: read its own listing with a language model, propose "
                       "phrases, then validate every one against live App Store demand before it is returned. Slower "
                       "than get_suggestions and it is what fills that cache. Takes up to a minute or two. Call "
                       "get_suggestions first and only run this when it comes back empty or the user asks for fresh "
                       "ideas."),
        appAndForce(QStringLiteral("Rebuild even if suggestions are already cached. Defaults to false.")), Kind::research));
    tools.append(define(
        "find_competitors", "Sweeping competitors",
        QStringLiteral("Search this app's tracked terms live and collect the apps ranking across them. Fills what "
                       "get_competitors reads. Costs one search per term swept and is paced by the rate limiter, so it "
                       "takes a couple of minutes on a full keyword list."),
        appAndForce(reRun), Kind::research));
    // The description states that there is no partial result, so that the model doesn't promise
    // one while this runs for several minutes.
    tools.append(define(
        "build_space", "Building your space",
        paragraphs({QStringLiteral("Aggregate the whole competitive space: discover rivals from the tracked keywords and "
                                   "from searches written off the app's own listing, judge each for whether it does the "
                                   "same job, read the leaders' reviews and cluster what their users keep asking for."),
                    QStringLiteral("This is the heaviest thing in the app and can take several minutes. It is a "
                                   "whole-set answer, so there is no partial result to report halfway. Read get_space "
                                   "first; only build when it is empty or the user wants it rebuilt.")}),
        appAndForce(QStringLiteral("Rebuild from live data rather than reading the weekly cache.")), Kind::research));
    tools.append(define("find_trending", "Finding trending terms",
                        QStringLiteral("Measure live demand for terms rising around this app's keywords. Fills what "
                                       "get_trending reads. A minute or so."),
                        appAndForce(reRun), Kind::research));
    // Needs a seed, a category or both, but objectSchema can only mark single arguments as
    // required. The rule therefore stands in the description alone, and a call with neither
    // satisfies the schema.
    tools.append(define(
        "explore_terms", "Exploring related searches",
        paragraphs({QStringLiteral("Discover what people actually type around a seed phrase or inside a category, and "
                                   "score every candidate for live demand and difficulty. This is the tool for \"what "
                                   "else could I target\" when the answer is not already in the keyword table."),
                    QStringLiteral("Give a seed, one or more categories, or both. Everything returned has been measured "
                                   "against the live store, so these are candidates worth adding rather than a model's "
                                   "guesses.")}),
        objectSchema({{QStringLiteral("seed"), text(QStringLiteral("A phrase to explore around, e.g. \"habit tracker\"."))},
                      {QStringLiteral("categories"), list(QStringLiteral("Category names to scope the search to."))}}),
        Kind::research));
    // For phrases that are not tracked yet; refresh_keywords covers the tracked ones. The terms
    // are required, while the app is optional and serves to tell where it would rank. At one live
    // search per term, a list of 10 costs 10 searches, which is why the text asks for short lists.
    tools.append(define(
        "measure_terms", "Measuring terms",
        paragraphs({QStringLiteral("Measure specific phrases that are not tracked: demand, difficulty, how many apps "
                                   "compete for each, and where the app would sit today. Use this before recommending "
                                   "anything be added, so the advice rests on a measurement rather than on how the "
                                   "phrase sounds."),
                    QStringLiteral("One live search per term, so keep the list short: five to ten at a time, not "
                                   "fifty.")}),
        objectSchema({{QStringLiteral("terms"), list(QStringLiteral("The exact phrases to measure, lowercase."))}, appParameter()},
                     {QStringLiteral("terms")}),
        Kind::research));
    // Leaving out the terms means all of the app's keywords, so the argument must not be required.
    // It is research rather than act, although each run records a new history point.
    tools.append(define(
        "refresh_keywords", "Refreshing rankings",
        QStringLiteral("Re-measure tracked keywords against the live store and record a new history point for each. "
                       "Use it when the user asks whether something moved, or after a metadata change. Omit terms to "
                       "refresh the whole app, which is paced and can take a while on a long list."),
        objectSchema({appParameter(),
                      {QStringLiteral("terms"), list(QStringLiteral("Specific tracked terms to refresh. Omit for all of them."))}}),
        Kind::research));
    // Results are apps rather than keywords, and the numeric id found here is what track_app asks
    // for. That makes this the first step when the user wants to track an app known only by name.
    tools.append(define(
        "search_apps", "Searching the App Store",
        QStringLiteral("Search the live App Store and return the apps that come back, in rank order, with ratings and "
                       "price. Use it to find an app to track, to check who ranks for a phrase right now, or to look up "
                       "a rival the user names."),
        objectSchema({{QStringLiteral("query"), text(QStringLiteral("What to search for."))},
                      {QStringLiteral("limit"), integer(QStringLiteral("Maximum apps to return. Defaults to 15."))}},
                     {QStringLiteral("query")}),
        Kind::research));
    // Declares its own "app" argument instead of using appParameter, because it accepts any App
    // Store app, tracked or not, and doesn't fall back on the selected one. It is required for the
    // same reason.
    tools.append(define(
        "read_reviews", "Reading reviews",
        paragraphs({QStringLiteral("Recent App Store reviews for any app, newest first, with rating, title and body. Use "
                                   "it to answer what users are saying about a rival, or about the user's own app."),
                    QStringLiteral("Reviews are for reading, not for counting: written reviews are far rarer than "
                                   "ratings and unevenly so, so never infer how busy or how fast-growing an app is from "
                                   "how many reviews it has. Momentum lives in get_space, measured from rating "
                                   "counts.")}),
        objectSchema({{QStringLiteral("app"), text(QStringLiteral("The app to read, by tracked name, App Store name or numeric id."))},
                      {QStringLiteral("limit"), integer(QStringLiteral("Maximum reviews to return. Defaults to 25."))}},
                     {QStringLiteral("app")}),
        Kind::research));
    // Fills what get_category and get_categories read, one category per call. With 100 apps read
    // for each, measuring three categories means three calls and 300 apps, so the model should
    // offer this before starting it.
    tools.append(define(
        "load_category", "Measuring the category",
        QStringLiteral("Measure a category from live data: its top 100 grossing apps, their business models, and the "
                       "review velocity behind the download and revenue estimates. Fills what get_category and "
                       "get_categories read. Several minutes per category, because all 100 apps get read."),
        objectSchema({{QStringLiteral("category"), text(QStringLiteral("Category name, e.g. \"Productivity\"."))},
                      {QStringLiteral("force"), flag(QStringLiteral("Re-measure even when a full-depth result is cached."))}},
                     {QStringLiteral("category")}),
        Kind::research));
    // The kind is set by the last argument and doesn't follow from the name: this tool,
    // get_chart_keywords and get_top_apps begin with "get_" but are research. It takes a
    // storefront instead of an app, since the figures belong to the ad account.
    tools.append(define(
        "get_ads_performance", "Reading ad performance",
        QStringLiteral("Apple Search Ads results for the last 30 days, per search term: impressions, taps, installs, "
                       "spend, tap-through rate and cost per install, plus the account totals. These are reported "
                       "figures from Apple, not estimates, and are the one place in this app where spend is a fact "
                       "rather than an inference. Needs Apple Search Ads connected in Settings."),
        objectSchema({{QStringLiteral("country"), text(QStringLiteral("Storefront code, e.g. \"us\". Defaults to the active one."))}}),
        Kind::research));
    return tools;
}

// --- Rows 24-31: rankings, charts, ideas, the test app, the export --------------------------------

QList<AgentTool> rankingsAndIdeas()
{
    // Shared by the two chart tools, where leaving out the category means the overall chart. Other
    // tools that take a category declare their own, because for them the omission would have a
    // different meaning.
    const Property category{QStringLiteral("category"), text(QStringLiteral("Category name. Omit for the overall chart."))};
    QList<AgentTool> tools;
    // The limit applies to each list separately, so the default of 30 can return up to 60 terms.
    // The names rankingFor and gaps in the text are the keys the model is told to look for in the
    // answer and have to match it.
    tools.append(define(
        "get_ranking_for", "Reading what it ranks for",
        paragraphs({QStringLiteral("What the last ranking sweep found for this app, from the Ranking For tab. Two lists, "
                                   "and both matter:"),
                    QStringLiteral("- rankingFor: terms the App Store already shows this app for, whether or not anyone "
                                   "thought to track them. This is usually where a real keyword list starts.\n"
                                   "- gaps: terms with genuine measured demand that the sweep probed and the app does "
                                   "NOT place for, most winnable first. A miss on a term people actually search is an "
                                   "opportunity, not a dead end."),
                    QStringLiteral("Cached from the last sweep. Empty means none has run: use scan_ranking.")}),
        objectSchema({appParameter(), {QStringLiteral("limit"), integer(QStringLiteral("Maximum terms per list. Defaults to 30."))}}),
        Kind::read));
    // Fills what get_ranking_for reads. The text rules out test apps, whose made-up ids can't turn
    // up in a live search, so the model should turn to suggestions for those.
    tools.append(define(
        "scan_ranking", "Sweeping what it ranks for",
        paragraphs({QStringLiteral("Run the ranking sweep: mine candidate phrases from the app's listing and its market, "
                                   "then check the app's live position for every one. Fills what get_ranking_for reads."),
                    QStringLiteral("One live search per candidate, so this is minutes of work, not seconds. It reports "
                                   "progress as it goes. Test apps cannot be swept: they have a synthetic id and appear "
                                   "in no live search.")}),
        appAndForce(QStringLiteral("Re-sweep even when a result is already cached.")), Kind::research));
    // Shares its activity text with get_top_apps, so the two can't be told apart by that title
    // while they run. This one returns phrases and the other returns apps. The closing paragraph
    // separates it from get_trending, which starts from one app's keywords rather than from a
    // chart.
    tools.append(define(
        "get_chart_keywords", "Reading the charts",
        paragraphs({QStringLiteral("The phrases the top-charting apps are built around, ranked by how many of them use "
                                   "each one. This is the global App Store Trending page: what is winning in a chart "
                                   "right now, across the whole storefront, independent of any tracked app."),
                    QStringLiteral("Different from get_trending, which is the terms rising around one app's own "
                                   "keywords. Use this for \"what is hot in Health & Fitness\", that one for \"what is "
                                   "rising around my app\".")}),
        objectSchema({category, chartParameter(),
                      {QStringLiteral("force"), flag(QStringLiteral("Re-read the chart rather than using the daily cache."))}}),
        Kind::research));
    // The description explains ratingsPerDaySinceLaunch because a lifetime average is easily taken
    // for current growth. An app with 10,000 ratings over 1,000 days shows 10 a day, even if
    // nearly all of them came in its first year.
    tools.append(define(
        "get_top_apps", "Reading the charts",
        paragraphs({QStringLiteral("The apps in a chart, in rank order, with price, rating and ratings earned per day "
                                   "since launch. Use it to answer who is winning a category, or to find an app worth "
                                   "tracking."),
                    QStringLiteral("ratingsPerDaySinceLaunch is a lifetime average, so it says how fast an app has "
                                   "accumulated users, not whether it is growing right now. get_space has the measured "
                                   "version of that.")}),
        objectSchema({category, chartParameter(),
                      {QStringLiteral("limit"), integer(QStringLiteral("How deep to read the chart. Defaults to 25."))},
                      {QStringLiteral("force"), flag(QStringLiteral("Re-read rather than using the daily cache."))}}),
        Kind::research));
    // Both arguments are required: the name only labels the idea, while the description is what
    // the analysis splits into niches. The three flag names in the text have to match the keys of
    // the result, because the model is told how to read them in combination.
    tools.append(define(
        "analyze_idea", "Analysing the idea",
        paragraphs({QStringLiteral("Idea Lab: take a product idea that combines existing interests and work out whether "
                                   "it has a market. It splits the idea into the proven App Store niches it draws from, "
                                   "validates every proposed phrase against live autocomplete demand, reads whether "
                                   "people pay in those niches, and checks whether anyone already searches for the "
                                   "combination itself."),
                    QStringLiteral("Read the three flags together. componentsProven says the niches are real, marketPays "
                                   "says money changes hands in them, hasCrossover says people are already looking for "
                                   "the combination. All three true is the case worth building; proven components with "
                                   "no crossover means the demand has to be created rather than captured."),
                    QStringLiteral("Several minutes, and it needs a real description to work from.")}),
        objectSchema({{QStringLiteral("idea"), text(QStringLiteral("A short name for the idea."))},
                      {QStringLiteral("description"),
                       text(QStringLiteral("What it does, in a sentence or more. The analysis reads this to split the "
                                           "idea into component markets, so detail helps."))}},
                     {QStringLiteral("idea"), QStringLiteral("description")}),
        Kind::research));
    // Offers two sources, the apps ranking for a term or one rival's listing. As with
    // explore_terms, the choice is explained only in the text, and the schema accepts a call with
    // neither or with both.
    tools.append(define(
        "extract_keywords", "Mining keywords",
        paragraphs({QStringLiteral("Mine candidate phrases out of one specific place: either the apps currently ranking "
                                   "for a term, or a single rival's own listing. Use it when the user names a competitor "
                                   "and asks what they are targeting, or names a term and asks what the apps winning it "
                                   "have in common."),
                    QStringLiteral("Broader than get_suggestions, which is this app's own mined set, and narrower than "
                                   "explore_terms, which searches the market at large.")}),
        objectSchema({appParameter(), {QStringLiteral("term"), text(QStringLiteral("Mine the apps ranking for this term."))},
                      {QStringLiteral("rival"), text(QStringLiteral("Mine one app's listing, by name or numeric id."))}}),
        Kind::research));
    // An act, since it adds an app to the workspace. Only the name is required, but the keyword
    // suggestions are mined from the description, so the text presses the model to supply a real
    // paragraph.
    tools.append(define(
        "create_test_app", "Creating a test app",
        paragraphs({QStringLiteral("Create a placeholder app for researching a market with nothing shipped yet. It gets a "
                                   "synthetic id, never has rank positions, and starts mining keyword suggestions from "
                                   "the description straight away, so the description is the part that matters."),
                    QStringLiteral("This is the right move when the user wants to explore a market they have no app "
                                   "in. Use track_app when the app actually exists.")}),
        objectSchema({{QStringLiteral("name"), text(QStringLiteral("What to call it."))},
                      {QStringLiteral("category"), text(QStringLiteral("App Store category, e.g. \"Health & Fitness\"."))},
                      {QStringLiteral("description"),
                       text(QStringLiteral("What the app would do. Keyword suggestions are mined from this, so a real "
                                           "paragraph beats a label."))}},
                     {QStringLiteral("name")}),
        Kind::act));
    // Counted as an act because it replaces the clipboard, even though it leaves the tracked
    // keywords as they are. The character count it reports includes the joining commas: "habit
    // tracker" and "to do" come to 13 + 1 + 5 = 19 of the 100 characters.
    tools.append(define(
        "export_keywords", "Copying keywords",
        QStringLiteral("Copy an app's keywords to the clipboard, either as CSV with every metric or as bare terms one "
                       "per line. Also reports the App Store keyword-field character count for the set, which is the "
                       "100-character limit Apple counts comma-joined."),
        objectSchema({appParameter(),
                      {QStringLiteral("terms"), list(QStringLiteral("Specific tracked terms. Omit for all of them."))},
                      {QStringLiteral("termsOnly"),
                       flag(QStringLiteral("Copy bare terms rather than the full CSV. Defaults to false."))}}),
        Kind::act));
    return tools;
}

// --- Rows 32-38: workspace changes ------------------------------------------------------------------

QList<AgentTool> workspaceChanges()
{
    QList<AgentTool> tools;
    // The terms are read by keywordPhrases, which lower-cases them, splits at commas and drops
    // single characters, so "lowercase" in the schema is advice rather than a condition. The text
    // also keeps the model from calling refresh_keywords afterwards, because the new rows are
    // measured anyway.
    tools.append(define(
        "add_keywords", "Adding keywords",
        paragraphs({QStringLiteral("Track new keywords for an app. They appear in the table immediately and their live "
                                   "metrics fill in behind, so do not call refresh after this. Terms already tracked are "
                                   "skipped rather than duplicated."),
                    QStringLiteral("Measure before you add. A phrase that sounds right and has no demand costs the user "
                                   "a row in a table they read every day.")}),
        objectSchema({appParameter(), {QStringLiteral("terms"), list(QStringLiteral("The phrases to track, lowercase."))}},
                     {QStringLiteral("terms")}),
        Kind::act));
    // The terms are required here, whereas refresh_keywords and export_keywords take a missing
    // list to mean all keywords. With that reading, a call without terms would ask to delete the
    // whole table and its history.
    tools.append(define(
        "remove_keywords", "Removing keywords",
        QStringLiteral("Stop tracking keywords. This deletes their recorded history too, which cannot be recovered by "
                       "re-adding them, so only ever do it when the user has asked for it in so many words."),
        objectSchema({appParameter(), {QStringLiteral("terms"), list(QStringLiteral("The tracked phrases to remove."))}},
                     {QStringLiteral("terms")}),
        Kind::act));
    // One tool covers both directions: remove switches from adding the tag to taking it off. The
    // absent flag means adding, so a call that only gives terms and a tag can't take one away.
    tools.append(define(
        "tag_keywords", "Tagging keywords",
        QStringLiteral("Add or remove a user tag across a set of tracked keywords. Tags are how the table is grouped and "
                       "filtered, so this is the cheap way to organise a long list: \"tag everything with demand over "
                       "60 as core\"."),
        objectSchema({appParameter(), {QStringLiteral("terms"), list(QStringLiteral("The tracked phrases to tag."))},
                      {QStringLiteral("tag"), text(QStringLiteral("The tag text."))},
                      {QStringLiteral("remove"),
                       flag(QStringLiteral("Remove the tag instead of adding it. Defaults to false."))}},
                     {QStringLiteral("terms"), QStringLiteral("tag")}),
        Kind::act));
    // The notes argument is required although it may be empty, because an empty text clears the
    // note. Requiring it keeps a deliberate clearing distinct from an argument the model forgot.
    tools.append(define(
        "note_keyword", "Writing a note",
        QStringLiteral("Set the note on one tracked keyword. Replaces whatever is there, so read the keyword first if "
                       "the user means to add to it."),
        objectSchema({appParameter(), {QStringLiteral("term"), text(QStringLiteral("The tracked phrase."))},
                      {QStringLiteral("notes"), text(QStringLiteral("The note text. Empty clears it."))}},
                     {QStringLiteral("term"), QStringLiteral("notes")}),
        Kind::act));
    // Takes only the numeric id, not a name, since an app that isn't tracked yet can't be found
    // among the workspace's apps by name. The description therefore sends the model to search_apps
    // first.
    tools.append(define(
        "track_app", "Adding an app",
        QStringLiteral("Start tracking an App Store app by its numeric id, so its keywords and space can be worked on. "
                       "Use search_apps first to find the id. Optionally seeds it with keywords mined from its own "
                       "listing."),
        objectSchema({{QStringLiteral("appId"), integer(QStringLiteral("The numeric App Store id."))},
                      {QStringLiteral("withKeywords"),
                       flag(QStringLiteral("Seed it with keywords mined from its listing. Defaults to false."))}},
                     {QStringLiteral("appId")}),
        Kind::act));
    // The one place where the shared "app" argument is required. Deleting an app takes its
    // keywords and history with it, so the call has to name the app instead of falling back on
    // whichever one is selected.
    tools.append(define(
        "untrack_app", "Removing an app",
        QStringLiteral("Stop tracking an app. This deletes every keyword and all recorded history under it, "
                       "permanently. Only when asked in so many words."),
        objectSchema({appParameter()}, {QStringLiteral("app")}), Kind::act));
    // Nothing is required, and an absent argument means that part of the window stays as it is.
    // For tag and search, an empty string is different from an absent one: it clears the filter or
    // the box. The enum strings are the exact values the model will send, so the code that runs
    // the tool must accept each one as spelt here, including sort names such as "Est. MRR".
    tools.append(define(
        "go_to", "Opening the view",
        QStringLiteral("Drive the window: select an app, switch storefront, change tab, or open one of the global "
                       "pages. Use it so the user is looking at what is being discussed rather than being told where "
                       "to click. Every argument is optional; pass only what should change."),
        objectSchema(
            {appParameter(),
             {QStringLiteral("view"),
              text(QStringLiteral("Which tab of the app workspace to show."),
                   QStringList{QStringLiteral("keywords"), QStringLiteral("ranking"), QStringLiteral("space"),
                               QStringLiteral("competitors"), QStringLiteral("trending")})},
             {QStringLiteral("page"),
              text(QStringLiteral("A global page instead of the app workspace. \"workspace\" returns to the app."),
                   QStringList{QStringLiteral("workspace"), QStringLiteral("trending"), QStringLiteral("categories"),
                               QStringLiteral("searchAds")})},
             {QStringLiteral("country"), text(QStringLiteral("Storefront code to switch to, e.g. \"gb\"."))},
             {QStringLiteral("tag"), text(QStringLiteral("Filter the keyword table to one tag. Pass an empty string to clear it."))},
             {QStringLiteral("sort"),
              text(QStringLiteral("Order the keyword table."),
                   QStringList{QStringLiteral("Recently Added"), QStringLiteral("Momentum"), QStringLiteral("Opportunity"),
                               QStringLiteral("Demand"), QStringLiteral("Popularity"), QStringLiteral("Difficulty"),
                               QStringLiteral("Est. Downloads"), QStringLiteral("Est. MRR"), QStringLiteral("Position"),
                               QStringLiteral("A-Z")})},
             {QStringLiteral("search"),
              text(QStringLiteral("Type into the keyword search box. Pass an empty string to clear it."))}}),
        Kind::act));
    return tools;
}

// --- Rows 39-41: Apple Ads proposals ------------------------------------------------------------------

QList<AgentTool> adsProposals()
{
    // One activity text for all three proposals, as each of them prepares a change to the ad
    // account.
    const char *activity = "Preparing a campaign change";
    // Shared by the first two proposals, where it names the campaign being worked on.
    // propose_ad_creation declares its own, since there the campaign is the parent of a new ad
    // group.
    const Property campaign{QStringLiteral("campaign"), text(QStringLiteral("Campaign name or id."))};
    const QStringList status{QStringLiteral("ENABLED"), QStringLiteral("PAUSED")};
    QList<AgentTool> tools;
    // Campaign, ad group and terms are required because they say where the keywords go. The bid is
    // optional and falls back on the ad group's default, and the match type on EXACT. The text
    // tells the model to read the result before reporting, because the same call may apply the
    // change or only put it up for confirmation.
    tools.append(define(
        "propose_ad_keywords", activity,
        paragraphs({QStringLiteral("Add keywords to an Apple Search Ads ad group at a given bid."),
                    QStringLiteral("This spends real money, so only call it when the user has asked for these keywords "
                                   "to be added. Depending on their settings it either applies immediately or is shown "
                                   "to them to confirm; the tool result tells you which happened, so read it before you "
                                   "report anything. Quote the bid per tap in your reply either way.")}),
        objectSchema({campaign, {QStringLiteral("adGroup"), text(QStringLiteral("Ad group name or id."))},
                      {QStringLiteral("terms"), list(QStringLiteral("The keyword phrases to add."))},
                      {QStringLiteral("bid"),
                       number(QStringLiteral("Bid per tap in the account currency. Omit to use the ad group's default."))},
                      {QStringLiteral("matchType"),
                       text(QStringLiteral("EXACT or BROAD. Defaults to EXACT."), QStringList{QStringLiteral("EXACT"), QStringLiteral("BROAD")})}},
                     {QStringLiteral("campaign"), QStringLiteral("adGroup"), QStringLiteral("terms")}),
        Kind::ads));
    // Covers four kinds of target with one schema, so only "target" can be required and the other
    // arguments depend on it. A new keyword bid needs the campaign, ad group, keyword and bid; a
    // new budget needs the campaign and dailyBudget; a negative keyword uses terms. These
    // combinations are described in the arguments' texts and not enforced by the schema.
    tools.append(define(
        "propose_ad_change", activity,
        paragraphs({QStringLiteral("Change something already in the account: a keyword's bid or status, an ad group's "
                                   "default bid or status, a campaign's daily budget or status, or a negative keyword."),
                    QStringLiteral("This spends real money, so only call it for a change the user asked for. Being asked "
                                   "to look at a campaign is not being asked to edit one: answer that with get_campaigns "
                                   "and get_ads_performance, say what you would change, and wait. Depending on their "
                                   "settings this either applies immediately or is shown to them to confirm, and the "
                                   "tool result says which."),
                    QStringLiteral("Pausing and lowering can only reduce spend. Raising a bid or a budget cannot, so "
                                   "quote the new number in your reply.")}),
        objectSchema(
            {{QStringLiteral("target"),
              text(QStringLiteral("What is being changed."),
                   QStringList{QStringLiteral("keyword"), QStringLiteral("adGroup"), QStringLiteral("campaign"), QStringLiteral("negative")})},
             campaign,
             {QStringLiteral("adGroup"), text(QStringLiteral("Ad group name or id, for keyword and adGroup targets."))},
             {QStringLiteral("keyword"), text(QStringLiteral("The keyword text, for a keyword target."))},
             {QStringLiteral("bid"), number(QStringLiteral("New bid per tap."))},
             {QStringLiteral("dailyBudget"), number(QStringLiteral("New daily budget, for a campaign target."))},
             {QStringLiteral("status"), text(QStringLiteral("ENABLED or PAUSED."), status)},
             {QStringLiteral("terms"), list(QStringLiteral("Phrases to add as negative keywords, for a negative target."))}},
            {QStringLiteral("target")}),
        Kind::ads));
    // Serves both levels, and the text says which arguments belong to which: countries and
    // dailyBudget to a campaign, the parent campaign and bid to an ad group. Creating both takes
    // two calls in that order, because the ad group has to refer to a campaign that already
    // exists.
    tools.append(define(
        "propose_ad_creation", activity,
        QStringLiteral("Create a new Apple Ads campaign, or a new ad group inside an existing campaign. Both are created "
                       "PAUSED, so nothing spends until the user starts it, but only call this when the user asked for "
                       "one to be created. A campaign needs an ad group before it can hold keywords, so creating both "
                       "is two calls: campaign first, then the ad group once the campaign exists."),
        objectSchema(
            {{QStringLiteral("target"),
              text(QStringLiteral("What to create."), QStringList{QStringLiteral("campaign"), QStringLiteral("adGroup")})},
             {QStringLiteral("name"), text(QStringLiteral("What to call it."))},
             appParameter(),
             {QStringLiteral("countries"),
              list(QStringLiteral("Two-letter storefront codes for a campaign, e.g. [\"US\", \"GB\"]. Defaults to the "
                                  "app's current storefront."))},
             {QStringLiteral("dailyBudget"), number(QStringLiteral("Daily spending cap for a campaign, in the account currency."))},
             {QStringLiteral("campaign"), text(QStringLiteral("Which campaign an adGroup goes into, by name or id."))},
             {QStringLiteral("bid"), number(QStringLiteral("Default bid per tap for an adGroup."))}},
            {QStringLiteral("target"), QStringLiteral("name")}),
        Kind::ads));
    return tools;
}

QList<AgentTool> buildCatalogue()
{
    // The order of these lines is the order in which the tools are offered. The sections hold 12,
    // 11, 8, 7 and 3 tools, 41 in total, and the row numbers in the section headings follow from
    // that. A tool inserted in an early section shifts the numbers of those after it.
    QList<AgentTool> tools = workspaceReads();
    tools += workspaceResearch();
    tools += rankingsAndIdeas();
    tools += workspaceChanges();
    tools += adsProposals();
    return tools;
}

} // namespace

// Returns a reference to the one shared list, which stays valid until the program ends, so callers
// needn't copy it. Since the bridge's definitions are read only during the first call, later
// changes to them would not show up here.
const QList<AgentTool> &AgentToolKit::tools()
{
    // Built on first use; a function-local static is initialised once, safely across threads.
    static const QList<AgentTool> catalogue = buildCatalogue();
    return catalogue;
}

// Compares names exactly, including case, so "Go_To" finds nothing. The first match is returned as
// a copy, which means a later entry with a repeated name could never be found; names have to stay
// unique across all sections.
std::optional<AgentTool> AgentToolKit::findTool(const QString &name)
{
    for (const AgentTool &tool : tools()) {
        if (tool.name == name)
            return tool;
    }
    // An unknown name gives an empty result and no error, leaving it to the caller to decide how
    // to answer the model.
    return std::nullopt;
}

} // namespace Velmora::Assistant
