/*
 * Answers the assistant's questions about keyword rankings and App Store charts with JSON, a short
 * detail line and, when there is something to show, a table widget. For rankings, scanRanking
 * starts a sweep in the workspace's scan store, polls its state and answers through rankingFor,
 * which getRankingFor also uses to read the state without starting a sweep. The two chart tools
 * settle category and chart first, await the chart store, then fill JSON rows and table cells in
 * one loop. Tracked terms are matched in lower case throughout.
 */
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/AppGenre.h"
#include "Model/AppKeywordRank.h"
#include "Model/ChartFeed.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Research/ChartStore.h"
#include "Research/RankingScanStore.h"
#include "Services/AppStoreAppJson.h"
#include "Services/KeywordMetrics.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Velmora::Assistant {

namespace {

using namespace std::chrono_literals;

// The first cap bounds the limit a caller may ask for; the other two bound only the widget tables,
// so the JSON can list more rows than the table shows.
constexpr qint64 maxListed = 100;
constexpr qsizetype rankingCells = 12;
constexpr qsizetype chartPhraseCells = 20;

const QString middleDot = QStringLiteral(" \u00B7 ");
// rankingFor puts this prefix on the detail and scanRanking looks for it there, so both must use
// this one constant.
const QString incompleteText = QStringLiteral("Incomplete: ");

// The "limit" argument as a whole number (`fallback` when absent or unreadable), kept within 1-100.
qint64 limitArgument(const AgentJSON::Object &arguments, qint64 fallback)
{
    const auto it = arguments.constFind(QStringLiteral("limit"));
    const std::optional<qint64> asked = it == arguments.constEnd() ? std::nullopt : it->intValue();
    // intValue() truncates, so 12.7 asks for 12; 0 and -5 become 1, and 500 becomes 100. The
    // fallback passes through the same clamp.
    return std::clamp<qint64>(asked.value_or(fallback), 1, maxListed);
}

// The free case leaves the switch for the shared return at the end, which also gives a title to a
// value outside the three cases.
QString chartTitle(Model::ChartFeed feed)
{
    switch (feed) {
    case Model::ChartFeed::paid:
        return QStringLiteral("Top Paid");
    case Model::ChartFeed::grossing:
        return QStringLiteral("Top Grossing");
    case Model::ChartFeed::free:
        break;
    }
    return QStringLiteral("Top Free");
}

// "Checked 40 of 212", or while the terms are still being gathered the sweep's stage.
QString sweepStatus(const Research::RankingScanState &state)
{
    if (state.total != 0)
        return QStringLiteral("Checked ") + QString::number(state.checked) + QStringLiteral(" of ") +
               QString::number(state.total);
    return state.stage.value_or(QStringLiteral("Finding candidate terms"));
}

// `scale` is the power of ten for the decimals kept: 4.6667 at scale 10 becomes 46.667, rounds to
// 47 and gives 4.7; scale 100 keeps two decimals.
double roundedTo(double value, double scale)
{
    return std::round(value * scale) / scale;
}

} // namespace

// The app's keywords in lower case, so a caller has to lower a term before looking it up. A null
// app gives an empty set, which marks no term as tracked.
QSet<QString> AgentToolKit::trackedSet(const Model::TrackedApp *app)
{
    QSet<QString> texts;
    if (!app)
        return texts;
    const QList<Model::Keyword *> keywords = app->keywords();
    for (const Model::Keyword *keyword : keywords)
        texts.insert(keyword->text().toLower());
    return texts;
}

// Does not fail: an absent or unknown name falls through to the free chart. Both the short and the
// "top" forms are accepted, in any letter case.
Model::ChartFeed AgentToolKit::chartArgument(const std::optional<QString> &text)
{
    const QString name = text.value_or(QString()).toLower();
    if (name == QLatin1String("paid") || name == QLatin1String("toppaid"))
        return Model::ChartFeed::paid;
    if (name == QLatin1String("grossing") || name == QLatin1String("topgrossing"))
        return Model::ChartFeed::grossing;
    return Model::ChartFeed::free;
}

// Finds a genre by its full name or by a part that only one name contains, ignoring case. Were
// "Games" and "Board Games" both in the list, "games" would give the first as an exact match,
// while "game" would throw because two names contain it.
Model::AppGenre AgentToolKit::resolveCategory(const std::optional<QString> &text)
{
    const QString given = text.value_or(QString()).trimmed();
    // Blank text is refused before the search because every name contains the empty string, so it
    // would count as a partial match for all genres.
    if (given.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("A \"category\" is required."));
    const QString wanted = given.toLower();
    const QList<Model::AppGenre> &genres = Model::AppGenre::all();
    QList<Model::AppGenre> containing;
    QStringList names;
    for (const Model::AppGenre &genre : genres) {
        const QString name = genre.name.toLower();
        // An exact match returns at once, even when earlier genres already contain the text;
        // partial matches are weighed only after the whole list has been read.
        if (name == wanted)
            return genre;
        if (name.contains(wanted))
            containing.append(genre);
        names.append(genre.name);
    }
    if (containing.size() == 1)
        return containing.constFirst();
    // Reached with no partial match or with several. The loop has then run to its end, so `names`
    // holds the complete list for the message.
    throw Model::WorkspaceError(QStringLiteral("No App Store category called \"") + given +
                                QStringLiteral("\". The categories are: ") + names.join(QStringLiteral(", ")));
}

// Unlike resolveCategory, this turns a missing, unknown or ambiguous category into the first genre
// instead of an error. That entry therefore has to stay the overall chart, and the genre list must
// not be empty.
Model::AppGenre AgentToolKit::chartCategory(const AgentJSON::Object &arguments)
{
    const std::optional<QString> text = AgentJSON::argumentString(QStringLiteral("category"), arguments);
    if (text) {
        try {
            return resolveCategory(text);
        } catch (const Model::WorkspaceError &) {
            // A category that names no single genre reads the overall chart.
        }
    }
    return Model::AppGenre::all().constFirst();
}

// Keeps the order of `ranks` and takes the first `limit`: 30 asked of 12 ranks gives 12 rows. The
// limit must not be negative, since mid() would then return the whole list. `positions` is false
// for gaps, where the app does not place, and leaves every position null.
AgentJSON AgentToolKit::rankingRows(const QList<Model::AppKeywordRank> &ranks, bool positions, qint64 limit,
                                    const QSet<QString> &tracked)
{
    AgentJSON::Array rows;
    for (const Model::AppKeywordRank &rank : ranks.mid(0, qsizetype(std::min<qint64>(limit, ranks.size())))) {
        rows.append(AgentJSON::object(
            {{QStringLiteral("term"), rank.term},
             {QStringLiteral("position"), positions && rank.position > 0 ? AgentJSON(rank.position) : AgentJSON()},
             {QStringLiteral("demand"), rank.popularity},
             {QStringLiteral("difficulty"), rank.difficulty},
             {QStringLiteral("opportunity"), Services::KeywordMetrics::opportunity(rank.popularity, rank.difficulty)},
             {QStringLiteral("competingApps"), rank.total ? AgentJSON(*rank.total) : AgentJSON()},
             {QStringLiteral("alreadyTracked"), tracked.contains(rank.term.toLower())}}));
    }
    return AgentJSON(rows);
}

// `index` counts from 0 and the rank from 1. The ratings pace is worked out against the store's
// clock, not the system time, and is null when there is none to give.
AgentJSON AgentToolKit::chartAppRow(qsizetype index, const Model::AppStoreApp &app) const
{
    const std::optional<double> pace = Services::ratingsPerDay(app, store().clock()->now());
    return AgentJSON::object({{QStringLiteral("rank"), qint64(index + 1)},
                              {QStringLiteral("appId"), app.trackId},
                              {QStringLiteral("name"), app.trackName},
                              {QStringLiteral("developer"), app.sellerName},
                              {QStringLiteral("price"), app.formattedPrice},
                              {QStringLiteral("rating"), roundedTo(app.averageUserRating, 10)},
                              {QStringLiteral("ratingCount"), app.userRatingCount},
                              {QStringLiteral("ratingsPerDaySinceLaunch"), pace ? AgentJSON(roundedTo(*pace, 100)) : AgentJSON()}});
}

// --- The ranking sweep ------------------------------------------------------------------------------

AgentToolOutput AgentToolKit::getRankingFor(const AgentJSON::Object &arguments) const
{
    const Model::TrackedApp &app = resolveApp(arguments);
    return rankingFor(app, limitArgument(arguments, 30));
}

// Builds the whole answer from one state taken at the start, so the lists, counts and flags agree
// with each other. It starts and awaits nothing, and works for a running, finished or failed sweep
// alike.
AgentToolOutput AgentToolKit::rankingFor(const Model::TrackedApp &app, qint64 limit) const
{
    const Research::RankingScanState state = m_workspace.rankingScans.rankingScanState(app);
    // All three signs must be missing before the app counts as never swept. A sweep that has just
    // started has no total yet but is running, and one that ended without terms still has its
    // finish time.
    if (state.total < 1 && !state.finishedAt && !state.isRunning) {
        const AgentJSON json = AgentJSON::object(
            {{QStringLiteral("swept"), false},
             {QStringLiteral("message"), QStringLiteral("No ranking sweep has run for ") + app.name() +
                                             QStringLiteral(" yet. Run scan_ranking, which takes several minutes because "
                                                            "it probes one term at a time.")}});
        return AgentToolOutput{json, QStringLiteral("Not swept yet"), std::nullopt, std::nullopt};
    }
    const QSet<QString> tracked = trackedSet(&app);
    // Kept as a plain Object because the failure members may still be inserted below; an AgentJSON
    // cannot be changed once made.
    AgentJSON::Object json{
        {QStringLiteral("app"), app.name()},
        {QStringLiteral("stillRunning"), state.isRunning},
        {QStringLiteral("termsProbed"), state.checked},
        {QStringLiteral("note"), QStringLiteral("rankingFor are terms the store already shows this app for. gaps are terms "
                                                "with real demand that it does NOT place for, most winnable first: those "
                                                "are opportunities, not dead ends.")},
        {QStringLiteral("rankingFor"), rankingRows(state.found, true, limit, tracked)},
        {QStringLiteral("gaps"), rankingRows(state.missed, false, limit, tracked)},
    };
    // The counts are those of the full lists, not of the rows sent: with 45 terms found and a
    // limit of 30, the detail counts 45 while the JSON lists 30.
    QString detail = state.isRunning ? state.progressText() + QStringLiteral(", ") + QString::number(state.found.size()) +
                                           QStringLiteral(" found so far")
                                     : countedText(state.found.size(), QStringLiteral("term")) + QStringLiteral(" ranked, ") +
                                           countedText(state.missed.size(), QStringLiteral("gap"));
    // A sweep whose searches all failed says so, rather than passing for one that found nothing.
    if (state.failed) {
        json.insert(QStringLiteral("failed"), true);
        json.insert(QStringLiteral("message"), QStringLiteral("The last sweep got no answers from the App Store, so these "
                                                              "lists are empty or incomplete. Run scan_ranking again later."));
        detail.prepend(incompleteText);
    }
    AgentToolOutput output{AgentJSON(json), detail, std::nullopt, std::nullopt};
    if (!state.found.isEmpty()) {
        // The table shows found terms only, never gaps, and does not depend on `limit`.
        AgentTermTable table{app.name() + QStringLiteral(" already ranks for these"), app.trackId(), {}};
        for (const Model::AppKeywordRank &rank : state.found) {
            if (table.rows.size() >= rankingCells)
                break;
            // A tracked term is skipped without using up a cell: if the first 3 of 20 found terms
            // are tracked, the table holds the 4th to the 15th.
            if (tracked.contains(rank.term.toLower()))
                continue;
            // The last value is the tracked flag. It is false here because tracked terms were
            // skipped above; getChartKeywords keeps such terms and passes the real flag.
            table.rows.append(AgentTermCell{rank.term, rank.popularity, rank.difficulty,
                                            rank.position > 0 ? std::optional<QString>(u'#' + QString::number(rank.position))
                                                              : std::nullopt,
                                            false});
        }
        output.widget = table;
    }
    return output;
}

// Starts the sweep, then reports its progress about once a second until it ends, the call is
// cancelled or the app goes away. The answer is whatever rankingFor reads from the store at that
// point, so a cancelled call can return a partial list with "stillRunning" true.
QCoro::Task<AgentToolOutput> AgentToolKit::scanRanking(AgentJSON::Object arguments, Progress progress,
                                                       Support::CancelToken cancel)
{
    // The app can be removed during any of the waits below. The guarded pointer then turns null,
    // and the name is copied now so that the error can still give it.
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    const QString name = app->name();
    if (app->isTest()) {
        throw Model::WorkspaceError(name + QStringLiteral(" is a test app with a synthetic id, so it appears in no live "
                                                          "search and cannot rank for anything. Use measure_terms instead."));
    }
    // The sweep belongs to the store and goes on whatever becomes of this call; the call only waits.
    m_workspace.rankingScans.startRankingScan(app.data(), argumentFlag(QStringLiteral("force"), arguments, false));
    progress(QStringLiteral("Finding candidate terms for ") + name + QStringLiteral("…"));
    // An own reference keeps the clock alive while the coroutine is suspended.
    const std::shared_ptr<Support::Clock> clock = m_relayClock;
    // The app is tested again on every turn before it is dereferenced, because the sleep may have
    // outlasted it. isDeleted() covers an app whose object still exists after its removal.
    while (!cancel.isCancelled() && app && !app->isDeleted()) {
        const Research::RankingScanState state = m_workspace.rankingScans.rankingScanState(*app);
        if (!state.isRunning)
            break;
        progress(sweepStatus(state) + middleDot + QString::number(state.found.size()) + QStringLiteral(" found"));
        try {
            auto sleeping = clock->sleepContinuous(1s, cancel);
            co_await sleeping;
        } catch (const Support::CancelledError &) {
            // A stop ends the wait only; the loop sees the cancel and answers with what is there.
        }
    }
    // A removed app is an error even when the call was cancelled too, since rankingFor needs a
    // live app. Cancelling alone falls through to the answer.
    if (!app || app->isDeleted())
        throw Model::WorkspaceError(name + QStringLiteral(" was removed while it was being swept."));
    // Up to 30 rows per list, whatever "limit" the arguments hold.
    AgentToolOutput output = rankingFor(*app, 30);
    // An incomplete sweep keeps saying so first.
    const qsizetype after = output.detail.startsWith(incompleteText) ? incompleteText.size() : 0;
    // "Incomplete: 12 terms ranked" for an app called Demo becomes "Incomplete: Swept Demo: 12
    // terms ranked"; without the prefix the insertion point is 0.
    output.detail.insert(after, QStringLiteral("Swept ") + name + QStringLiteral(": "));
    co_return output;
}

// --- The top charts ---------------------------------------------------------------------------------

QCoro::Task<AgentToolOutput> AgentToolKit::getChartKeywords(AgentJSON::Object arguments, Progress progress,
                                                            Support::CancelToken)
{
    // Neither lookup throws on an unknown name, so a request with unreadable arguments reads the
    // overall free chart. The title and genre in the answer tell which chart was really read.
    const Model::AppGenre genre = chartCategory(arguments);
    const Model::ChartFeed chart = chartArgument(AgentJSON::argumentString(QStringLiteral("chart"), arguments));
    const QString title = chartTitle(chart);
    progress(QStringLiteral("Reading the ") + title + QStringLiteral(" chart in ") + genre.name + QStringLiteral("…"));
    auto reading = m_workspace.charts.trendingKeywords(chart, genre.id, argumentFlag(QStringLiteral("force"), arguments, false));
    const QList<Research::KeywordSuggestion> phrases = co_await reading;
    // Marked against the app selected now, after the wait.
    QPointer<Model::TrackedApp> selected = store().selectedApp();
    // With no app selected the set is empty and every phrase is reported as untracked; the table
    // then carries no app id either.
    const QSet<QString> tracked = trackedSet(selected.data());
    AgentJSON::Array rows;
    AgentTermTable table{title + middleDot + genre.name,
                         selected ? std::optional<qint64>(selected->trackId()) : std::nullopt, {}};
    // Every phrase goes into the JSON while the table stops filling at its cap: 35 phrases give 35
    // rows and 20 cells.
    for (const Research::KeywordSuggestion &phrase : phrases) {
        const bool alreadyTracked = tracked.contains(phrase.text.toLower());
        rows.append(AgentJSON::object({{QStringLiteral("term"), phrase.text},
                                       {QStringLiteral("chartingAppsUsingIt"), phrase.frequency},
                                       {QStringLiteral("alreadyTracked"), alreadyTracked}}));
        if (table.rows.size() < chartPhraseCells) {
            // The two empty values sit where rankingFor puts popularity and difficulty; a chart
            // phrase brings only its count of apps.
            table.rows.append(AgentTermCell{phrase.text, std::nullopt, std::nullopt,
                                            QString::number(phrase.frequency) + QStringLiteral(" charting apps use it"),
                                            alreadyTracked});
        }
    }
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("chart"), title},
         {QStringLiteral("category"), genre.name},
         {QStringLiteral("note"), QStringLiteral("The phrases the top-charting apps are built around, ranked by how many of "
                                                 "them use each one. This is what is winning right now in this chart, not "
                                                 "what any one app searches well for.")},
         {QStringLiteral("terms"), AgentJSON(rows)}});
    AgentToolOutput output{json,
                           countedText(phrases.size(), QStringLiteral("term")) + QStringLiteral(" from ") + title +
                               QStringLiteral(", ") + genre.name,
                           std::nullopt, std::nullopt};
    // An empty chart answers with JSON and detail alone, without an empty table.
    if (!phrases.isEmpty())
        output.widget = table;
    co_return output;
}

// Reads the head of one chart, 25 apps unless asked otherwise, and describes each app twice: as a
// JSON row and as a table cell. Category and chart fall back as in getChartKeywords.
QCoro::Task<AgentToolOutput> AgentToolKit::getTopApps(AgentJSON::Object arguments, Progress progress, Support::CancelToken)
{
    const Model::AppGenre genre = chartCategory(arguments);
    const Model::ChartFeed chart = chartArgument(AgentJSON::argumentString(QStringLiteral("chart"), arguments));
    const QString title = chartTitle(chart);
    const qint64 limit = limitArgument(arguments, 25);
    progress(QStringLiteral("Reading the ") + title + QStringLiteral(" chart in ") + genre.name + QStringLiteral("…"));
    // The cast to int loses nothing because limitArgument keeps the value within 1-100.
    auto reading = m_workspace.charts.topChart(chart, genre.id, argumentFlag(QStringLiteral("force"), arguments, false),
                                               int(limit), std::nullopt, Support::FetchContext::forUser("Agent.topChart"));
    const QList<Model::AppStoreApp> all = co_await reading;
    // Cut again here, so the answer holds no more than `limit` apps even if the store hands back a
    // longer list.
    const QList<Model::AppStoreApp> apps = all.mid(0, qsizetype(std::min<qint64>(limit, all.size())));
    AgentJSON::Array rows;
    AgentAppTable table{title + middleDot + genre.name, {}};
    // JSON rank and cell subtitle both come from this index plus one, so they agree.
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const Model::AppStoreApp &app = apps.at(i);
        rows.append(chartAppRow(i, app));
        AgentAppCell cell;
        cell.appId = app.trackId;
        cell.name = app.trackName;
        cell.iconURL = app.artworkUrl100;
        cell.subtitle = u'#' + QString::number(i + 1) + middleDot + app.sellerName;
        // The cell gets the rating as stored, while chartAppRow rounds it to one decimal for the
        // JSON.
        cell.rating = app.averageUserRating;
        cell.ratingCount = app.userRatingCount;
        cell.countryCode = store().selectedCountry().code;
        table.rows.append(cell);
    }
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("chart"), title}, {QStringLiteral("category"), genre.name}, {QStringLiteral("apps"), AgentJSON(rows)}});
    AgentToolOutput output{json, title + QStringLiteral(" in ") + genre.name, std::nullopt, std::nullopt};
    if (!apps.isEmpty())
        output.widget = table;
    co_return output;
}

} // namespace Velmora::Assistant
