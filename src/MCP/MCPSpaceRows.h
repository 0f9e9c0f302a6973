#pragma once

#include "MCP/MCPRows.h"

#include <QString>

namespace Velmora::Research {
struct SpaceApp;
struct SpaceIntelligence;
}

namespace Velmora::MCP {

// An app of the space: its monetization row with `keywordsRankedIn` = its appearances.
MCPSpaceApp spaceAppRow(const Research::SpaceApp &app);
// How crowded the space is: the judged counts, the growing and stalled rivals, the own app's place,
// the verdict and the first 15 rivals with their momentum.
MCPCrowding crowdingRow(const Research::SpaceIntelligence &space);
// The whole space of the app called `appName`, its estimates read from the process's review rates.
MCPSpace spaceRow(const QString &appName, const Research::SpaceIntelligence &space);

} // namespace Velmora::MCP
