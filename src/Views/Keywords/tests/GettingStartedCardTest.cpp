/*
 * Checks the card shown for an app to get started with, by clicking its buttons and chips and
 * reading what changed. The ranking button and the chips act on the store's view mode and global
 * page, while the two sheet buttons only call the functions handed to the constructor. Further
 * tests cover the column's width on wide and narrow windows, and the painted pixels of the sheet
 * button in its bordered and flat looks.
 */
#include "KeywordDetailTestSupport.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Keywords/GettingStartedCard.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QLabel>

using namespace Velmora;
using Model::TrackedApp;
using Store::AppStore;
using Views::GettingStartedView;

namespace {

class GettingStartedCardTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    void SetUp() override { KeywordDetailTestSupport::stillMotion(); }
};

TEST_F(GettingStartedCardTest, ATestAppCannotStartTheRankingSweepAndSaysWhy)
{
    // The negative id makes this a test app; the tests of live ranking use 42 instead.
    TrackedApp *app = addApp(-1);
    GettingStartedView view(makeWorkspace(), app, [] {}, [] {});
    EXPECT_FALSE(view.rankingButton()->isEnabled());
    EXPECT_EQ(view.rankingButton()->toolTip(),
              QStringLiteral("Test apps are not in the App Store, so there is nothing live to rank"));
    EXPECT_TRUE(view.addKeywordsButton()->isEnabled());
    EXPECT_TRUE(view.suggestionsButton()->isEnabled());
    for (QWidget *chip : view.exploreChips())
        EXPECT_TRUE(chip->isEnabled());
}

TEST_F(GettingStartedCardTest, AnAppStoreAppSwitchesTheWorkspaceToItsRankings)
{
    TrackedApp *app = addApp(42);
    AppStore &store = makeStore();
    GettingStartedView view(stores(), app, [] {}, [] {});
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Let's optimize App 42"));
    ASSERT_TRUE(view.rankingButton()->isEnabled());
    EXPECT_EQ(view.rankingButton()->toolTip(), QStringLiteral("Find the terms the App Store already shows this app for"));
    KeywordDetailTestSupport::click(view.rankingButton());
    EXPECT_EQ(store.viewMode(), AppStore::ViewMode::ranking);
    // An empty global page means the workspace itself is showing, so the new view mode is what the
    // user sees.
    EXPECT_EQ(store.globalPage(), std::nullopt);
}

TEST_F(GettingStartedCardTest, TheChipsStayInTheWorkspaceOrLeaveItForAGlobalPage)
{
    struct ChipCase
    {
        int index;
        AppStore::ViewMode mode;
        // Empty when the chip stays in the workspace; otherwise the page that covers it while the
        // view mode remains as it was.
        std::optional<AppStore::GlobalPage> page;
    };
    const QList<ChipCase> cases = {
        {0, AppStore::ViewMode::competitors, std::nullopt},
        {1, AppStore::ViewMode::keywords, AppStore::GlobalPage::categories},
        {2, AppStore::ViewMode::keywords, AppStore::GlobalPage::trending},
    };
    TrackedApp *app = addApp(42);
    for (const ChipCase &c : cases) {
        SCOPED_TRACE(c.index);
        AppStore &store = makeStore();
        // Mode and page are set explicitly before each click, so a case cannot pass on what a
        // default or an earlier case left behind.
        store.setViewMode(AppStore::ViewMode::keywords);
        store.setGlobalPage(std::nullopt);
        GettingStartedView view(stores(), app, [] {}, [] {});
        KeywordDetailTestSupport::click(view.exploreChips().at(c.index));
        EXPECT_EQ(store.viewMode(), c.mode);
        EXPECT_EQ(store.globalPage(), c.page);
    }
}

TEST_F(GettingStartedCardTest, TheSheetButtonsCallTheirActions)
{
    // A test app again: both sheets stay available without an App Store listing.
    TrackedApp *app = addApp(-3);
    int adds = 0;
    int suggestions = 0;
    GettingStartedView view(makeWorkspace(), app, [&adds] { ++adds; }, [&suggestions] { ++suggestions; });
    KeywordDetailTestSupport::click(view.addKeywordsButton());
    KeywordDetailTestSupport::click(view.suggestionsButton());
    // The second click makes the totals differ, 1 and 2, so swapped actions would be noticed, as
    // would one that fires only once.
    KeywordDetailTestSupport::click(view.suggestionsButton());
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(suggestions, 2);
}

TEST_F(GettingStartedCardTest, TheColumnIsAtMost520WideAndKeeps40OfMarginOnANarrowWindow)
{
    TrackedApp *app = addApp(42);
    GettingStartedView view(makeWorkspace(), app, [] {}, [] {});
    view.resize(1200, 900);
    view.show();
    EXPECT_EQ(view.column()->width(), 520);
    EXPECT_NEAR(view.column()->geometry().center().x(), view.width() / 2, 10);

    view.resize(480, 900);
    QCoreApplication::processEvents();
    // 480 less a margin of 40 on both sides leaves at most 400 for the column, below its usual
    // 520.
    EXPECT_LE(view.column()->width(), 480 - 2 * 40);
    EXPECT_GE(view.column()->x(), 40);
}

// A flat sheet button is borderless: its title alone, where the bordered look fills and outlines it.
TEST(SheetButtonLook, AFlatButtonDrawsNoBackingOrOutline)
{
    for (const bool flat : {false, true}) {
        Views::SheetButton button(QStringLiteral("Go"), Views::SheetButton::Look::bordered,
                                  Views::PaletteRole::secondary);
        button.setFlat(flat);
        button.resize(120, 28);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency, any pixel with an alpha above 0 was painted by the
        // button.
        image.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out DrawWindowBackground, which would otherwise fill
        // the image and hide the difference between the looks.
        button.render(&image, {}, {}, QWidget::DrawChildren);
        int drawnAtEdges = 0;
        // Columns 1 and 118 lie just inside the edges of the 120 wide button, and rows 6 to 21
        // keep clear of the corners.
        for (int y = 6; y < 22; ++y)
            drawnAtEdges += (qAlpha(image.pixel(1, y)) > 0) + (qAlpha(image.pixel(118, y)) > 0);
        int drawnInTitle = 0;
        // The middle columns, where the title is drawn. A bordered button's fill counts here as
        // well, so this check says most about the flat one.
        for (int x = 40; x < 80; ++x)
            for (int y = 6; y < 22; ++y)
                drawnInTitle += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_EQ(drawnAtEdges > 0, !flat) << "flat " << flat;
        EXPECT_GT(drawnInTitle, 0) << "flat " << flat;
    }
}

} // namespace
