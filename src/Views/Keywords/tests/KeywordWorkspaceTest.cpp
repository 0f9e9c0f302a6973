/*
 * Drives a keyword workspace widget through its store and reads the result back from the widget.
 * The fixture plants two apps with keywords, makes the store, selects the first app and builds the
 * workspace on top, in that order, because each step uses the one before. The tests then change
 * the store's search, tag filter, view mode, app or storefront and check which page shows, how
 * often the refresh ran and which market reads are in flight. Search text runs both ways between
 * store and field. One test builds a second workspace over the same store, so that both share its
 * selection.
 */
#include "KeywordTableFixture.h"

#include "Research/MonetizationStore.h"
#include "SearchAds/ASAStore.h"
#include "Support/testing/SyncWait.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Keywords/GettingStartedCard.h"
#include "Views/Keywords/KeywordEmptyState.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Keywords/SelectionActionBar.h"
#include "Views/Kit/SelectionBarButton.h"
#include "Views/Kit/TableLoadingBar.h"
#include "Views/Kit/testing/TestAppleAds.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Page = KeywordWorkspace::Page;

namespace {


class KeywordWorkspaceTest : public ::testing::Test, protected Testing::KeywordWorkspaceData
{
protected:
    // The first app gets five keywords and the second just one, in the gb storefront. The page,
    // loading and refresh tests rely on these counts and countries.
    KeywordWorkspaceTest()
    {
        app = addApp(100);
        for (const char *text : {"alpha", "beta", "gamma", "delta", "epsilon"})
            insertKeyword(app, QString::fromLatin1(text));
        other = addApp(200);
        insertKeyword(other, QStringLiteral("fremd"), QStringLiteral("gb"));
        // The inserted rows are saved before makeStore(), so the store starts from finished data.
        context().save();
        makeStore();
        store->setSelectedApp(app);
        workspace = std::make_unique<KeywordWorkspace>(stores(), clipboard, KeywordWorkspace::Actions{});
        workspace->resize(1100, 600);
    }

    // The workspace goes first, while the clipboard and the base's stores it was built from still
    // exist.
    ~KeywordWorkspaceTest() override { workspace.reset(); }

    Model::TrackedApp *app = nullptr;
    Model::TrackedApp *other = nullptr;
    Testing::RecordingClipboard clipboard;
    std::unique_ptr<KeywordWorkspace> workspace;
};

TEST_F(KeywordWorkspaceTest, ChoosesThePageFromTheStore)
{
    // The selected app has five keywords and no filter is set, so the table is the starting page.
    EXPECT_EQ(workspace->currentPage(), Page::table);

    // None of alpha, beta, gamma, delta or epsilon contains zzz, so the search alone empties the
    // list.
    store->setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(workspace->currentPage(), Page::emptyState);
    EXPECT_TRUE(workspace->emptyState()->hasSearch());
    EXPECT_EQ(workspace->emptyState()->title()->text(), QStringLiteral("No matching keywords"));
    // The workspace has not been shown here, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the button would show if its parent did.
    EXPECT_FALSE(workspace->emptyState()->addButton()->isVisibleTo(workspace->emptyState()));
    EXPECT_EQ(workspace->searchField()->text(), QStringLiteral("zzz")) << "the field follows the store";

    // Hidden by the tag filter alone: not a search, so the planting invitation shows.
    workspace->searchField()->setText(QString());
    EXPECT_EQ(store->searchText(), QString()) << "the store follows the field";
    store->setActiveTagFilter(QStringLiteral("none-has-this"));
    EXPECT_EQ(workspace->currentPage(), Page::emptyState);
    EXPECT_FALSE(workspace->emptyState()->hasSearch());
    EXPECT_EQ(workspace->emptyState()->title()->text(), QStringLiteral("Nothing planted yet"));
    EXPECT_TRUE(workspace->emptyState()->addButton()->isVisibleTo(workspace->emptyState()));
    // The filter is cleared before the view mode changes, so that it cannot influence the checks
    // that follow.
    store->setActiveTagFilter(std::nullopt);

    store->setViewMode(Store::AppStore::ViewMode::competitors);
    EXPECT_EQ(workspace->currentPage(), Page::competitors);
    store->setViewMode(Store::AppStore::ViewMode::keywords);

    // An app whose keywords are all in another storefront gets the first steps.
    store->setSelectedApp(other);
    // The only keyword of this app is in gb. Under us it has nothing to list, yet it is not an app
    // without keywords.
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("us")));
    EXPECT_EQ(workspace->currentPage(), Page::gettingStarted);
    EXPECT_NE(workspace->findChild<GettingStartedView *>(), nullptr);

    store->setSelectedApp(nullptr);
    EXPECT_EQ(workspace->currentPage(), Page::noApp);
}

TEST_F(KeywordWorkspaceTest, HostsPagesBuiltElsewhereForTheApp)
{
    // Each factory call is recorded with its page and app, so the list's length tells how many
    // widgets were built.
    QList<QPair<Page, Model::TrackedApp *>> built;
    workspace->setPageFactory([&](Page page, Model::TrackedApp *forApp, QWidget *parent) {
        built.append({page, forApp});
        return new QLabel(QStringLiteral("page"), parent);
    });
    store->setViewMode(Store::AppStore::ViewMode::trending);
    store->setSearchText(QStringLiteral("a")); // a redraw of the same page keeps its widget
    // Two store changes, one build: the switch to trending calls the factory and the search text
    // does not. The assert also stops the test before built[0] is read from an empty list.
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built[0].first, Page::trending);
    EXPECT_EQ(built[0].second, app);
}

TEST_F(KeywordWorkspaceTest, RunAdsIsOfferedOnlyWhileAppleAdsIsUsable)
{
    workspace->show();
    // The selection lives in the store, so the second page made below starts with the same five
    // keywords selected and its selection bar has something to act on.
    store->selectAllKeywords();
    SelectionBarButton *runAds = workspace->table()->selectionBar()->button(SelectionActionBar::Item::runAds);
    EXPECT_FALSE(runAds->isVisibleTo(workspace.get())) << "Apple Ads off";

    Testing::TestAppleAds ads(true, true);
    // Wraps the same store in another workspace, this time with an Apple Ads store whose state the
    // test can change.
    Testing::TestWorkspace withAds(*store, {&appStoreClient, &cacheClient, &ads.store(), nullptr, defaults});
    KeywordWorkspace page(withAds.workspace(), clipboard, KeywordWorkspace::Actions{});
    page.resize(1100, 600);
    page.show();
    SelectionBarButton *pageRunAds = page.table()->selectionBar()->button(SelectionActionBar::Item::runAds);
    EXPECT_TRUE(pageRunAds->isVisibleTo(&page)) << "connected";
    // A QCoro task starts running when it is called, so the store is already connecting before
    // anything waits for it. That gap is what the next check looks at.
    QCoro::Task<> connecting = ads.store().connect();
    EXPECT_FALSE(pageRunAds->isVisibleTo(&page)) << "connecting";
    // Runs the attempt to its end. It fails, and the button must stay hidden instead of returning
    // to its earlier connected look.
    Support::syncWait(std::move(connecting));
    EXPECT_FALSE(pageRunAds->isVisibleTo(&page)) << "failed";
}

TEST_F(KeywordWorkspaceTest, LoadingBarCountsTheRunningEstimates)
{
    // One and two cover both forms of the noun: 1 keyword, 2 keywords.
    EXPECT_EQ(KeywordWorkspace::loadingText(1), QStringLiteral("Estimating downloads and revenue for 1 keyword"));
    EXPECT_EQ(KeywordWorkspace::loadingText(2), QStringLiteral("Estimating downloads and revenue for 2 keywords"));

    // The rows read their terms' markets as they are made; nothing answers, and the bar goes.
    Research::MonetizationStore &monetization = stores().monetization;
    EXPECT_GT(monetization.monetizationLoadsInFlight(), 0);
    // Ends the reads started by the rows, so that the counts of 1 and 2 below come only from the
    // two loads made here.
    finishMarketReads();
    EXPECT_TRUE(workspace->loadingBar()->isHidden());
    // The task is kept in a variable so that it can be awaited later. Until then its load counts
    // as in flight and the bar stays up.
    [[maybe_unused]] auto beta = monetization.loadMonetization(QStringLiteral("beta"), QStringLiteral("us"), false,
                                                                  Support::FetchPriority::user);
    ASSERT_EQ(monetization.monetizationLoadsInFlight(), 1);
    EXPECT_FALSE(workspace->loadingBar()->isHidden());
    [[maybe_unused]] auto gamma = monetization.loadMonetization(QStringLiteral("gamma"), QStringLiteral("us"), false,
                                                                   Support::FetchPriority::user);
    ASSERT_EQ(monetization.monetizationLoadsInFlight(), 2);
    EXPECT_FALSE(workspace->loadingBar()->isHidden());
    // Both reads end (nothing answers them) and the bar goes.
    Support::syncWait(std::move(beta));
    Support::syncWait(std::move(gamma));
    EXPECT_EQ(monetization.monetizationLoadsInFlight(), 0);
    EXPECT_TRUE(workspace->loadingBar()->isHidden());
}

TEST_F(KeywordWorkspaceTest, RefreshTaskRestartsOnlyForAnotherAppOrStorefront)
{
    workspace->show();
    const int first = workspace->refreshRuns();
    // The first show accounts for one run. Later checks are relative to it: 2 after the storefront
    // change, 3 after the other app, still 3 while hidden, 4 when shown again.
    EXPECT_EQ(first, 1);
    // View mode, search and sort only change how the same app and storefront are presented, so
    // none of them may restart the refresh.
    store->setViewMode(Store::AppStore::ViewMode::ranking);
    store->setViewMode(Store::AppStore::ViewMode::keywords);
    store->setSearchText(QStringLiteral("al"));
    store->setKeywordSort(Store::AppStore::KeywordSort::alphabetical);
    EXPECT_EQ(workspace->refreshRuns(), first);

    store->selectCountry(Model::Country::lookup(QStringLiteral("gb")));
    EXPECT_EQ(workspace->refreshRuns(), first + 1);
    store->setSelectedApp(other);
    EXPECT_EQ(workspace->refreshRuns(), first + 2);

    workspace->hide();
    // The app changes back while the workspace is hidden. The run this calls for is held until the
    // next show, which therefore adds one.
    store->setSelectedApp(app);
    EXPECT_EQ(workspace->refreshRuns(), first + 2) << "nothing runs off screen";
    workspace->show();
    EXPECT_EQ(workspace->refreshRuns(), first + 3);
}

TEST_F(KeywordWorkspaceTest, RowsAskForTheirMarketEstimateOncePerAppearance)
{
    Research::MonetizationStore &monetization = stores().monetization;
    QStringList announced;
    QObject::connect(&monetization, &Research::MonetizationStore::monetizationChanged,
                     [&announced](const QString &key) { announced.append(key); });
    workspace->show();
    // One load for each of the five keyword rows of the selected app.
    EXPECT_EQ(monetization.monetizationLoadsInFlight(), 5);
    EXPECT_TRUE(monetization.isLoadingMonetization(QStringLiteral("alpha"), QStringLiteral("us")));
    // The signals received so far are the baseline. Sorting moves the rows without making them
    // appear anew, so the number must not grow.
    const qsizetype started = announced.size();
    store->setKeywordSort(Store::AppStore::KeywordSort::alphabetical); // rows stay in view
    EXPECT_EQ(announced.size(), started) << "no load starts again";
}

} // namespace
