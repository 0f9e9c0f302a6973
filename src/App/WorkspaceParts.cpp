/*
 * Fills the workspace frame's slots with factories for its pages, sheets and panels. Each factory
 * keeps a pointer to the workspace and builds a new view under the parent it is given whenever the
 * frame calls it. The general set comes first and the Apple Ads set goes on top, replacing the
 * keyword workspace's factory, so the order of the two calls matters. The workspace has to outlive
 * both the factories and the views they build.
 */
#include "App/WorkspaceParts.h"

#include "App/WorkspacePage.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/CreateTestAppSheet.h"
#include "Views/Chrome/GuiKeywordClipboard.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/SuggestionsSheet.h"
#include "Views/Market/CategoriesRoot.h"
#include "Views/Market/CompetitorKeywordsSheet.h"
#include "Views/Rankings/ExploreSheet.h"
#include "Views/Rankings/IdeaLabSheet.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/SearchAdsView.h"
#include "Views/Trending/TrendingChartsView.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/TutorialView.h"

namespace Velmora::App {

using Views::ContentView;

// Sets every slot but the Search Ads page and the search-term report sheet, which stay unset
// unless configureAds runs too. Calling it after configureAds would put back the keyword workspace
// without the push-to-ads sheet.
void WorkspaceParts::configure(ContentView::Parts &parts, Store::Workspace &workspace)
{
    // The lambdas copy this pointer, so they stay usable after this function returns, as long as
    // the workspace itself lives.
    Store::Workspace *stores = &workspace;
    parts.sidebar = [stores](const ContentView::SidebarActions &actions, QWidget *parent) -> QWidget * {
        return new Views::AppSidebar(*stores, {actions.onAddApp, actions.onCreateTestApp, actions.onIdeaLab},
                                     parent);
    };
    // The keyword workspace brings its own toolbar row (toolbar and search field), so the frame's
    // separate toolbar slot stays empty.
    parts.keywordWorkspace = [stores](const ContentView::WorkspaceActions &actions,
                                            QWidget *parent) -> QWidget * {
        // The actions are passed by position, so their order must match the fields of
        // WorkspacePage::Actions. Leaving out the last argument keeps adsScreens false, and the
        // table then gets no push-to-ads sheet.
        return new WorkspacePage(*stores,
                                 {actions.onAddKeywords, actions.onShowSuggestions, actions.onOpenKeyword,
                                  actions.onShowASAReport, actions.onExplore, actions.onExtractCompetitor},
                                 parent);
    };
    // The categories page brings its own toolbar row; it opens on the overview of every category.
    parts.pages[Store::AppStore::GlobalPage::categories] = [stores](QWidget *parent) -> QWidget * {
        return new Views::CategoriesRoot(*stores, parent);
    };
    // A slot of its own because this sheet also needs the competitor, which the factories in
    // parts.sheets have no argument for.
    parts.competitorSheet = [stores](Model::TrackedApp *app, const Research::Competitor &competitor,
                                     QWidget *parent) -> QDialog * {
        return new Views::CompetitorKeywordsSheet(*stores, app, competitor, parent);
    };
    // Entries in parts.sheets share one signature, so a sheet that does not depend on an app, like
    // this one, leaves the app argument unnamed.
    parts.sheets[Views::WorkspaceSheet::addApp] = [stores](Model::TrackedApp *,
                                                                         QWidget *parent) -> QDialog * {
        return new Views::AddAppSheet(*stores, {}, parent);
    };
    parts.sheets[Views::WorkspaceSheet::addKeywords] = [stores](Model::TrackedApp *app,
                                                                     QWidget *parent) -> QDialog * {
        // Kept in a local so the reset callback is attached before the frame receives the sheet.
        // The callback resets the app the sheet reports, not the one captured when the sheet was
        // opened.
        auto *sheet = new Views::AddKeywordsSheet(*stores, app, parent);
        // Keywords just added change what is worth suggesting: the next suggestions load mines again.
        sheet->setSuggestionsReset([stores](Model::TrackedApp &added) { stores->suggestions.resetSuggestions(added); });
        return sheet;
    };
    parts.sheets[Views::WorkspaceSheet::suggestions] = [stores](Model::TrackedApp *app,
                                                                     QWidget *parent) -> QDialog * {
        return new Views::SuggestionsSheet(*stores, app, parent);
    };
    parts.sheets[Views::WorkspaceSheet::explore] = [stores](Model::TrackedApp *, QWidget *parent) -> QDialog * {
        return new Views::ExploreSheet(*stores, parent);
    };
    parts.sheets[Views::WorkspaceSheet::ideaLab] = [stores](Model::TrackedApp *, QWidget *parent) -> QDialog * {
        return new Views::IdeaLabSheet(*stores, parent);
    };
    parts.sheets[Views::WorkspaceSheet::createTestApp] = [stores](Model::TrackedApp *,
                                                                       QWidget *parent) -> QDialog * {
        return new Views::CreateTestAppSheet(*stores, parent);
    };
    // The detail reads related searches and the market from the stores and embeds the live list of
    // the apps ranking for the keyword, whose rows copy mined keywords to the clipboard.
    auto clipboard = std::make_shared<Views::GuiKeywordClipboard>();
    // The clipboard is shared by this factory and the trending page's below, so both copy to the
    // same object, and it lives as long as either still holds it. The keyword workspace does not
    // use it: WorkspacePage makes its own.
    parts.keywordDetail = [stores, clipboard](Model::Keyword *keyword, std::function<void()> onClose,
                                              QWidget *parent) -> QWidget * {
        // A factory inside a factory: the detail view gets the means to build the ranked list, and
        // supplies the term, country and own app when it does. Capturing by value keeps it valid
        // after the outer call has returned.
        auto rankedApps = [stores, clipboard](const QString &term, const QString &country, Model::TrackedApp *ownApp,
                                              QWidget *listParent) -> QWidget * {
            return new Views::RankedAppsList(*stores, clipboard, term, country, ownApp, listParent);
        };
        // onClose is this call's own copy, so it can be moved into the view without affecting a
        // later detail.
        return new Views::KeywordDetailView(*stores, keyword, std::move(onClose), rankedApps, parent);
    };
    // The sidebar's "Trending": the store-wide top charts, with its own storefront picker and refresh.
    parts.pages[Store::AppStore::GlobalPage::trending] = [stores, clipboard](QWidget *parent) -> QWidget * {
        return new Views::TrendingChartsView(*stores, clipboard, parent);
    };
    parts.guidedSetup = [stores](const Model::Country &storefront, std::function<void()> onFinish,
                                 QWidget *parent) -> QDialog * {
        // Takes the app store alone instead of the whole workspace, along with the storefront to
        // start from and the callback for finishing.
        return new Views::GuidedSetupView(stores->store, storefront, std::move(onFinish), parent);
    };
    parts.tutorial = [stores](QWidget *parent) -> QDialog * {
        Store::AppStore *store = &stores->store;
        // The tutorial sees no store at all, just a function that forwards its events to the app
        // store's capture.
        return new Views::TutorialView(
            [store](const QString &event, const Model::AnalyticsProperties &properties) {
                store->capture(event, properties);
            },
            parent);
    };
}

// Run it after configure: it overwrites one slot that configure sets and adds two that configure
// leaves alone.
void WorkspaceParts::configureAds(ContentView::Parts &parts, Store::Workspace &workspace,
                                  std::function<void()> openSettings)
{
    Store::Workspace *stores = &workspace;
    // Assigning replaces the earlier factory. The arguments are the same except for the final
    // true, which makes WorkspacePage install the table's push-to-ads sheet factory.
    parts.keywordWorkspace = [stores](const ContentView::WorkspaceActions &actions, QWidget *parent) -> QWidget * {
        return new WorkspacePage(*stores,
                                 {actions.onAddKeywords, actions.onShowSuggestions, actions.onOpenKeyword,
                                  actions.onShowASAReport, actions.onExplore, actions.onExtractCompetitor},
                                 parent, true);
    };
    // openSettings is captured by value and copied into each page built, so the factory can be
    // called again and still have it.
    parts.pages[Store::AppStore::GlobalPage::searchAds] = [stores, openSettings](QWidget *parent) -> QWidget * {
        return new Views::SearchAdsView(*stores, openSettings, parent);
    };
    // Registered here and not in configure, so the report sheet exists only when the Apple Ads
    // screens are set up.
    parts.sheets[Views::WorkspaceSheet::asaReport] = [stores](Model::TrackedApp *app, QWidget *parent) -> QDialog * {
        return new Views::ASAReportView(*stores, app, parent);
    };
}

} // namespace Velmora::App
