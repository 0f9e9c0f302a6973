#pragma once

#include "MCP/MCPToolCatalog.h"
#include "MCP/MCPWorkspaceQueries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::MCP {

// The six read-only tools outside AI clients may call: their definitions, and the calls, which
// resolve the app and keyword named in the arguments and answer with rows as one line of JSON
// text plus the same value as structured content. Main thread only.
class MCPToolbox final : public MCPToolCatalog
{
public:
    MCPToolbox(Model::WorkspaceSource &store, const MCPWorkspaceCaches &caches);
    // The tools over the application's workspace: its store, and the research its stores hold.
    explicit MCPToolbox(Store::Workspace &workspace);
    ~MCPToolbox() override;

    // list_apps, list_keywords, get_keyword, get_rank_history, get_space, get_suggestions.
    QJsonArray tools() const override;
    QJsonObject call(const QString &name, const std::optional<MCPArguments> &arguments) override;

    // The answer's text item holds `text` as compact JSON (sorted keys, "/" unescaped); its
    // structured content is `structured`.
    static QJsonObject jsonResult(const QJsonValue &text, const QJsonObject &structured);

    const MCPWorkspaceQueries &queries() const { return m_queries; }

private:
    std::unique_ptr<MCPWorkspaceCaches> m_ownCaches;
    MCPWorkspaceQueries m_queries;
};

// The definitions alone, built once and shared: the same for every connection.
const QJsonArray &mcpToolDefinitions();

} // namespace Velmora::MCP
