#pragma once

#include "Assistant/AgentWidget.h"
#include "MCP/MCPRows.h"

#include <QList>
#include <QString>

namespace Velmora::Assistant {

// Short figure texts for the assistant's widgets and the listing report, in the user's current
// number format: "$1.3K", "$2.5M", "9,999", "13K", "1.2M". The band (K, M) is chosen from the
// magnitude before rounding, so 999,960 dollars reads "$1,000K".
QString compactMoneyText(double amount);
QString compactNumberText(qint64 count);

// The metric cells of one keyword: demand, difficulty, opportunity and position, then the
// estimated downloads and revenue when the row has them.
QList<AgentMetricCell> keywordMetricCells(const MCP::MCPKeywordRow &row);
// One keyword's row of a keyword table widget.
AgentKeywordCell keywordTableCell(const MCP::MCPKeywordRow &row);

} // namespace Velmora::Assistant
