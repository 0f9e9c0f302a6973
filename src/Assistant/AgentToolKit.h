#pragma once

#include "Assistant/AgentTool.h"
#include "MCP/MCPWorkspaceQueries.h"
#include "SearchAds/ASAValues.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <utility>

namespace Velmora::Model {
class Keyword;
class TrackedApp;
struct AppGenre;
struct AppKeywordRank;
struct AppStoreApp;
enum class ChartFeed;
}
namespace Velmora::Research {
struct IdeaComponent;
}
namespace Velmora::Support {
class Clock;
}
namespace Velmora::MCP {
class MCPWorkspaceCaches;
}
namespace Velmora::SearchAds {
class ASAStore;
class ASACampaignStore;
struct ASAChange;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
struct Workspace;
}

namespace Velmora::Assistant {

// The assistant's 41 tools over the workspace: the fixed table offered to the model, the change
// previews shown before a change runs, and the bodies. Main thread only; keeps no state of its own
// beyond the stores it works on.
class AgentToolKit final : public AgentToolProvider
{
public:
    explicit AgentToolKit(Store::Workspace &workspace);
    // Reads the research caches through `caches` (tests script them), which must outlive the kit;
    // the progress relays of the long research tools pace themselves on `relayClock` (none: the
    // store's clock).
    AgentToolKit(Store::Workspace &workspace, const MCP::MCPWorkspaceCaches &caches,
                 std::shared_ptr<Support::Clock> relayClock = nullptr);
    ~AgentToolKit() override;
    AgentToolKit(const AgentToolKit &) = delete;
    AgentToolKit &operator=(const AgentToolKit &) = delete;

    // The 41 tools in the order offered, built once.
    static const QList<AgentTool> &tools();
    // The tool of exactly that name (case-sensitive), or none.
    static std::optional<AgentTool> findTool(const QString &name);

    QList<AgentTool> allTools() const override { return tools(); }
    std::optional<AgentTool> tool(const QString &name) const override { return findTool(name); }
    std::optional<AgentApprovalRequest> preview(const AgentTool &tool, const AgentJSON::Object &arguments) override;
    QCoro::Task<AgentToolOutput> run(AgentTool tool, AgentJSON::Object arguments, Progress progress,
                                     std::optional<AgentToolTarget> target, Support::CancelToken cancel) override;

    // One App Store search result as the assistant reads it: its place (from 1), id, name, developer,
    // category, price, rating to one decimal, rating count and whether it is tracked.
    static AgentJSON appSearchRow(qsizetype index, const Model::AppStoreApp &app, const QSet<qint64> &tracked);
    // The App Store id and name of the app `text` names: a tracked app (not a test app), an id looked
    // up (named "App <id>" when the look-up finds nothing), or the first of a search; throws when a
    // search finds nothing.
    QCoro::Task<std::pair<qint64, QString>> resolveStoreApp(QString text, QString countryCode, Progress progress);

    Store::Workspace &workspace() const { return m_workspace; }
    Store::AppStore &store() const;
    SearchAds::ASAStore &asa() const;
    SearchAds::ASACampaignStore &campaigns() const;
    const MCP::MCPWorkspaceQueries &queries() const { return m_queries; }

    // --- Rankings, charts, ideas, test apps, categories and the keyword export ------------------
    // Where export_keywords puts its text (the application's clipboard); without one it refuses.
    void setClipboard(std::shared_ptr<Store::KeywordClipboard> clipboard);

private:
    AgentToolOutput getRankingFor(const AgentJSON::Object &arguments) const;
    QCoro::Task<AgentToolOutput> scanRanking(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> getChartKeywords(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> getTopApps(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> analyzeIdea(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> extractKeywords(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    AgentToolOutput createTestApp(const AgentJSON::Object &arguments);
    AgentToolOutput getCategories(const AgentJSON::Object &arguments) const;
    AgentToolOutput getCategory(const AgentJSON::Object &arguments) const;
    QCoro::Task<AgentToolOutput> loadCategory(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    AgentToolOutput exportKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);

    // What the app's last ranking sweep found, its lists cut to `limit` (1-100).
    AgentToolOutput rankingFor(const Model::TrackedApp &app, qint64 limit) const;
    // One category as measured in the selected storefront.
    AgentToolOutput categoryOutput(const Model::AppGenre &genre) const;
    // The chart a "chart" text names: "paid" or "toppaid", "grossing" or "topgrossing" in any case;
    // anything else, or none, the free chart.
    static Model::ChartFeed chartArgument(const std::optional<QString> &text);
    // The genre a "category" text names: the exact name in any case, else the one name containing it;
    // throws the list of names when none or several do.
    static Model::AppGenre resolveCategory(const std::optional<QString> &text);
    // The genre of an optional "category" for the chart tools: the overall chart when it is absent or
    // names no single genre.
    static Model::AppGenre chartCategory(const AgentJSON::Object &arguments);
    // The first `limit` standings as term objects (positions only when `positions` and above 0).
    static AgentJSON rankingRows(const QList<Model::AppKeywordRank> &ranks, bool positions, qint64 limit,
                                 const QSet<QString> &tracked);
    // One app of a chart at zero-based `index`.
    AgentJSON chartAppRow(qsizetype index, const Model::AppStoreApp &app) const;
    // One niche of an idea analysis.
    static AgentJSON componentRow(const Research::IdeaComponent &component);
    // The lower-cased texts of the app's keywords in every storefront; empty for none.
    static QSet<QString> trackedSet(const Model::TrackedApp *app);

    std::shared_ptr<Store::KeywordClipboard> m_clipboard;

private:
    // The bodies that complete at once; each throws a WorkspaceError with the sentence for the model.
    AgentToolOutput listApps() const;
    AgentToolOutput listKeywords(const AgentJSON::Object &arguments) const;
    AgentToolOutput getKeyword(const AgentJSON::Object &arguments) const;
    AgentToolOutput getRankHistory(const AgentJSON::Object &arguments) const;
    AgentToolOutput getSpace(const AgentJSON::Object &arguments) const;
    AgentToolOutput getSuggestions(const AgentJSON::Object &arguments) const;
    AgentToolOutput getScreen() const;
    AgentToolOutput getCompetitors(const AgentJSON::Object &arguments) const;
    AgentToolOutput getTrending(const AgentJSON::Object &arguments) const;

    AgentToolOutput addKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    AgentToolOutput removeKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    AgentToolOutput tagKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    AgentToolOutput noteKeyword(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    QCoro::Task<AgentToolOutput> trackApp(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    AgentToolOutput untrackApp(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    AgentToolOutput goTo(const AgentJSON::Object &arguments);

    // The bodies that suspend: each awaits live work, most report progress, and the long ones stop
    // relaying it when `cancel` fires.
    QCoro::Task<AgentToolOutput> findSuggestions(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> findCompetitors(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> buildSpace(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> findTrending(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> exploreTerms(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> measureTerms(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> refreshKeywords(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> searchApps(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    QCoro::Task<AgentToolOutput> readReviews(AgentJSON::Object arguments, Progress progress, Support::CancelToken cancel);
    // Runs one of the store's long analyses for the app `arguments` names (`load` with the app and the
    // force flag, after the progress line opening + name + closing) and answers as `read` does for
    // it, its detail ending " for " + the name when `detailNamesApp`.
    using Load = std::function<QCoro::Task<>(Model::TrackedApp *app, bool force)>;
    using Read = AgentToolOutput (AgentToolKit::*)(const AgentJSON::Object &arguments) const;
    QCoro::Task<AgentToolOutput> discover(AgentJSON::Object arguments, Progress progress, QString opening,
                                          QString closing, Load load, Read read, bool detailNamesApp);
    // Every 0.7 s until cancelled (and once more when the cancel cut a wait short): the space
    // analysis's stage text of the app, or how many keywords a refresh still measures.
    QCoro::Task<> relaySpaceProgress(const Model::TrackedApp &app, Progress progress, Support::CancelToken cancel);
    QCoro::Task<> relayRefreshProgress(Progress progress, Support::CancelToken cancel);

    // Apple Ads: reads of the account and proposals of one change for the user to confirm. Nothing
    // here sends; each read loads only what the campaign store does not hold yet.
    QCoro::Task<AgentToolOutput> getCampaigns(AgentJSON::Object arguments, Progress progress);
    QCoro::Task<AgentToolOutput> getAdsPerformance(AgentJSON::Object arguments, Progress progress);
    QCoro::Task<AgentToolOutput> proposeAdKeywords(AgentJSON::Object arguments, Progress progress);
    QCoro::Task<AgentToolOutput> proposeAdChange(AgentJSON::Object arguments, Progress progress);
    QCoro::Task<AgentToolOutput> proposeAdCreation(AgentJSON::Object arguments, Progress progress);
    // Apple Ads is switched on, connected, and its credentials are complete.
    bool adsConnected() const;
    // Throws the proposals' not-connected sentence unless adsConnected().
    void requireAdsConnected() const;
    // The campaign "campaign" names (an id first, then a name, any case), reading the campaign list
    // once when the store holds none; throws the sentence naming what there is.
    QCoro::Task<SearchAds::ASACampaign> resolveCampaign(AgentJSON::Object arguments);
    // That campaign and its ad group "adGroup" names (the only one when there is one), after the
    // progress line "Reading <campaign>…".
    QCoro::Task<std::pair<SearchAds::ASACampaign, SearchAds::ASAAdGroup>> resolveAdGroup(AgentJSON::Object arguments,
                                                                                         Progress progress);
    // Makes the change the campaign store's pending one (replacing any other) and describes it for
    // the model, the transcript and the approval card. Sends nothing.
    AgentToolOutput preparedChangeOutput(const SearchAds::ASAChange &change);
    // An amount of money the model gave under `key`: none when absent, null or blank; throws
    // `refusal` unless it reads as a finite number above 0 and at most 1,000,000,000.
    static std::optional<double> moneyArgument(const QString &key, const AgentJSON::Object &arguments,
                                               const QString &refusal);

    // The app named by `app` (blank: the selected one).
    Model::TrackedApp &resolveApp(const AgentJSON::Object &arguments) const;
    // The app a change acts on: the one its preview resolved when there was a preview, else `app`.
    Model::TrackedApp &changedApp(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target) const;
    // The keywords the preview named, each still tracked by `app`; none when there was no preview.
    std::optional<QList<Model::Keyword *>> approvedKeywords(const std::optional<AgentToolTarget> &target,
                                                             const Model::TrackedApp &app) const;
    // Throws the save failure's sentence when the store could not save.
    void requireSaved(bool saved) const;

    Store::Workspace &m_workspace;
    std::unique_ptr<MCP::MCPWorkspaceCaches> m_ownCaches;
    MCP::MCPWorkspaceQueries m_queries;
    std::shared_ptr<Support::Clock> m_relayClock;
};

} // namespace Velmora::Assistant
