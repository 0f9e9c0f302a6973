/*
 * Runs the assistant's slower tools, which load, measure or search the live App Store before they
 * answer. The discovery tools share one path: resolve the app, announce the work, await a store's
 * load, then let the matching read method build the answer. Space building and keyword refreshing
 * also run a progress relay beside the work, and it must be stopped and awaited before the result
 * is built. Pointers that are needed after a suspension are held in QPointer or replaced by values
 * copied beforehand, since models can disappear while a coroutine waits. Cancellation is passed on
 * wherever other failures are absorbed, so it is not mistaken for a failed request.
 */
#include "Assistant/AgentCompactFigures.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "MCP/MCPRowBuilders.h"
#include "Model/DemandSource.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Research/CompetitorStore.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TermExploration.h"
#include "Research/TrendingStore.h"
#include "Research/WorkspaceSources.h"
#include "Services/AppStoreClient.h"
#include "Services/KeywordMetrics.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Velmora::Assistant {

namespace {

using namespace std::chrono_literals;

// Terms are measured one after another, each with a search and usually a measurement, so this cap
// bounds how long a single call can run.
constexpr qsizetype maxMeasuredTerms = 12;
// Serves both as the depth asked of the store and as the upper bound of the caller's limit, so a
// search cannot be asked to show more rows than it requested.
constexpr int searchDepth = 30;
// Bounds the review widget only. The JSON carries every review kept under the caller's limit.
constexpr qsizetype reviewCells = 12;

std::optional<qint64> integerArgument(const QString &key, const AgentJSON::Object &arguments)
{
    const auto it = arguments.constFind(key);
    return it == arguments.constEnd() ? std::nullopt : it->intValue();
}

// An absent list and an empty one look the same to the callers. In `refreshKeywords` both mean
// every keyword in the app's country, while in `measureTerms` both end in an error.
QStringList listArgument(const QString &key, const AgentJSON::Object &arguments)
{
    const auto it = arguments.constFind(key);
    return it == arguments.constEnd() ? QStringList() : it->stringList();
}

// Turns a sentinel into JSON null, so that a number such as -1 is not read as a measurement. The
// caller decides what counts as present, because the threshold differs between fields.
AgentJSON orNull(int value, bool present)
{
    return present ? AgentJSON(value) : AgentJSON();
}

// Reports what `poll` finds every 0.7 s until `cancel` fires, and once more when the cancel cut a
// sleep short, so the last state is never skipped.
QCoro::Task<> relay(std::shared_ptr<Support::Clock> clock, Support::CancelToken cancel, std::function<void()> poll)
{
    // Each pass sleeps first and reports afterwards. If the token fires at 1.0 s, there is a
    // report at 0.7 s, the second sleep is cut short, and a last report follows at once. A token
    // already cancelled on entry gives no report at all.
    while (!cancel.isCancelled()) {
        bool interrupted = false;
        try {
            auto sleeping = clock->sleep(700ms, cancel);
            co_await sleeping;
        } catch (const Support::CancelledError &) {
            // The final report has to wait until after the handler, so the interruption is only
            // noted here. Returning from this spot would lose the last state.
            interrupted = true;
        }
        poll();
        if (interrupted)
            co_return;
    }
}

// A rating of 4.25 becomes 42.5, rounds to 43 and gives "4.3". A whole result has no decimal part,
// so 4.96 gives "5".
QString formattedRating(double rating)
{
    // One decimal, halves away from zero.
    return QString::number(std::round(rating * 10) / 10);
}

} // namespace

// The key is worked out before the relay starts, so the polling function does not touch the app,
// which may be deleted during the load. It does keep a plain pointer to the space store, which
// must therefore outlive the relay.
QCoro::Task<> AgentToolKit::relaySpaceProgress(const Model::TrackedApp &app, Progress progress, Support::CancelToken cancel)
{
    const QString key = m_workspace.space.spaceKey(app);
    Research::SpaceStore *space = &m_workspace.space;
    return relay(m_relayClock, std::move(cancel), [space, key, progress] {
        // The entry may be missing before the load has posted a stage or after it has finished. In
        // that case the poll stays silent and sends no empty message.
        if (const auto it = space->spaceProgress().constFind(key); it != space->spaceProgress().constEnd())
            progress(*it);
    });
}

// The number reported is the size of the workspace's whole refreshing set. If another refresh is
// running at the same time, its keywords are counted too. Nothing is sent once the set is empty.
QCoro::Task<> AgentToolKit::relayRefreshProgress(Progress progress, Support::CancelToken cancel)
{
    Store::AppStore *workspace = &store();
    return relay(m_relayClock, std::move(cancel), [workspace, progress] {
        if (const qsizetype left = workspace->refreshingKeywordIDs().size(); left > 0)
            progress(QString::number(left) + QStringLiteral(" still measuring…"));
    });
}

// --- Discovery: the store's long analyses, answered by the matching read ----------------------------

QCoro::Task<AgentToolOutput> AgentToolKit::discover(AgentJSON::Object arguments, Progress progress, QString opening,
                                                    QString closing, Load load, Read read, bool detailNamesApp)
{
    // The name is copied before the first suspension, and the app itself is not used once the load
    // has been awaited. It may have been removed by then.
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    const QString name = app->name();
    progress(opening + name + closing);
    auto loading = load(app.data(), argumentFlag(QStringLiteral("force"), arguments, false));
    co_await loading;
    // The read finds the app again by name, so an app deleted during the load is dealt with by the
    // usual lookup and not through a stale pointer. Only the name is passed on: a `limit` given to
    // the discovery tool does not reach the read, which uses its own default.
    AgentToolOutput output = (this->*read)(AgentJSON::Object{{QStringLiteral("app"), name}});
    // Meant for reads whose detail is a bare count or status. "None cached yet" becomes "None
    // cached yet for" followed by the app's name.
    if (detailNamesApp && !output.detail.isEmpty())
        output.detail += QStringLiteral(" for ") + name;
    co_return output;
}

// Not a coroutine itself: it hands `discover` the store's load and the matching read, and returns
// that task. The last argument is true because the detail from `getSuggestions` does not say which
// app it concerns.
QCoro::Task<AgentToolOutput> AgentToolKit::findSuggestions(AgentJSON::Object arguments, Progress progress,
                                                           Support::CancelToken)
{
    Research::SuggestionStore *suggestions = &m_workspace.suggestions;
    return discover(std::move(arguments), std::move(progress), QStringLiteral("Reading "),
                    QStringLiteral("'s listing and validating phrases against live demand…"),
                    [suggestions](Model::TrackedApp *app, bool force) { return suggestions->loadSuggestions(app, force, Support::FetchPriority::user); },
                    &AgentToolKit::getSuggestions, true);
}

// Follows the same path with the competitor store. The detail from `getCompetitors`, which gives
// rivals and terms, is left as it stands.
QCoro::Task<AgentToolOutput> AgentToolKit::findCompetitors(AgentJSON::Object arguments, Progress progress,
                                                           Support::CancelToken)
{
    Research::CompetitorStore *competitors = &m_workspace.competitors;
    return discover(std::move(arguments), std::move(progress), QStringLiteral("Searching "),
                    QStringLiteral("'s tracked terms and collecting who ranks…"),
                    [competitors](Model::TrackedApp *app, bool force) { return competitors->loadCompetitors(app, force, Support::FetchPriority::user); },
                    &AgentToolKit::getCompetitors, false);
}

QCoro::Task<AgentToolOutput> AgentToolKit::buildSpace(AgentJSON::Object arguments, Progress progress,
                                                      Support::CancelToken cancel)
{
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    const QString name = app->name();
    progress(QStringLiteral("Discovering everything that does the same job as ") + name + QStringLiteral("…"));
    // The relay stops with the load, or with the conversation.
    Support::CancelSource stop;
    // The relay needs a source of its own because it must end when the load does, even though the
    // conversation goes on. The callback holds `stop` by reference, so the registration is
    // declared after it and is destroyed first.
    const Support::CancelRegistration stopped = cancel.onCancel([&stop] { stop.cancel(); });
    // Started ahead of the load so that its stages can be reported while the load is awaited.
    auto relaying = relaySpaceProgress(*app, progress, stop.token());
    const bool force = argumentFlag(QStringLiteral("force"), arguments, false);
    // The pointer is tested again because control has passed through the progress callback and the
    // relay since the app was resolved. If the app is gone the load is skipped, and the lookup by
    // name at the end decides the answer.
    if (app) {
        auto loading = m_workspace.space.loadSpace(*app, force, Support::FetchPriority::user);
        co_await loading;
    }
    // Cancelling wakes the relay from its sleep, and awaiting it lets the last report go out
    // before the answer is read. Without the wait, the relay could still be using `progress` after
    // the result had been returned.
    stop.cancel();
    co_await relaying;
    co_return getSpace(AgentJSON::Object{{QStringLiteral("app"), name}});
}

// The app's name ends this progress sentence, so the closing part is just the ellipsis. The detail
// is returned as `getTrending` wrote it.
QCoro::Task<AgentToolOutput> AgentToolKit::findTrending(AgentJSON::Object arguments, Progress progress,
                                                        Support::CancelToken)
{
    Research::TrendingStore *trending = &m_workspace.trending;
    return discover(std::move(arguments), std::move(progress), QStringLiteral("Measuring demand for terms rising around "),
                    QStringLiteral("…"),
                    [trending](Model::TrackedApp *app, bool force) { return trending->loadTrending(app, force, Support::FetchPriority::user); },
                    &AgentToolKit::getTrending, false);
}

// --- Term measurement -----------------------------------------------------------------------------

QCoro::Task<AgentToolOutput> AgentToolKit::exploreTerms(AgentJSON::Object arguments, Progress progress,
                                                        Support::CancelToken)
{
    const std::optional<QString> seed = AgentJSON::argumentString(QStringLiteral("seed"), arguments);
    const QStringList categories = listArgument(QStringLiteral("categories"), arguments);
    // A seed shorter than two characters is refused only when there are no categories to fall back
    // on. Seed "a" alone returns the error object, while "a" with one category goes ahead. The
    // refusal is an ordinary output, so the caller can read it and ask again.
    if ((!seed || seed->size() < 2) && categories.isEmpty()) {
        co_return AgentToolOutput{
            AgentJSON::object({{QStringLiteral("error"), QStringLiteral("Give a seed phrase, one or more categories, or both.")}}),
            QStringLiteral("Nothing to explore"), std::nullopt, std::nullopt};
    }
    auto exploring = Research::exploreTerms(Research::explorationSources(store(), m_workspace.appStoreClient,
                                                                      Support::FetchPriority::user),
                                            seed.value_or(QString()), categories, {}, progress);
    const QList<Research::ExploredTerm> terms = co_await exploring;
    // The selection is read after the exploration, so the tracked flags and the table's app id
    // follow whatever is selected at that point. With no selection the table carries no id, and
    // `trackedSet` is given a null pointer.
    QPointer<Model::TrackedApp> selected = store().selectedApp();
    const QSet<QString> tracked = trackedSet(selected.data());
    // A seed takes precedence in the title and the detail even when categories were given as well.
    const QString scope = seed ? quotedText(*seed) : categories.join(QStringLiteral(", "));
    AgentJSON::Array rows;
    AgentTermTable table{QStringLiteral("Terms around ") + scope,
                         selected ? std::optional<qint64>(selected->trackId()) : std::nullopt, {}};
    for (const Research::ExploredTerm &term : terms) {
        const bool alreadyTracked = tracked.contains(term.text.toLower());
        rows.append(AgentJSON::object({{QStringLiteral("term"), term.text},
                                       {QStringLiteral("demand"), term.demand},
                                       {QStringLiteral("difficulty"), term.difficulty},
                                       {QStringLiteral("opportunity"), Services::KeywordMetrics::opportunity(term.demand, term.difficulty)},
                                       {QStringLiteral("alreadyTracked"), alreadyTracked}}));
        table.rows.append(AgentTermCell{term.text, term.demand, term.difficulty, std::nullopt, alreadyTracked});
    }
    AgentToolOutput output{AgentJSON(rows), countedText(terms.size(), QStringLiteral("term")) + QStringLiteral(" around ") + scope,
                           std::nullopt, std::nullopt};
    if (!terms.isEmpty())
        output.widget = table;
    co_return output;
}

QCoro::Task<AgentToolOutput> AgentToolKit::measureTerms(AgentJSON::Object arguments, Progress progress,
                                                        Support::CancelToken)
{
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    QStringList terms;
    // Terms are lowercased and trimmed before the length test, so " A " counts as one character
    // and is dropped. Lowercasing also matches them to the form in which the tracked set is
    // searched. Repeated terms are not merged, and each is measured separately.
    for (const QString &item : listArgument(QStringLiteral("terms"), arguments)) {
        const QString term = item.toLower().trimmed();
        if (term.size() >= 2)
            terms.append(term);
    }
    // The cap comes after the filter, so discarded items do not use up places. Of 14 items with 3
    // too short, all 11 that remain are measured; with 1 too short, 13 remain and the last is cut.
    terms = terms.mid(0, maxMeasuredTerms);
    if (terms.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("No terms to measure."));
    // The country code, the id and the tracked set are all taken before the first search is
    // awaited. The loop works from these copies alone, so it does not depend on the app still
    // existing.
    const QString code = store().country(*app).code;
    const qint64 trackId = app->trackId();
    const QSet<QString> tracked = trackedSet(app.data());
    const auto asked = Support::FetchContext::forUser("Agent.measureTerms");
    AgentJSON::Array rows;
    AgentTermTable table{QStringLiteral("Measured against the live store"), trackId, {}};
    qsizetype measured = 0;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString &term = terms.at(i);
        progress(QStringLiteral("Measuring ") + quotedText(term) + QStringLiteral(" (") + QString::number(i + 1) +
                 QStringLiteral(" of ") + QString::number(terms.size()) + QStringLiteral(")…"));
        const bool alreadyTracked = tracked.contains(term);
        // A failed search is no evidence about the term: it gets no figures rather than made-up ones.
        std::optional<Services::KeywordMetrics> metrics;
        auto searching = store().searchPage(term, code, asked);
        const std::optional<Services::RankedPage> page = co_await searching;
        if (page) {
            // An empty page skips this step and leaves `metrics` unset. A cancellation is rethrown
            // because it must end the whole run, whereas another failure affects this term only
            // and the loop moves on to the next.
            try {
                auto measuring = store().measureTerm(term, page->apps, trackId, code, asked);
                metrics = co_await measuring;
            } catch (const Support::CancelledError &) {
                throw;
            } catch (...) {
                metrics.reset();
            }
        }
        if (!metrics) {
            // A term that failed keeps its place in both outputs, so the caller can see which of
            // the requested terms lack figures.
            rows.append(AgentJSON::object({{QStringLiteral("term"), term},
                                           {QStringLiteral("error"), QStringLiteral("Not measured: the live search failed.")}}));
            table.rows.append(AgentTermCell{term, std::nullopt, std::nullopt, QStringLiteral("not measured"), alreadyTracked});
            continue;
        }
        ++measured;
        const int opportunity = Services::KeywordMetrics::opportunity(metrics->demand, metrics->difficulty);
        // Each field has its own test for a missing value: demand below 0, opportunity equal to -1
        // and position below 1 become null. A demand of 0 is kept as a real figure. The table row
        // below applies the same limits for demand and position.
        rows.append(AgentJSON::object({{QStringLiteral("term"), term},
                                       {QStringLiteral("demand"), orNull(metrics->demand, metrics->demand >= 0)},
                                       {QStringLiteral("difficulty"), metrics->difficulty},
                                       {QStringLiteral("opportunity"), orNull(opportunity, opportunity != -1)},
                                       {QStringLiteral("positionIfTracked"), orNull(metrics->position, metrics->position >= 1)},
                                       {QStringLiteral("competingApps"), metrics->rankedAppsTotal},
                                       {QStringLiteral("demandSource"), Model::demandSourceLabel(metrics->demandSource)},
                                       {QStringLiteral("alreadyTracked"), alreadyTracked}}));
        table.rows.append(AgentTermCell{term, metrics->demand >= 0 ? std::optional<int>(metrics->demand) : std::nullopt,
                                        metrics->difficulty,
                                        metrics->position >= 1
                                            ? std::optional<QString>(QStringLiteral("you rank #") + QString::number(metrics->position))
                                            : std::nullopt,
                                        alreadyTracked});
    }
    // A partial result is still an answer: with 2 of 5 terms measured, the detail counts 2 and the
    // other 3 rows carry errors. Only a run in which every term failed is raised as an error.
    if (measured == 0)
        throw Model::WorkspaceError(QStringLiteral("Nothing could be measured: the App Store did not answer. Try again later."));
    co_return AgentToolOutput{AgentJSON(rows), QStringLiteral("Measured ") + countedText(measured, QStringLiteral("term")),
                              AgentWidget(table), std::nullopt};
}

QCoro::Task<AgentToolOutput> AgentToolKit::refreshKeywords(AgentJSON::Object arguments, Progress progress,
                                                           Support::CancelToken cancel)
{
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    const QString name = app->name();
    const QStringList terms = listArgument(QStringLiteral("terms"), arguments);
    const QString code = store().country(*app).code;
    QList<Model::Keyword *> chosen;
    // Named terms go through the query layer's matching. With none named, the choice is every
    // keyword of the app whose country code equals that of the app's current country, so keywords
    // from other countries are left alone.
    if (!terms.isEmpty()) {
        chosen = m_queries.queries().keywordsMatching(terms, *app);
    } else {
        const QList<Model::Keyword *> keywords = app->keywords();
        for (Model::Keyword *keyword : keywords) {
            if (keyword->countryCode() == code)
                chosen.append(keyword);
        }
    }
    // The two messages separate an app with nothing to refresh in this country from a request
    // whose terms are not tracked.
    if (chosen.isEmpty()) {
        throw Model::WorkspaceError(terms.isEmpty() ? name + QStringLiteral(" has no keywords in ") + code.toUpper() +
                                                          QStringLiteral(" to refresh.")
                                                    : QStringLiteral("None of those terms are tracked for ") + name + u'.');
    }
    progress(QStringLiteral("Re-measuring ") + countedText(chosen.size(), QStringLiteral("keyword")) +
             QStringLiteral(" against the live store…"));
    // A keyword measured anew gains a history point; a failed measurement keeps what it had.
    QList<QPointer<Model::Keyword>> watched;
    // The raw pointer is only a lookup key here. After the refresh it is used once the matching
    // QPointer has proved non-null, so a deleted keyword is not looked up or dereferenced.
    QHash<Model::Keyword *, qsizetype> pointsBefore;
    for (Model::Keyword *keyword : chosen) {
        watched.append(keyword);
        pointsBefore.insert(keyword, keyword->snapshots().size());
    }
    Support::CancelSource stop;
    const Support::CancelRegistration stopped = cancel.onCancel([&stop] { stop.cancel(); });
    // The relay runs beside the refresh, under a stop source that either the end of the work or
    // the conversation's cancellation can trigger.
    auto relaying = relayRefreshProgress(progress, stop.token());
    auto refreshing = store().refreshKeywords(chosen);
    co_await refreshing;
    // The relay is stopped and awaited before the rows are built, so that no "still measuring"
    // message can follow the result.
    stop.cancel();
    co_await relaying;

    QList<MCP::MCPKeywordRow> rows;
    for (const QPointer<Model::Keyword> &keyword : watched) {
        // The null test must come first because the later ones dereference the keyword. The final
        // test compares history lengths: 5 points before and 6 after counts as refreshed, while 5
        // and 5 means that nothing new was recorded and the keyword is left out.
        if (!keyword || keyword->isDeleted() || store().isMeasurementFailed(*keyword) ||
            keyword->snapshots().size() <= pointsBefore.value(keyword.data()))
            continue;
        rows.append(m_queries.keywordRow(*keyword));
    }
    if (rows.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("None of these keywords could be measured, so their figures are "
                                                   "unchanged. Try again later."));
    AgentKeywordTable table{QStringLiteral("Just refreshed"), {}};
    for (const MCP::MCPKeywordRow &row : rows)
        table.rows.append(keywordTableCell(row));
    // The total comes from `watched`, which keeps its size even when keywords vanish during the
    // refresh. If 7 of 9 gained a point, the detail gives both numbers; if all did, it gives just
    // the one.
    const QString detail = rows.size() == watched.size()
                               ? QStringLiteral("Refreshed ") + countedText(rows.size(), QStringLiteral("keyword"))
                               : QStringLiteral("Refreshed ") + QString::number(rows.size()) + QStringLiteral(" of ") +
                                     countedText(watched.size(), QStringLiteral("keyword"));
    co_return AgentToolOutput{encodedJSON(rows), detail, AgentWidget(table), std::nullopt};
}

// --- The live App Store -----------------------------------------------------------------------------

AgentJSON AgentToolKit::appSearchRow(qsizetype index, const Model::AppStoreApp &app, const QSet<qint64> &tracked)
{
    // The position is the index plus one, so callers must pass the index within the ranked list.
    // The rating is rounded as text and then converted back, which keeps it a number in the JSON,
    // such as 4.3.
    return AgentJSON::object({{QStringLiteral("position"), qint64(index + 1)},
                              {QStringLiteral("appId"), app.trackId},
                              {QStringLiteral("name"), app.trackName},
                              {QStringLiteral("developer"), app.sellerName},
                              {QStringLiteral("category"), app.primaryGenreName},
                              {QStringLiteral("price"), app.formattedPrice},
                              {QStringLiteral("rating"), formattedRating(app.averageUserRating).toDouble()},
                              {QStringLiteral("ratingCount"), app.userRatingCount},
                              {QStringLiteral("alreadyTracked"), tracked.contains(app.trackId)}});
}

QCoro::Task<AgentToolOutput> AgentToolKit::searchApps(AgentJSON::Object arguments, Progress, Support::CancelToken)
{
    const std::optional<QString> query = AgentJSON::argumentString(QStringLiteral("query"), arguments);
    if (!query) {
        co_return AgentToolOutput{AgentJSON::object({{QStringLiteral("error"), QStringLiteral("A \"query\" is required.")}}),
                                  QStringLiteral("No query"), std::nullopt, std::nullopt};
    }
    // An absent limit gives 15, a limit of 0 gives 1 and a limit of 100 gives 30. The search below
    // asks for the full depth whatever the limit, which only decides how many results are kept.
    const qint64 limit = std::clamp<qint64>(integerArgument(QStringLiteral("limit"), arguments).value_or(15), 1, searchDepth);
    // The optional separates a failed search from one that succeeded and found nothing. The first
    // returns an error object, the second an empty array without a widget.
    std::optional<QList<Model::AppStoreApp>> found;
    try {
        const auto asked = Support::FetchContext::forUser("Assistant.searchApps");
        auto searching = m_workspace.appStoreClient.searchAppsMerged(*query, store().selectedCountry().code,
                                                                     searchDepth, asked);
        found = co_await searching;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (...) {
        found.reset();
    }
    if (!found) {
        co_return AgentToolOutput{
            AgentJSON::object({{QStringLiteral("error"), QStringLiteral("The App Store search failed. Try again in a moment.")}}),
            QStringLiteral("Search failed"), std::nullopt, std::nullopt};
    }
    const QList<Model::AppStoreApp> kept = found->mid(0, limit);
    QSet<qint64> tracked;
    try {
        for (const Model::TrackedApp *app : m_queries.queries().trackedApps())
            tracked.insert(app->trackId());
    } catch (...) {
        tracked.clear(); // an unreadable workspace marks nothing as tracked
    }
    AgentJSON::Array rows;
    AgentAppTable table{QStringLiteral("Ranking for ") + quotedText(*query), {}};
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Model::AppStoreApp &app = kept.at(i);
        rows.append(appSearchRow(i, app, tracked));
        AgentAppCell cell;
        cell.appId = app.trackId;
        cell.name = app.trackName;
        cell.iconURL = app.artworkUrl100;
        cell.subtitle = u'#' + QString::number(i + 1) + QStringLiteral(" \u00B7 ") + app.sellerName;
        cell.rating = app.averageUserRating;
        cell.ratingCount = app.userRatingCount;
        cell.countryCode = store().selectedCountry().code;
        table.rows.append(cell);
    }
    AgentToolOutput output{AgentJSON(rows), countedText(kept.size(), QStringLiteral("app")) + QStringLiteral(" for ") + quotedText(*query),
                           std::nullopt, std::nullopt};
    if (!kept.isEmpty())
        output.widget = table;
    co_return output;
}

// Tries three readings of the text in order: a tracked app, a numeric store id, then a name to
// search for. The arguments are taken by value because they are needed after suspensions, when a
// caller's references might no longer be valid.
QCoro::Task<std::pair<qint64, QString>> AgentToolKit::resolveStoreApp(QString text, QString countryCode, Progress progress)
{
    try {
        const Model::TrackedApp *app = m_queries.queries().resolveApp(text);
        // A test app is passed over, so its text goes on to be tried as a store id or name. Only
        // WorkspaceError is taken to mean "not tracked"; other exceptions leave the function.
        if (app && !app->isTest())
            co_return std::pair<qint64, QString>{app->trackId(), app->name()};
    } catch (const Model::WorkspaceError &) {
        // Not a tracked app: an App Store id or name, below.
    }
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    bool isNumber = false;
    // The pattern admits digits with an optional sign and nothing else, so a name that merely
    // contains a number is searched for by name. Digits too large for 64 bits leave `isNumber`
    // false, and they are treated as a name as well.
    const qint64 id = wholeNumber.match(text).hasMatch() ? text.toLongLong(&isNumber) : 0;
    if (isNumber) {
        QList<Model::AppStoreApp> found;
        try {
            auto lookup = m_workspace.appStoreClient.lookupApps(QList<qint64>{id}, countryCode,
                                                                Support::FetchContext::forUser("Assistant.findApp"));
            found = co_await lookup;
        } catch (const Support::CancelledError &) {
            throw;
        } catch (...) {
            found.clear();
        }
        // A lookup that fails or finds nothing does not reject the id. The number is returned with
        // a plain label such as "App 123", so the caller can still request reviews for it.
        if (found.isEmpty())
            co_return std::pair<qint64, QString>{id, QStringLiteral("App ") + QString::number(id)};
        co_return std::pair<qint64, QString>{found.constFirst().trackId, found.constFirst().trackName};
    }
    progress(QStringLiteral("Finding ") + quotedText(text) + QStringLiteral(" on the App Store…"));
    QList<Model::AppStoreApp> found;
    try {
        const auto asked = Support::FetchContext::forUser("Assistant.findApp");
        // Up to five results are requested, but the first one is taken as the match. A failed
        // search and an empty one both end in the "Could not find" error.
        auto searching = m_workspace.appStoreClient.searchAppsMerged(text, countryCode, 5, asked);
        found = co_await searching;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (...) {
        found.clear();
    }
    if (found.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("Could not find an App Store app called \"") + text + QStringLiteral("\"."));
    co_return std::pair<qint64, QString>{found.constFirst().trackId, found.constFirst().trackName};
}

QCoro::Task<AgentToolOutput> AgentToolKit::readReviews(AgentJSON::Object arguments, Progress progress,
                                                       Support::CancelToken)
{
    const std::optional<QString> text = AgentJSON::argumentString(QStringLiteral("app"), arguments);
    if (!text)
        throw Model::WorkspaceError(QStringLiteral("An \"app\" is required: a tracked name, a store name, or an id."));
    const qint64 asked = integerArgument(QStringLiteral("limit"), arguments).value_or(25);
    // The page count follows the number asked for before it is clamped. The default of 25 reads 2
    // pages, 26 reads 3, and 100 also reads 3 but is then cut to 60 reviews.
    const int pages = asked >= 26 ? 3 : 2;
    const qint64 limit = std::clamp<qint64>(asked, 1, 60);
    // One storefront code, read before the first suspension, serves both the app lookup and the
    // reviews. A change of selection in between cannot mix two countries.
    const QString code = store().selectedCountry().code;
    auto resolving = resolveStoreApp(*text, code, progress);
    const std::pair<qint64, QString> resolved = co_await resolving;
    const qint64 id = resolved.first;
    const QString name = resolved.second;
    progress(QStringLiteral("Reading recent reviews for ") + name + QStringLiteral("…"));
    auto reading = m_workspace.appStoreClient.fetchRecentReviews(id, code, pages,
                                                              Support::FetchContext::forUser("Assistant.readReviews"));
    // Failures here are not caught, so they reach the caller as errors and are not presented as an
    // app without reviews.
    const QList<Services::AppReview> fetched = co_await reading;
    const QList<Services::AppReview> reviews = fetched.mid(0, limit);
    AgentJSON::Array rows;
    QList<AgentReviewCell> cells;
    for (const Services::AppReview &review : reviews) {
        rows.append(AgentJSON::object(
            {{QStringLiteral("date"), MCP::mcpDateString(review.date).value_or(QString())},
             {QStringLiteral("rating"), review.rating},
             {QStringLiteral("title"), review.title},
             {QStringLiteral("text"), review.content}}));
        // The widget shows only the first 12 reviews, falling back to the title when a review has
        // no body. Ratings below 4 are marked as complaints, so 3 stars is one and 4 is not.
        if (cells.size() < reviewCells) {
            AgentReviewCell cell;
            cell.text = review.content.isEmpty() ? review.title : review.content;
            cell.app = name;
            cell.rating = review.rating;
            cell.date = review.date;
            cell.isComplaint = review.rating < 4;
            cells.append(cell);
        }
    }
    // The note travels with the data so that whoever reads the JSON does not take the number of
    // reviews as a measure of the app's size or growth.
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("app"), name},
         {QStringLiteral("appId"), id},
         {QStringLiteral("note"), QStringLiteral("Newest first. Written reviews are far rarer than ratings and unevenly so: "
                                                 "never infer how busy or how fast-growing an app is from how many of "
                                                 "these there are.")},
         {QStringLiteral("reviews"), AgentJSON(rows)}});
    AgentToolOutput output{json, countedText(reviews.size(), QStringLiteral("review")) + QStringLiteral(" for ") + name,
                           std::nullopt, std::nullopt};
    if (!cells.isEmpty())
        output.widget = cells;
    co_return output;
}

} // namespace Velmora::Assistant
