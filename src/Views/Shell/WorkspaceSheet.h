#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Views {

// The sheets of the workspace window; only the workspace frame holds one.
enum class WorkspaceSheet { addApp, addKeywords, suggestions, asaReport, createTestApp, ideaLab, explore };

// The case name, which is also the sheet's identity.
QString rawValue(WorkspaceSheet sheet);
// None for a text that names no sheet.
std::optional<WorkspaceSheet> workspaceSheetFromRawValue(const QString &raw);
const QList<WorkspaceSheet> &allWorkspaceSheets();
// The sheets whose content is built for the selected app (empty while none is selected).
bool needsSelectedApp(WorkspaceSheet sheet);

} // namespace Velmora::Views
