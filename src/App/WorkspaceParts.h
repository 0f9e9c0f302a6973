#pragma once

#include "Views/Shell/ContentView.h"

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::App {

// The views the workspace frame places: the sidebar, the keyword workspace with its toolbar, the
// keyword detail and the sheets that exist.
class WorkspaceParts final
{
public:
    WorkspaceParts() = delete;
    static void configure(Views::ContentView::Parts &parts, Store::Workspace &workspace);
    // The Apple Ads screens: the Search Ads page, the search-term report sheet, and the keyword
    // workspace again with the toolbar's Apple Ads state and the table's push-to-ads sheet.
    // openSettings opens the settings window.
    static void configureAds(Views::ContentView::Parts &parts, Store::Workspace &workspace,
                             std::function<void()> openSettings);
};

} // namespace Velmora::App
