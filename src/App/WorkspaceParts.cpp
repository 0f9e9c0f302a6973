#include "App/WorkspaceParts.h"

#include "Store/AppStore.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/CreateTestAppSheet.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/ToolbarSources.h"

namespace Velmora::App {

using Views::ContentView;

void WorkspaceParts::configure(ContentView::Parts &parts, Store::AppStore &store)
{
    Store::AppStore *storePointer = &store;
    parts.sidebar = [storePointer](const ContentView::SidebarActions &actions, QWidget *parent) -> QWidget * {
        return new Views::AppSidebar(*storePointer, {actions.onAddApp, actions.onCreateTestApp, actions.onIdeaLab},
                                     parent);
    };
    parts.toolbar = [storePointer](const ContentView::WorkspaceActions &actions, QWidget *parent) -> QWidget * {
        // Suggestions, listing scores and Apple Ads plug in here once their stores exist.
        auto *sources = new Views::ToolbarSources;
        auto *toolbar = new Views::MainToolbar(
            *storePointer, *sources,
            {actions.onAddKeywords, actions.onShowSuggestions, actions.onShowASAReport, actions.onExplore}, parent);
        sources->setParent(toolbar);
        return toolbar;
    };
    parts.sheets[Views::WorkspaceSheet::addApp] = [storePointer](Model::TrackedApp *, QWidget *parent) -> QDialog * {
        return new Views::AddAppSheet(*storePointer, {}, parent);
    };
    parts.sheets[Views::WorkspaceSheet::createTestApp] = [storePointer](Model::TrackedApp *,
                                                                       QWidget *parent) -> QDialog * {
        return new Views::CreateTestAppSheet(*storePointer, parent);
    };
}

} // namespace Velmora::App
