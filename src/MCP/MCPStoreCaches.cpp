#include "MCP/MCPStoreCaches.h"

#include "MCP/MCPSpaceRows.h"
#include "Model/TrackedApp.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"

namespace Velmora::MCP {

MCPStoreCaches::MCPStoreCaches(const Research::SuggestionStore &suggestions, const Research::SpaceStore &spaces)
    : m_suggestions(suggestions), m_spaces(spaces)
{
}

std::optional<MCPWorkspaceCaches::MarketRead> MCPStoreCaches::monetization(const QString &, const QString &) const
{
    return std::nullopt;
}

std::optional<MCPSpace> MCPStoreCaches::space(const Model::TrackedApp &app) const
{
    const std::optional<Research::SpaceIntelligence> analysis = m_spaces.space(app);
    if (!analysis)
        return std::nullopt;
    return spaceRow(app.name(), *analysis);
}

std::optional<QList<MCPWorkspaceCaches::Suggestion>> MCPStoreCaches::suggestions(const Model::TrackedApp &app) const
{
    const std::optional<Research::SuggestionStore::Suggestions> held = m_suggestions.cachedSuggestions(app);
    if (!held)
        return std::nullopt;
    QList<Suggestion> rows;
    rows.reserve(held->size());
    for (const Research::KeywordSuggestion &suggestion : *held)
        rows.append(Suggestion{suggestion.text, suggestion.frequency, suggestion.mapped});
    return rows;
}

} // namespace Velmora::MCP
