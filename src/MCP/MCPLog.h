#pragma once

#include <QLoggingCategory>

namespace Velmora::MCP {

// The bridge's diagnostics ("velmora.mcp").
Q_DECLARE_LOGGING_CATEGORY(mcpLog)

} // namespace Velmora::MCP
