#pragma once

#include "Views/Shell/ContentView.h"

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::App {

// The views the workspace frame places: the sidebar, the keyword workspace with its toolbar, the
// keyword detail and the sheets that exist.
class WorkspaceParts final
{
public:
    WorkspaceParts() = delete;
    static void configure(Views::ContentView::Parts &parts, Store::AppStore &store);
};

} // namespace Velmora::App
