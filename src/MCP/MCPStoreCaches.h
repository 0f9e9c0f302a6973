#pragma once

#include "MCP/MCPWorkspaceCaches.h"

namespace Velmora::Research {
class MonetizationStore;
class SpaceStore;
class SuggestionStore;
}
namespace Velmora::Services {
class DerivedCache;
}

namespace Velmora::MCP {

// The research caches as the workspace's stores hold them. An app's suggestions are the suggestion
// store's list of it, held now or cached within the last 12 hours; its space is the space store's
// analysis of it, held now or cached within the last 7 days; a phrase's market is the monetization
// store's read of it, held now or cached within the last 7 days, its answers weighing the phrase's
// related searches cached within the last day.
class MCPStoreCaches final : public MCPWorkspaceCaches
{
public:
    // The stores and the cache must outlive the caches.
    MCPStoreCaches(const Research::SuggestionStore &suggestions, const Research::SpaceStore &spaces,
                   const Research::MonetizationStore &monetization, const Services::DerivedCache &derivedCache);

    std::optional<MarketRead> monetization(const QString &phrase, const QString &countryCode) const override;
    std::optional<MCPSpace> space(const Model::TrackedApp &app) const override;
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &app) const override;

private:
    const Research::SuggestionStore &m_suggestions;
    const Research::SpaceStore &m_spaces;
    const Research::MonetizationStore &m_monetization;
    const Services::DerivedCache &m_derivedCache;
};

} // namespace Velmora::MCP
