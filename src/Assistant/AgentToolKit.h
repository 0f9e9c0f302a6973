#pragma once

#include "Assistant/AgentTool.h"
#include "MCP/MCPWorkspaceQueries.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace Velmora::Model {
class Keyword;
class TrackedApp;
}
namespace Velmora::MCP {
class MCPWorkspaceCaches;
}
namespace Velmora::SearchAds {
class ASAStore;
class ASACampaignStore;
}
namespace Velmora::Store {
class AppStore;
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
    // Reads the research caches through `caches` (tests script them); must outlive the kit.
    AgentToolKit(Store::Workspace &workspace, const MCP::MCPWorkspaceCaches &caches);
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
                                     std::optional<AgentToolTarget> target) override;

    Store::Workspace &workspace() const { return m_workspace; }
    Store::AppStore &store() const;
    SearchAds::ASAStore &asa() const;
    SearchAds::ASACampaignStore &campaigns() const;
    const MCP::MCPWorkspaceQueries &queries() const { return m_queries; }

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
    QCoro::Task<AgentToolOutput> trackApp(AgentJSON::Object arguments, Progress progress);
    AgentToolOutput untrackApp(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target);
    AgentToolOutput goTo(const AgentJSON::Object &arguments);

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
};

} // namespace Velmora::Assistant
