#pragma once

#include "MCP/MCPWorkspaceCaches.h"
#include "Model/WorkspaceSource.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace Velmora::Model {
class Keyword;
class ModelContainer;
class ModelContext;
class TrackedApp;
}

namespace Velmora::MCP::Testing {

// A small workspace on a real model store:
// - "Sleep Tracker" (111, selected): "sleep sounds" measured with three history points, tagged
//   "core" with notes; "white noise" never measured; "baby sleep" measured at position 0 and
//   demand 0, tagged "Core" and "baby".
// - "Sleep Journal" (222): a test app with no keywords.
// - "Focus Timer" (333): twelve keywords "focus 1" … "focus 12".
class WorkspaceFixture final : public Model::WorkspaceSource
{
public:
    // In a temporary folder, or at `databasePath` when one is given.
    explicit WorkspaceFixture(const QString &databasePath = {});
    ~WorkspaceFixture() override;

    Model::ModelContext &context() override;
    Model::TrackedApp *selectedApp() const override { return selected; }

    static QDateTime at(const char *isoUtc);

    Model::TrackedApp *sleepTracker = nullptr;
    Model::TrackedApp *sleepJournal = nullptr;
    Model::TrackedApp *focusTimer = nullptr;
    Model::TrackedApp *selected = nullptr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Model::ModelContainer> m_container;
};

// Caches that hold what a test puts in them.
class FakeCaches final : public MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &phrase, const QString &countryCode) const override;
    std::optional<MCPSpace> space(const Model::TrackedApp &app) const override;
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &app) const override;

    QHash<QString, MarketRead> reads; // by phrase + "|" + storefront
    std::optional<MCPSpace> spaceRow;
    QList<Suggestion> mined;
};

} // namespace Velmora::MCP::Testing
