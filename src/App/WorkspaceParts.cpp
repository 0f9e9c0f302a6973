#include "App/WorkspaceParts.h"

#include "App/WorkspacePage.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/CreateTestAppSheet.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/AdsStores.h"
#include "Views/SearchAds/SearchAdsView.h"

namespace Velmora::App {

using Views::ContentView;

void WorkspaceParts::configure(ContentView::Parts &parts, Store::Workspace &workspace)
{
    Store::AppStore *storePointer = &workspace.store;
    Services::AppStoreClient *client = &workspace.appStoreClient;
    parts.sidebar = [storePointer](const ContentView::SidebarActions &actions, QWidget *parent) -> QWidget * {
        return new Views::AppSidebar(*storePointer, {actions.onAddApp, actions.onCreateTestApp, actions.onIdeaLab},
                                     parent);
    };
    // The keyword workspace brings its own toolbar row (toolbar and search field), so the frame's
    // separate toolbar slot stays empty. Suggestions, listing scores and Apple Ads plug into the
    // page's sources once their stores exist.
    parts.keywordWorkspace = [storePointer](const ContentView::WorkspaceActions &actions,
                                            QWidget *parent) -> QWidget * {
        return new WorkspacePage(*storePointer,
                                 {actions.onAddKeywords, actions.onShowSuggestions, actions.onOpenKeyword,
                                  actions.onShowASAReport, actions.onExplore},
                                 parent);
    };
    parts.sheets[Views::WorkspaceSheet::addApp] = [storePointer, client](Model::TrackedApp *,
                                                                         QWidget *parent) -> QDialog * {
        return new Views::AddAppSheet(*storePointer, *client, {}, parent);
    };
    parts.sheets[Views::WorkspaceSheet::addKeywords] = [storePointer](Model::TrackedApp *app,
                                                                     QWidget *parent) -> QDialog * {
        return new Views::AddKeywordsSheet(*storePointer, app, parent);
    };
    parts.sheets[Views::WorkspaceSheet::createTestApp] = [storePointer](Model::TrackedApp *,
                                                                       QWidget *parent) -> QDialog * {
        return new Views::CreateTestAppSheet(*storePointer, parent);
    };
    // Related searches, the market verdict and the ranked apps come with their own stores; until
    // then the detail shows their waiting states.
    parts.keywordDetail = [storePointer](Model::Keyword *keyword, std::function<void()> onClose,
                                         QWidget *parent) -> QWidget * {
        return new Views::KeywordDetailView(*storePointer, keyword, std::move(onClose), {}, parent);
    };
}

void WorkspaceParts::configureAds(ContentView::Parts &parts, Store::Workspace &workspace,
                                  std::function<void()> openSettings)
{
    const Views::AdsStores ads{workspace.store, workspace.asa, workspace.campaigns};
    parts.keywordWorkspace = [ads](const ContentView::WorkspaceActions &actions, QWidget *parent) -> QWidget * {
        return new WorkspacePage(ads.store,
                                 {actions.onAddKeywords, actions.onShowSuggestions, actions.onOpenKeyword,
                                  actions.onShowASAReport, actions.onExplore},
                                 parent, &ads);
    };
    parts.pages[Store::AppStore::GlobalPage::searchAds] = [ads, openSettings](QWidget *parent) -> QWidget * {
        return new Views::SearchAdsView(ads, openSettings, parent);
    };
    parts.sheets[Views::WorkspaceSheet::asaReport] = [ads](Model::TrackedApp *app, QWidget *parent) -> QDialog * {
        return new Views::ASAReportView(ads, app, parent);
    };
}

} // namespace Velmora::App
