/*
 * Turns the workspace model and the research caches into the row types the tools return. Stored
 * figures come from the Keyword and TrackedApp objects, and the monetization estimates, space and
 * suggestions come from MCPWorkspaceCaches; where a cache has nothing, the fields stay unset or
 * the list stays empty. keywordRow() is the common step behind both the keyword list and the
 * keyword detail.
 */
#include "MCP/MCPWorkspaceQueries.h"

#include "MCP/MCPRowBuilders.h"
#include "Model/DemandSource.h"
#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Velmora::MCP {

using Model::Keyword;
using Model::TrackedApp;

namespace {

// Negative model values mean there is no figure: -1 becomes none, while 0 is a real value and is
// kept.
std::optional<qint64> figure(int value)
{
    return value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

// A limit of 0 or -5 becomes 1 and a missing one becomes `fallback`. Callers still have to cap the
// result at the list's size.
qsizetype boundedLimit(std::optional<qint64> limit, qint64 fallback)
{
    return qsizetype(std::max<qint64>(1, limit.value_or(fallback)));
}

// The keyword table's order a tool's sort name selects; opportunity for none or an unknown name.
Store::AppStore::KeywordSort keywordSort(const QString &name)
{
    using Sort = Store::AppStore::KeywordSort;
    static const QHash<QString, Sort> sorts = {
        {QStringLiteral("demand"), Sort::demand},     {QStringLiteral("difficulty"), Sort::difficulty},
        {QStringLiteral("position"), Sort::position}, {QStringLiteral("revenue"), Sort::mrr},
        {QStringLiteral("recent"), Sort::recent},     {QStringLiteral("alphabetical"), Sort::alphabetical},
    };
    // Lower-casing makes "Demand" match. "opportunity" has no entry of its own and gets its order
    // from this default.
    return sorts.value(name.toLower(), Sort::opportunity);
}

} // namespace

// `caches` is held by reference, so it must outlive this object.
MCPWorkspaceQueries::MCPWorkspaceQueries(Model::WorkspaceSource &store, const MCPWorkspaceCaches &caches)
    : m_queries(store), m_caches(caches)
{
}

QList<MCPAppSummary> MCPWorkspaceQueries::listApps() const
{
    QList<MCPAppSummary> rows;
    const QList<TrackedApp *> apps = m_queries.trackedApps();
    for (const TrackedApp *app : apps) {
        // The values are given by position and must keep the order of MCPAppSummary's members.
        rows.append(MCPAppSummary{app->trackId(), app->name(), app->sellerName(), app->bundleId(), app->genre(),
                                  app->countryCode(), app->isTest(), qint64(app->keywords().size()),
                                  qint64(app->ratingCount()), app->averageRating(), mcpDateString(app->dateAdded())});
    }
    return rows;
}

MCPKeywordRow MCPWorkspaceQueries::keywordRow(const Keyword &keyword) const
{
    MCPKeywordRow row;
    row.term = keyword.text();
    row.country = keyword.countryCode();
    row.demand = figure(keyword.currentDemand());
    row.popularity = figure(keyword.currentPopularity());
    row.difficulty = figure(keyword.currentDifficulty());
    row.opportunity = figure(keyword.opportunity());
    // Ranks count from 1; anything lower leaves the position unset, which the tools describe as
    // not ranking.
    if (keyword.currentPosition() >= 1)
        row.position = keyword.currentPosition();
    // The test is on the optional and not on its value, so a change of 0 is reported as 0 and not
    // as missing.
    if (const std::optional<int> change = keyword.weeklyChange())
        row.weeklyChange = *change;
    row.competingApps = keyword.rankedAppsTotal();
    if (const std::optional<QString> label = keyword.confidenceLabel())
        row.confidence = label->toLower();
    row.demandSource = Model::demandSourceLabel(keyword.demandSource());
    row.tags = keyword.tags();
    if (!keyword.notes().isEmpty())
        row.notes = keyword.notes();
    row.lastUpdatedAt = mcpDateString(keyword.lastUpdated());
    // The read is looked up by phrase and storefront, so the same term tracked in two countries
    // can show different estimates.
    if (const auto read = m_caches.monetization(keyword.text(), keyword.countryCode())) {
        row.estDailyDownloads = read->estDailyDownloads;
        row.estMonthlyRevenue = read->estMonthlyRevenue;
    }
    return row;
}

QList<MCPKeywordRow> MCPWorkspaceQueries::listKeywords(const TrackedApp &app, const std::optional<QString> &sort,
                                                       std::optional<qint64> limit,
                                                       const std::optional<QString> &tag) const
{
    // An empty tag is treated like none and filters nothing.
    const QString wantedTag = tag.value_or(QString()).toLower();
    QList<Keyword *> keywords = app.keywords();
    if (!wantedTag.isEmpty()) {
        // Only the local list of pointers shrinks; the app keeps its keywords. A keyword without
        // tags is removed too, as none_of is true for an empty list.
        keywords.removeIf([&](const Keyword *keyword) {
            const QStringList tags = keyword->tags();
            return std::none_of(tags.begin(), tags.end(), [&](const QString &t) { return t.toLower() == wantedTag; });
        });
    }
    // Makes the lookup the sort uses for one estimate, chosen by a pointer to member. Downloads
    // are stored as qint64 and revenue as double, and both come out as optional<double>; a read
    // without that figure stays none and does not turn into 0.
    const auto estimate = [this](auto member) {
        return [this, member](const QString &term, const QString &countryCode) -> std::optional<double> {
            const auto read = m_caches.monetization(term, countryCode);
            return read ? std::optional<double>((*read).*member) : std::nullopt;
        };
    };
    // Sorting has to come before the limit, so that the rows kept are the first ones in the
    // requested order.
    keywords = Store::AppStore::sortedKeywords(keywords, keywordSort(sort.value_or(QString())),
                                               estimate(&MCPWorkspaceCaches::MarketRead::estDailyDownloads),
                                               estimate(&MCPWorkspaceCaches::MarketRead::estMonthlyRevenue));
    QList<MCPKeywordRow> rows;
    // With 12 keywords, a limit of 200 gives 12 rows and a limit of 0 gives 1; with no keywords
    // the count is 0.
    const qsizetype count = std::min(boundedLimit(limit, 50), keywords.size());
    for (qsizetype i = 0; i < count; ++i)
        rows.append(keywordRow(*keywords.at(i)));
    return rows;
}

MCPKeywordDetail MCPWorkspaceQueries::keywordDetail(const Keyword &keyword, const TrackedApp &app) const
{
    MCPKeywordDetail detail;
    detail.keyword = keywordRow(keyword);
    detail.app = app.name();
    if (const auto read = m_caches.monetization(keyword.text(), keyword.countryCode())) {
        // Calling an empty std::function would throw, so the answers are left empty instead. The
        // figures go in raw, without figure(), so a negative value is passed on as it is.
        if (read->bottomLine)
            detail.bottomLine = read->bottomLine(keyword.currentDemand(), keyword.currentDifficulty());
        // first() must not be asked for more than the list holds, hence the min: 3 apps give 3, 25
        // give 10. The requests are capped at 8 in the same way.
        detail.topCompetitors = read->apps.first(std::min<qsizetype>(10, read->apps.size()));
        detail.typicalPrice = read->typicalPrice;
        detail.userRequests = read->requests.first(std::min<qsizetype>(8, read->requests.size()));
    }
    // Set even when no monetization read is cached, as it comes from the keyword itself.
    detail.historyPoints = keyword.snapshots().size();
    return detail;
}

QList<MCPSnapshotPoint> MCPWorkspaceQueries::rankHistory(const Keyword &keyword, std::optional<qint64> limit) const
{
    QList<Model::RankSnapshot> history = keyword.history();
    // With 30 points, a limit of 7 keeps the last 7, still oldest first. A limit of 0 or less
    // keeps the whole history, unlike boundedLimit(), which would make it 1.
    if (limit && *limit >= 1 && *limit < history.size())
        history = history.last(qsizetype(*limit));
    QList<MCPSnapshotPoint> points;
    for (const Model::RankSnapshot &snapshot : std::as_const(history))
        points.append(snapshotPoint(snapshot));
    return points;
}

std::optional<MCPSpace> MCPWorkspaceQueries::space(const TrackedApp &app) const
{
    return m_caches.space(app);
}

QList<MCPSuggestion> MCPWorkspaceQueries::suggestions(const TrackedApp &app, std::optional<qint64> limit) const
{
    // Collected once up front, so each suggestion needs only a hash lookup. The phrases are
    // lower-cased on both sides, and one phrase tracked in several storefronts is a single entry.
    QSet<QString> tracked;
    const QList<Keyword *> keywords = app.keywords();
    for (const Keyword *keyword : keywords)
        tracked.insert(keyword->text().toLower());
    QList<MCPSuggestion> rows;
    // Suggestions that are not loaded and a mining that found nothing both end as an empty list
    // here.
    const QList<MCPWorkspaceCaches::Suggestion> cached = m_caches.suggestions(app).value_or(QList<MCPWorkspaceCaches::Suggestion>());
    const qsizetype count = std::min(boundedLimit(limit, 40), cached.size());
    for (qsizetype i = 0; i < count; ++i) {
        const auto &suggestion = cached.at(i);
        // Tracked phrases are marked and not dropped, so they count towards the limit.
        rows.append(MCPSuggestion{suggestion.text, suggestion.frequency, suggestion.mapped,
                                  tracked.contains(suggestion.text.toLower())});
    }
    return rows;
}

} // namespace Velmora::MCP
