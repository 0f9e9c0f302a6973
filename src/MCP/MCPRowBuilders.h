#pragma once

#include "MCP/MCPRows.h"

#include <QDateTime>

#include <optional>

namespace Velmora::Model {
class RankSnapshot;
}
namespace Velmora::Services {
struct ComplaintTheme;
struct FeatureRequest;
}

namespace Velmora::MCP {

// The one date text of rows and tool answers: ISO 8601 in UTC, whole seconds, "Z". None stays none.
std::optional<QString> mcpDateString(const std::optional<QDateTime> &date);

// "Subscription", "One-time IAP", "Paid upfront" or "Free" for a monetization model's stored name
// ("subscription", "freemium", "paid", "free"); any other name reads as "Free".
QString businessModelLabel(const QString &model);

MCPSnapshotPoint snapshotPoint(const Model::RankSnapshot &snapshot);
MCPRequest requestRow(const Services::FeatureRequest &request);
// Its first four examples.
MCPTheme themeRow(const Services::ComplaintTheme &theme);

} // namespace Velmora::MCP
