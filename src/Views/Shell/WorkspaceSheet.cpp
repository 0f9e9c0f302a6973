/*
 * Turns each sheet into a text name and back, with the list of cases driving the reverse lookup. A
 * new case has to be added to both the switch and the list, or it cannot be found by its name.
 */
#include "Views/Shell/WorkspaceSheet.h"

namespace Velmora::Views {

QString rawValue(WorkspaceSheet sheet)
{
    switch (sheet) {
    case WorkspaceSheet::addApp: return QStringLiteral("addApp");
    case WorkspaceSheet::addKeywords: return QStringLiteral("addKeywords");
    case WorkspaceSheet::suggestions: return QStringLiteral("suggestions");
    case WorkspaceSheet::asaReport: return QStringLiteral("asaReport");
    case WorkspaceSheet::createTestApp: return QStringLiteral("createTestApp");
    case WorkspaceSheet::ideaLab: return QStringLiteral("ideaLab");
    case WorkspaceSheet::explore: return QStringLiteral("explore");
    }
    // Reached only by a value outside the enum, since the switch handles each case.
    return {};
}

std::optional<WorkspaceSheet> workspaceSheetFromRawValue(const QString &raw)
{
    for (WorkspaceSheet sheet : allWorkspaceSheets()) {
        // The comparison is exact and case-sensitive, so "AddApp" does not find addApp.
        if (rawValue(sheet) == raw)
            return sheet;
    }
    return std::nullopt;
}

const QList<WorkspaceSheet> &allWorkspaceSheets()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers.
    static const QList<WorkspaceSheet> all{WorkspaceSheet::addApp,        WorkspaceSheet::addKeywords,
                                           WorkspaceSheet::suggestions,   WorkspaceSheet::asaReport,
                                           WorkspaceSheet::createTestApp, WorkspaceSheet::ideaLab,
                                           WorkspaceSheet::explore};
    return all;
}

bool needsSelectedApp(WorkspaceSheet sheet)
{
    return sheet == WorkspaceSheet::addKeywords || sheet == WorkspaceSheet::suggestions
        || sheet == WorkspaceSheet::asaReport;
}

} // namespace Velmora::Views
