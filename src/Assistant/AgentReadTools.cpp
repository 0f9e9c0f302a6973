/*
 * Answers questions about the workspace from the query layer and from results the research stores
 * already hold, without calling a load of its own. The methods that take arguments first resolve
 * the app from them, then fetch rows and shape them twice: once as JSON and once as a widget, with
 * a short detail line beside them. An empty result still yields valid JSON and a detail, but no
 * widget. Four of these reads (suggestions, competitors, space, trending) also give the final
 * answer of the longer research tools, which pass nothing but the app's name, so their other
 * arguments must stay optional.
 */
#include "Assistant/AgentCompactFigures.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/DemandSource.h"
#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Research/MonetizationStore.h"
#include "Research/TrendingStore.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

#include <QSet>

#include <algorithm>

namespace Velmora::Assistant {

namespace {

// An absent key gives no value rather than zero, so each caller can choose its own default or hand
// the absence on to the query layer.
std::optional<qint64> integerArgument(const QString &key, const AgentJSON::Object &arguments)
{
    const auto it = arguments.constFind(key);
    return it == arguments.constEnd() ? std::nullopt : it->intValue();
}

// How many of `count` items a list keeps: `limit` (the fallback when absent or not an integer), at
// least 1, at most `count`; worked out in 64 bits before anything is cut.
qsizetype keptCount(const AgentJSON::Object &arguments, qint64 fallback, qsizetype count)
{
    // The floor is applied first and the count last, so an empty list keeps nothing even though
    // the limit is at least 1. With 10 items, a limit of 0 keeps 1, a limit of 4 keeps 4 and a
    // limit of 40 keeps 10.
    const qint64 limit = std::max<qint64>(1, integerArgument(QStringLiteral("limit"), arguments).value_or(fallback));
    return qsizetype(std::min<qint64>(limit, count));
}

// The visibility figure is a share of `termsAnalysed`, so the caller must pass the term count
// stored under the same app key as the competitor. A count from another app would give a
// percentage that looks plausible but means nothing.
AgentJSON competitorJSON(const Research::Competitor &competitor, int termsAnalysed)
{
    AgentJSON::Array shared;
    // Only the first eight shared terms are listed, while `keywordsShared` carries the full number
    // of appearances. A rival seen on 12 terms therefore reports 12 beside a list of 8, and the
    // two should not be expected to agree.
    for (const QString &term : competitor.sharedKeywords.mid(0, 8))
        shared.append(AgentJSON(term));
    return AgentJSON::object({{QStringLiteral("appId"), competitor.app.trackId},
                              {QStringLiteral("name"), competitor.app.trackName},
                              {QStringLiteral("developer"), competitor.app.sellerName},
                              {QStringLiteral("keywordsShared"), competitor.appearances},
                              {QStringLiteral("sharedTerms"), AgentJSON(shared)},
                              {QStringLiteral("bestPosition"), competitor.bestPosition},
                              {QStringLiteral("visibility"), competitor.sharePercent(termsAnalysed)},
                              {QStringLiteral("rating"), competitor.app.averageUserRating},
                              {QStringLiteral("ratingCount"), competitor.app.userRatingCount},
                              {QStringLiteral("price"), competitor.app.formattedPrice}});
}

} // namespace

// Needs no arguments and resolves no app, so it can answer before any app has been named. It gives
// no widget, only the JSON and the count.
AgentToolOutput AgentToolKit::listApps() const
{
    const QList<MCP::MCPAppSummary> apps = m_queries.listApps();
    return AgentToolOutput{encodedJSON(apps), countedText(apps.size(), QStringLiteral("app")), std::nullopt, std::nullopt};
}

// Sort, limit and tag go to the query layer as optionals, so defaults and validation for them
// belong there and not in this method. The count in the detail is that of the rows returned, after
// any limit or tag has been applied.
AgentToolOutput AgentToolKit::listKeywords(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    const QList<MCP::MCPKeywordRow> rows =
        m_queries.listKeywords(app, AgentJSON::argumentString(QStringLiteral("sort"), arguments),
                               integerArgument(QStringLiteral("limit"), arguments),
                               AgentJSON::argumentString(QStringLiteral("tag"), arguments));
    AgentToolOutput output{encodedJSON(rows), countedText(rows.size(), QStringLiteral("keyword")) + QStringLiteral(" for ") + app.name(),
                           std::nullopt, std::nullopt};
    // A table with no rows is left out altogether, while the JSON and the detail still tell the
    // caller that nothing matched.
    if (!rows.isEmpty()) {
        AgentKeywordTable table{app.name() + QStringLiteral(" keywords"), {}};
        for (const MCP::MCPKeywordRow &row : rows)
            table.rows.append(keywordTableCell(row));
        output.widget = table;
    }
    return output;
}

AgentToolOutput AgentToolKit::getKeyword(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    Model::Keyword *keyword =
        m_queries.queries().resolveKeyword(AgentJSON::argumentString(QStringLiteral("term"), arguments), app);
    // The detail is built once and serves both outputs: the whole of it becomes the JSON, and its
    // `keyword` part becomes the metric cells. The figures on screen therefore cannot differ from
    // those in the JSON.
    const MCP::MCPKeywordDetail detail = m_queries.keywordDetail(*keyword, app);
    return AgentToolOutput{encodedJSON(detail), quotedText(keyword->text()), AgentWidget(keywordMetricCells(detail.keyword)),
                           std::nullopt};
}

// Uses two views of the same history. The points from the query layer become the JSON, while the
// chart is drawn from the keyword's own snapshots, because the cells need typed values with gaps.
AgentToolOutput AgentToolKit::getRankHistory(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    Model::Keyword *keyword =
        m_queries.queries().resolveKeyword(AgentJSON::argumentString(QStringLiteral("term"), arguments), app);
    const QList<MCP::MCPSnapshotPoint> points =
        m_queries.rankHistory(*keyword, integerArgument(QStringLiteral("limit"), arguments));
    const QList<Model::RankSnapshot> history = keyword->history();
    QList<AgentHistoryPoint> chart;
    // The chart takes as many snapshots from the end of the history as there are points, so the
    // limit is decided in one place. With 40 snapshots and 10 points it starts at index 30. The
    // floor of 0 keeps the start valid should the points ever outnumber the snapshots.
    for (const Model::RankSnapshot &snapshot : history.mid(std::max<qsizetype>(0, history.size() - points.size()))) {
        // Values below the floor become gaps in the chart instead of plotted numbers. A position
        // counts from 1, so 0 is a gap, whereas a demand or difficulty of 0 is a real measurement
        // and only negative values are dropped.
        const auto atLeast = [](int value, int floor) { return value >= floor ? std::optional<int>(value) : std::nullopt; };
        chart.append(AgentHistoryPoint{snapshot.date(), atLeast(snapshot.position(), 1), atLeast(snapshot.demand(), 0),
                                       atLeast(snapshot.difficulty(), 0)});
    }
    AgentToolOutput output{encodedJSON(points),
                           countedText(points.size(), QStringLiteral("measurement")) + QStringLiteral(" of ") +
                               quotedText(keyword->text()),
                           std::nullopt, std::nullopt};
    // One point makes no line, so a chart needs at least two. A single measurement is still
    // present in the JSON and in the detail.
    if (chart.size() > 1)
        output.widget = AgentHistorySeries{quotedText(keyword->text()) + QStringLiteral(" over time"), chart};
    return output;
}

AgentToolOutput AgentToolKit::getSpace(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    const std::optional<MCP::MCPSpace> space = m_queries.space(app);
    // A space that has not been built is an ordinary answer and not an error. The `aggregated`
    // flag and the message tell the reader which step comes next, and no exception reaches the
    // caller.
    if (!space) {
        const AgentJSON json = AgentJSON::object(
            {{QStringLiteral("aggregated"), false},
             {QStringLiteral("message"), QStringLiteral("The space for ") + app.name() +
                                             QStringLiteral(" has not been aggregated yet. Run build_space, or tell the "
                                                            "user to open Your Space.")}});
        return AgentToolOutput{json, QStringLiteral("Not aggregated yet"), std::nullopt, std::nullopt};
    }
    AgentToolOutput output{encodedJSON(*space),
                           countedText(space->crowding.appsDoingTheSameThing, QStringLiteral("app")) +
                               QStringLiteral(" doing the same job"),
                           std::nullopt, std::nullopt};
    // Openings come before grievances, and the cut to eight falls on the joined list. With 6
    // openings and 5 grievances the widget shows all 6 openings and the first 2 grievances; with 8
    // or more openings it shows no grievance. The JSON is encoded from the space before this cut
    // and is not affected by it.
    const QList<MCP::MCPTheme> themes = (space->openingsYouCouldBuild + space->grievancesWithIncumbents).mid(0, 8);
    if (!themes.isEmpty()) {
        QList<AgentThemeCell> cells;
        for (const MCP::MCPTheme &theme : themes) {
            // Only the first example is quoted in the cell, and a theme without examples gets no
            // quote. The emptiness test has to come first because `constFirst` requires a
            // non-empty list.
            cells.append(AgentThemeCell{theme.title, int(theme.mentions), int(theme.appCount), theme.buildable,
                                        theme.examples.isEmpty() ? std::nullopt
                                                                 : std::optional<QString>(theme.examples.constFirst().text)});
        }
        output.widget = cells;
    }
    return output;
}

AgentToolOutput AgentToolKit::getSuggestions(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    const QList<MCP::MCPSuggestion> rows = m_queries.suggestions(app, integerArgument(QStringLiteral("limit"), arguments));
    // Returns early with an empty array, so that the table below is built only when it has rows to
    // show.
    if (rows.isEmpty())
        return AgentToolOutput{AgentJSON(AgentJSON::Array()), QStringLiteral("None cached yet"), std::nullopt, std::nullopt};
    AgentTermTable table{QStringLiteral("Suggestions for ") + app.name(), app.trackId(), {}};
    for (const MCP::MCPSuggestion &row : rows) {
        // The strength of a phrase from the app's own listing is its measured demand; of any other,
        // the number of rivals using it (the note keeps the plural whatever the number).
        table.rows.append(AgentTermCell{row.term, row.fromListing ? std::optional<int>(int(row.strength)) : std::nullopt,
                                        std::nullopt,
                                        row.fromListing ? QStringLiteral("from your listing")
                                                        : QString::number(row.strength) + QStringLiteral(" rivals use it"),
                                        row.alreadyTracked});
    }
    return AgentToolOutput{encodedJSON(rows), countedText(rows.size(), QStringLiteral("suggestion")), AgentWidget(table),
                           std::nullopt};
}

// Takes a snapshot of what the user is looking at. The keys in the first block are present
// whatever the state, with null for the two app fields when no app is selected. The later ones are
// added only when they apply, so a missing `tagFilter` or `searchBox` means that no filter is set.
AgentToolOutput AgentToolKit::getScreen() const
{
    Store::AppStore &workspace = store();
    const Model::TrackedApp *selected = workspace.selectedApp();
    const Model::Country storefront = workspace.selectedCountry();
    qint64 trackedApps = 0;
    try {
        trackedApps = m_queries.queries().trackedApps().size();
    } catch (...) {
        trackedApps = 0; // an unreadable workspace counts no apps here
    }
    // An open global page takes precedence over the view mode, because `openTab` can name just one
    // of them.
    const std::optional<Store::AppStore::GlobalPage> page = workspace.globalPage();
    AgentJSON::Object json{
        {QStringLiteral("selectedApp"), selected ? AgentJSON(selected->name()) : AgentJSON()},
        {QStringLiteral("selectedAppId"), selected ? AgentJSON(selected->trackId()) : AgentJSON()},
        {QStringLiteral("storefront"), storefront.code},
        {QStringLiteral("storefrontName"), storefront.name},
        {QStringLiteral("trackedApps"), trackedApps},
        {QStringLiteral("openTab"), page ? Store::AppStore::rawValue(*page) : Store::AppStore::rawValue(workspace.viewMode())},
        {QStringLiteral("keywordsInView"), qint64(workspace.visibleKeywords().size())},
        {QStringLiteral("isRefreshing"), workspace.isRefreshingApp()},
    };
    if (const std::optional<QString> tag = workspace.activeTagFilter())
        json.insert(QStringLiteral("tagFilter"), *tag);
    if (!workspace.searchText().isEmpty())
        json.insert(QStringLiteral("searchBox"), workspace.searchText());
    // This count and the next appear only while work is still running. Their absence tells the
    // reader that the corresponding figures are not waiting for an update.
    if (const qsizetype refreshing = workspace.refreshingKeywordIDs().size(); refreshing > 0)
        json.insert(QStringLiteral("keywordsStillRefreshing"), qint64(refreshing));
    if (const int estimating = m_workspace.monetization.monetizationLoadsInFlight(); estimating > 0)
        json.insert(QStringLiteral("keywordsStillEstimating"), estimating);
    const QList<Model::Keyword *> chosen = workspace.selectedKeywords();
    if (!chosen.isEmpty()) {
        AgentJSON::Array texts;
        for (const Model::Keyword *keyword : chosen)
            texts.append(AgentJSON(keyword->text()));
        json.insert(QStringLiteral("selectedKeywords"), AgentJSON(texts));
    }
    const QString detail = selected ? selected->name() + QStringLiteral(", ") + storefront.code.toUpper()
                                    : QStringLiteral("No app selected");
    return AgentToolOutput{AgentJSON(json), detail, std::nullopt, std::nullopt};
}

// Reads the rivals stored under the app's key. A key with no entry gives an empty list and 0
// terms, which leads to the "None swept yet" answer below.
AgentToolOutput AgentToolKit::getCompetitors(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    const QString key = store().appKey(app);
    const QList<Research::Competitor> all = m_workspace.competitors.competitorsByKey().value(key);
    const int terms = m_workspace.competitors.competitorTermsByKey().value(key, 0);
    const QList<Research::Competitor> kept = all.mid(0, keptCount(arguments, 25, all.size()));
    AgentJSON::Array rows;
    for (const Research::Competitor &competitor : kept)
        rows.append(competitorJSON(competitor, terms));
    // Built before the emptiness check so that `termsAnalysed` is reported in both cases. A reader
    // can then tell an analysis that covered terms but kept no rivals from one with no terms at
    // all.
    const AgentJSON json = AgentJSON::object({{QStringLiteral("termsAnalysed"), terms}, {QStringLiteral("competitors"), AgentJSON(rows)}});
    if (kept.isEmpty())
        return AgentToolOutput{json, QStringLiteral("None swept yet"), std::nullopt, std::nullopt};
    AgentAppTable table{QStringLiteral("Competitors for ") + app.name(), {}};
    for (const Research::Competitor &competitor : kept) {
        AgentAppCell cell;
        cell.appId = competitor.app.trackId;
        cell.name = competitor.app.trackName;
        cell.iconURL = competitor.app.artworkUrl100;
        cell.subtitle = countedText(competitor.appearances, QStringLiteral("shared term")) + QStringLiteral(", best #") +
                        QString::number(competitor.bestPosition);
        cell.rating = competitor.app.averageUserRating;
        cell.ratingCount = competitor.app.userRatingCount;
        // The country is that of the app being asked about, which need not be the storefront
        // currently selected on screen.
        cell.countryCode = store().country(app).code;
        table.rows.append(cell);
    }
    return AgentToolOutput{json,
                           countedText(kept.size(), QStringLiteral("rival")) + QStringLiteral(" across ") +
                               countedText(terms, QStringLiteral("term")),
                           AgentWidget(table), std::nullopt};
}

// Phrases are lowercased before they are looked up in the tracked set, so that set must hold
// lower-case text for `alreadyTracked` to be right. The same flag goes into the JSON and the
// table, which keeps the two in step.
AgentToolOutput AgentToolKit::getTrending(const AgentJSON::Object &arguments) const
{
    Model::TrackedApp &app = resolveApp(arguments);
    const QSet<QString> tracked = trackedSet(&app);
    const QList<Research::TrendingKeyword> all = m_workspace.trending.trendingByKey().value(store().appKey(app));
    const QList<Research::TrendingKeyword> kept = all.mid(0, keptCount(arguments, 30, all.size()));
    if (kept.isEmpty())
        return AgentToolOutput{AgentJSON(AgentJSON::Array()), QStringLiteral("None found yet"), std::nullopt, std::nullopt};
    AgentJSON::Array rows;
    AgentTermTable table{QStringLiteral("Trending around ") + app.name(), app.trackId(), {}};
    for (const Research::TrendingKeyword &trend : kept) {
        const bool alreadyTracked = tracked.contains(trend.text.toLower());
        rows.append(AgentJSON::object({{QStringLiteral("term"), trend.text},
                                       {QStringLiteral("demand"), trend.demand},
                                       {QStringLiteral("relevance"), trend.relevance},
                                       {QStringLiteral("demandSource"), Model::demandSourceLabel(trend.source)},
                                       {QStringLiteral("alreadyTracked"), alreadyTracked}}));
        // Trending rows carry no difficulty, so that cell stays empty and the relevance takes the
        // place of the note.
        table.rows.append(AgentTermCell{trend.text, trend.demand, std::nullopt,
                                        QString::number(trend.relevance) + QStringLiteral("% relevant"), alreadyTracked});
    }
    return AgentToolOutput{AgentJSON(rows), countedText(kept.size(), QStringLiteral("trending term")), AgentWidget(table),
                           std::nullopt};
}

} // namespace Velmora::Assistant
