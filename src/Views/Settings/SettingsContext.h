#pragma once

namespace Velmora::Model {
class AppSettings;
}
namespace Velmora::Store {
struct Workspace;
}
namespace Velmora::MCP {
class MCPBridge;
}

namespace Velmora::Views {

// What the settings window reads and writes: the one settings object, the workspace's stores (the
// Apple Ads connection, the usage-event sender of the workspace store) and the MCP bridge, all
// owned by the application for as long as it runs. The window never makes a store of its own.
struct SettingsContext
{
    Model::AppSettings &settings;
    Store::Workspace &workspace;
    // None where the bridge is not built (some tests).
    MCP::MCPBridge *bridge = nullptr;
};

} // namespace Velmora::Views
