#pragma once

namespace Velmora::Model {

class ModelContext;
class TrackedApp;

// What workspace look-ups need from the application's store: its model context and the app the user
// has selected. The store implements it; tests use a small fake.
class WorkspaceSource
{
public:
    virtual ~WorkspaceSource() = default;
    virtual ModelContext &context() = 0;
    // The selected app, or nullptr when none is selected.
    virtual TrackedApp *selectedApp() const = 0;
};

} // namespace Velmora::Model
