#pragma once

#include "Model/WorkspaceError.h"
#include "Model/WorkspaceSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Model {

class Keyword;
class TrackedApp;

// Finds tracked apps and keywords from names, ids and terms given by the assistant and MCP clients.
// Main thread only. Failures throw WorkspaceError with the sentence to pass on; a failed fetch of the
// model context propagates unchanged. Nothing here changes the workspace.
class WorkspaceQueries final
{
public:
    explicit WorkspaceQueries(WorkspaceSource &store);

    // All tracked apps by ascending sortIndex.
    QList<TrackedApp *> trackedApps() const;
    // Blank → the selected app; a whole number → the app with that trackId; otherwise a case-insensitive
    // name match (exact first, then a single partial match).
    TrackedApp *resolveApp(const std::optional<QString> &text) const;
    // The app's first keyword (any storefront) whose text equals the trimmed term, ignoring case.
    Keyword *resolveKeyword(const std::optional<QString> &term, TrackedApp &app) const;
    // The app's keywords (every storefront, in the app's order) whose text is one of the terms, ignoring
    // case and surrounding white space; empty when none.
    QList<Keyword *> keywordsMatching(const QStringList &terms, TrackedApp &app) const;

    WorkspaceSource &store() const { return m_store; }

private:
    WorkspaceSource &m_store;
};

} // namespace Velmora::Model
