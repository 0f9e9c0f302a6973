/*
 * Dispatches an assistant's tool call, given by name with JSON arguments, to the method that
 * carries it out against the shared workspace, and returns that method's output from a coroutine.
 * Tools that finish at once are matched by an if chain, while those that may suspend are looked up
 * in tables of member pointers and awaited. A call may also carry a target, the app and keywords
 * shown for approval. The helpers at the end turn that target back into live objects, refuse when
 * these no longer match, and turn a failed save into an error. Failures leave as WorkspaceError
 * exceptions.
 */
#include "Assistant/AgentToolKit.h"

#include "Assistant/AgentToolArguments.h"
#include "MCP/MCPStoreCaches.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"

namespace Velmora::Assistant {

namespace {

// Shared by the app check and the keyword check, so the wording covers both.
const QString changedSinceText = QStringLiteral(
    "The app or keywords shown for approval have changed since, so nothing was done. Call the tool again.");

} // namespace

// Builds its own caches from the workspace. m_queries is constructed from *m_ownCaches, and
// members initialize in declaration order, so m_ownCaches must stay declared ahead of m_queries in
// the class.
AgentToolKit::AgentToolKit(Store::Workspace &workspace)
    : m_workspace(workspace),
      m_ownCaches(std::make_unique<MCP::MCPStoreCaches>(workspace.suggestions, workspace.space, workspace.monetization,
                                                        workspace.store.derivedCache())),
      m_queries(workspace.store, *m_ownCaches), m_relayClock(workspace.store.clock())
{
}

// Works on the caller's caches and leaves m_ownCaches empty. A null relayClock falls back to the
// store's clock.
AgentToolKit::AgentToolKit(Store::Workspace &workspace, const MCP::MCPWorkspaceCaches &caches,
                           std::shared_ptr<Support::Clock> relayClock)
    : m_workspace(workspace), m_queries(workspace.store, caches),
      m_relayClock(relayClock ? std::move(relayClock) : workspace.store.clock())
{
}

// Defined here because destroying a unique_ptr needs the complete MCPStoreCaches type, which this
// file includes.
AgentToolKit::~AgentToolKit() = default;

Store::AppStore &AgentToolKit::store() const
{
    return m_workspace.store;
}

SearchAds::ASAStore &AgentToolKit::asa() const
{
    return m_workspace.asa;
}

SearchAds::ASACampaignStore &AgentToolKit::campaigns() const
{
    return m_workspace.campaigns;
}

// Names are matched exactly, including case. The parameters are taken by value so that they live
// in the coroutine frame across each suspension. The target reaches only the add, remove, tag,
// note, untrack and export keyword tools; a new tool that acts on approved items must be handed it
// too.
QCoro::Task<AgentToolOutput> AgentToolKit::run(AgentTool tool, AgentJSON::Object arguments, Progress progress,
                                               std::optional<AgentToolTarget> target, Support::CancelToken cancel)
{
    // The reference stays valid across the awaits because tool itself is held in the coroutine
    // frame.
    const QString &name = tool.name;
    if (name == QLatin1String("list_apps"))
        co_return listApps();
    if (name == QLatin1String("list_keywords"))
        co_return listKeywords(arguments);
    if (name == QLatin1String("get_keyword"))
        co_return getKeyword(arguments);
    if (name == QLatin1String("get_rank_history"))
        co_return getRankHistory(arguments);
    if (name == QLatin1String("get_space"))
        co_return getSpace(arguments);
    if (name == QLatin1String("get_suggestions"))
        co_return getSuggestions(arguments);
    if (name == QLatin1String("get_screen"))
        co_return getScreen();
    if (name == QLatin1String("get_competitors"))
        co_return getCompetitors(arguments);
    if (name == QLatin1String("get_trending"))
        co_return getTrending(arguments);
    if (name == QLatin1String("add_keywords"))
        co_return addKeywords(arguments, target);
    if (name == QLatin1String("remove_keywords"))
        co_return removeKeywords(arguments, target);
    if (name == QLatin1String("tag_keywords"))
        co_return tagKeywords(arguments, target);
    if (name == QLatin1String("note_keyword"))
        co_return noteKeyword(arguments, target);
    if (name == QLatin1String("untrack_app"))
        co_return untrackApp(arguments, target);
    if (name == QLatin1String("go_to"))
        co_return goTo(arguments);
    // Apple Ads: the account's reads and the proposals of one change.
    using AdsBody = QCoro::Task<AgentToolOutput> (AgentToolKit::*)(AgentJSON::Object, Progress);
    // Built once, on the first call that gets this far. These bodies take no cancel token, so
    // cancelling does not reach them through this call.
    static const QHash<QString, AdsBody> adsBodies{
        {QStringLiteral("get_campaigns"), &AgentToolKit::getCampaigns},
        {QStringLiteral("get_ads_performance"), &AgentToolKit::getAdsPerformance},
        {QStringLiteral("propose_ad_keywords"), &AgentToolKit::proposeAdKeywords},
        {QStringLiteral("propose_ad_change"), &AgentToolKit::proposeAdChange},
        {QStringLiteral("propose_ad_creation"), &AgentToolKit::proposeAdCreation},
    };
    // value() gives a null member pointer for a name not in the table, so the test fails and the
    // search goes on.
    if (const AdsBody body = adsBodies.value(name)) {
        // The arguments are moved only after a match; moving them earlier would leave the later
        // branches with emptied ones.
        auto running = (this->*body)(std::move(arguments), std::move(progress));
        AgentToolOutput output = co_await running;
        co_return output;
    }
    // The bodies that suspend, each held by name while it is awaited.
    using Suspending = QCoro::Task<AgentToolOutput> (AgentToolKit::*)(AgentJSON::Object, Progress, Support::CancelToken);
    static const QHash<QString, Suspending> suspending{
        {QStringLiteral("find_suggestions"), &AgentToolKit::findSuggestions},
        {QStringLiteral("find_competitors"), &AgentToolKit::findCompetitors},
        {QStringLiteral("build_space"), &AgentToolKit::buildSpace},
        {QStringLiteral("find_trending"), &AgentToolKit::findTrending},
        {QStringLiteral("explore_terms"), &AgentToolKit::exploreTerms},
        {QStringLiteral("measure_terms"), &AgentToolKit::measureTerms},
        {QStringLiteral("refresh_keywords"), &AgentToolKit::refreshKeywords},
        {QStringLiteral("search_apps"), &AgentToolKit::searchApps},
        {QStringLiteral("read_reviews"), &AgentToolKit::readReviews},
        {QStringLiteral("track_app"), &AgentToolKit::trackApp},
    };
    if (const Suspending body = suspending.value(name)) {
        auto running = (this->*body)(std::move(arguments), std::move(progress), std::move(cancel));
        AgentToolOutput output = co_await running;
        co_return output;
    }
    // Rankings, charts, ideas, test apps, categories and the keyword export.
    if (name == QLatin1String("get_ranking_for"))
        co_return getRankingFor(arguments);
    if (name == QLatin1String("create_test_app"))
        co_return createTestApp(arguments);
    if (name == QLatin1String("get_categories"))
        co_return getCategories(arguments);
    if (name == QLatin1String("get_category"))
        co_return getCategory(arguments);
    if (name == QLatin1String("export_keywords"))
        co_return exportKeywords(arguments, target);
    // Same signature as the suspending table above, consulted after the direct tools in between.
    static const QHash<QString, Suspending> research{
        {QStringLiteral("scan_ranking"), &AgentToolKit::scanRanking},
        {QStringLiteral("get_chart_keywords"), &AgentToolKit::getChartKeywords},
        {QStringLiteral("get_top_apps"), &AgentToolKit::getTopApps},
        {QStringLiteral("analyze_idea"), &AgentToolKit::analyzeIdea},
        {QStringLiteral("extract_keywords"), &AgentToolKit::extractKeywords},
        {QStringLiteral("load_category"), &AgentToolKit::loadCategory},
    };
    if (const Suspending body = research.value(name)) {
        auto running = (this->*body)(std::move(arguments), std::move(progress), std::move(cancel));
        AgentToolOutput output = co_await running;
        co_return output;
    }
    // Thrown inside the coroutine, so the caller meets it when awaiting the task.
    throw Model::WorkspaceError(QStringLiteral("Unknown tool: ") + name);
}

Model::TrackedApp &AgentToolKit::resolveApp(const AgentJSON::Object &arguments) const
{
    return *m_queries.queries().resolveApp(AgentJSON::argumentString(QStringLiteral("app"), arguments));
}

// Without a target, the app comes from the arguments. With one, the arguments are ignored and the
// approved id decides: if trackId is 42, app 42 is used even when the "app" text would now resolve
// to another.
Model::TrackedApp &AgentToolKit::changedApp(const AgentJSON::Object &arguments,
                                            const std::optional<AgentToolTarget> &target) const
{
    if (!target)
        return resolveApp(arguments);
    // A failure recorded in the target is reported in its own words, ahead of the general text.
    if (target->appFailure)
        throw Model::WorkspaceError(*target->appFailure);
    Model::TrackedApp *app = target->trackId ? store().trackedApp(*target->trackId) : nullptr;
    // A target without a trackId also ends here, as does an app that is found but already marked
    // deleted.
    if (!app || app->isDeleted())
        throw Model::WorkspaceError(changedSinceText);
    return *app;
}

// nullopt means there was no target, so the caller must choose the keywords itself; an empty list
// means a target that names none. Order and repeats of the ids are kept.
std::optional<QList<Model::Keyword *>> AgentToolKit::approvedKeywords(const std::optional<AgentToolTarget> &target,
                                                                       const Model::TrackedApp &app) const
{
    if (!target)
        return std::nullopt;
    if (target->keywordFailure)
        throw Model::WorkspaceError(*target->keywordFailure);
    QList<Model::Keyword *> keywords;
    for (const qint64 id : target->keywordIds) {
        auto *keyword = store().modelContext().object<Model::Keyword>(id);
        // One bad id rejects the whole list: with ids 3, 5 and 8, a deleted 5 means 3 and 8 are
        // not returned either. The null test must come first, since the others dereference the
        // keyword.
        if (!keyword || keyword->isDeleted() || keyword->app() != &app)
            throw Model::WorkspaceError(changedSinceText);
        keywords.append(keyword);
    }
    return keywords;
}

// Call it straight after the save, while lastError() still describes that attempt.
void AgentToolKit::requireSaved(bool saved) const
{
    if (saved)
        return;
    QString reason = store().modelContext().lastError().trimmed();
    // The message adds its own full stop, so "Disk full." becomes "Disk full" here and does not
    // end in two.
    if (reason.endsWith(u'.'))
        reason.chop(1);
    // Tested after the chop, so that a reason of just "." also gets the fallback text.
    if (reason.isEmpty())
        reason = QStringLiteral("the workspace could not be written");
    throw Model::WorkspaceError(QStringLiteral("The change could not be saved: ") + reason +
                                QStringLiteral(". Tell the user rather than repeating it."));
}

} // namespace Velmora::Assistant
