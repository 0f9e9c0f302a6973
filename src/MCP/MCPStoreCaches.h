#pragma once

#include "MCP/MCPWorkspaceCaches.h"

namespace Velmora::Research {
class SuggestionStore;
}

namespace Velmora::MCP {

// The research caches as the workspace's stores hold them. An app's suggestions are the suggestion
// store's list of it, held now or cached within the last 12 hours. Monetization reads and space
// analyses answer "not loaded": no store holds monetization reads yet, and the space store keeps
// each analysis only in its stored form, which nothing reads into rows yet.
class MCPStoreCaches final : public MCPWorkspaceCaches
{
public:
    // The store must outlive the caches.
    explicit MCPStoreCaches(const Research::SuggestionStore &suggestions);

    std::optional<MarketRead> monetization(const QString &phrase, const QString &countryCode) const override;
    std::optional<MCPSpace> space(const Model::TrackedApp &app) const override;
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &app) const override;

private:
    const Research::SuggestionStore &m_suggestions;
};

} // namespace Velmora::MCP
