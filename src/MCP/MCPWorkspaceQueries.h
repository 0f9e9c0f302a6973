#pragma once

#include "MCP/MCPRows.h"
#include "MCP/MCPWorkspaceCaches.h"
#include "Model/WorkspaceQueries.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Model {
class Keyword;
class TrackedApp;
class WorkspaceSource;
}

namespace Velmora::MCP {

// The workspace as MCP rows: the tracked apps, their keywords with their figures and history,
// and what the research caches hold. Main thread only; nothing here changes the workspace.
class MCPWorkspaceQueries final
{
public:
    MCPWorkspaceQueries(Model::WorkspaceSource &store, const MCPWorkspaceCaches &caches);

    const Model::WorkspaceQueries &queries() const { return m_queries; }

    // Every tracked app in the user's order. A failed fetch is thrown on.
    QList<MCPAppSummary> listApps() const;
    MCPKeywordRow keywordRow(const Model::Keyword &keyword) const;
    // The app's keywords of every storefront: only those carrying `tag` (ignoring case) when one is
    // given, in the keyword table's order named by `sort` (opportunity for none or an unknown
    // name), at most `limit` (50 when none, at least 1).
    QList<MCPKeywordRow> listKeywords(const Model::TrackedApp &app, const std::optional<QString> &sort,
                                      std::optional<qint64> limit, const std::optional<QString> &tag) const;
    MCPKeywordDetail keywordDetail(const Model::Keyword &keyword, const Model::TrackedApp &app) const;
    // Oldest first; a limit of 1 or more keeps only that many of the latest points.
    QList<MCPSnapshotPoint> rankHistory(const Model::Keyword &keyword, std::optional<qint64> limit) const;
    std::optional<MCPSpace> space(const Model::TrackedApp &app) const;
    // The cached suggestions in order, at most `limit` (40 when none, at least 1).
    QList<MCPSuggestion> suggestions(const Model::TrackedApp &app, std::optional<qint64> limit) const;

private:
    Model::WorkspaceQueries m_queries;
    const MCPWorkspaceCaches &m_caches;
};

} // namespace Velmora::MCP
