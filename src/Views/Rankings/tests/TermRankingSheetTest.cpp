/*
 * Checks the sheet that ranks the apps found for one term, using the real workspace stores with a
 * fake App Store behind them. The tests open a sheet, wait on the event loop for its list where
 * they need rows, then drive it by click, key or storefront change. Sheet and test share one
 * tracked app, so what a closed sheet leaves behind is read from that app's keywords.
 */
#include "Views/Rankings/TermRankingSheet.h"

#include "RankingsViewFixture.h"

#include "Model/Country.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Rankings/RankedAppsList.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::rankedRecords;
using Velmora::Views::Testing::RankingsViewFixture;

namespace {

class TermRankingSheetTest : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        // The records get ids 40 to 43, so app 41 is the second row. The fake server looks the
        // term up at each request, which is why filling results after the base SetUp is early
        // enough.
        results.insert(QStringLiteral("habit tracker"), rankedRecords(QStringLiteral("habit tracker"), 4, 40));
        // The app's storefront is gb while the workspace starts in us, so a test can tell which of
        // the two a step used.
        app = addApp(41, 0, QStringLiteral("gb"));
    }
    // The caller must drop the sheet before TearDown resets the stores it was given; a local in
    // the test body does so.
    std::unique_ptr<TermRankingSheet> sheet()
    {
        auto made = std::make_unique<TermRankingSheet>(workspace(), clipboard, QStringLiteral("habit tracker"), app);
        made->show();
        return made;
    }
    Model::TrackedApp *app = nullptr;
};

TEST_F(TermRankingSheetTest, TheListAndChipFollowTheWorkspaceStorefrontNotTheApps)
{
    auto shown = sheet();
    EXPECT_EQ(shown->size(), QSize(560, 620));
    EXPECT_EQ(shown->storefrontCode(), QStringLiteral("US"));
    EXPECT_EQ(shown->storefrontFlag(), Model::Country::flag(QStringLiteral("us")));
    EXPECT_EQ(shown->list()->country(), QStringLiteral("us"));
    ASSERT_TRUE(waitUntil([&] { return !shown->list()->isLoading(); }));
    ASSERT_EQ(shown->list()->rows().size(), 4);
    EXPECT_TRUE(shown->list()->rows()[1]->isOwnApp()) << "the sheet's app is the own app";

    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("de")));
    // Read before the event loop runs again, so the chip and the loading state have to change
    // within setSelectedCountry itself.
    EXPECT_EQ(shown->storefrontCode(), QStringLiteral("DE"));
    EXPECT_TRUE(shown->list()->isLoading()) << "a new storefront loads again";
    ASSERT_TRUE(waitUntil([&] { return !shown->list()->isLoading(); }));
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("country")), QStringLiteral("de"));
}

TEST_F(TermRankingSheetTest, TrackingClosesAtOnceAndTheTermIsStillAdded)
{
    for (const bool byReturn : {false, true}) {
        auto shown = sheet();
        QSignalSpy accepted(shown.get(), &QDialog::accepted);
        if (byReturn)
            QTest::keyClick(shown.get(), Qt::Key_Return);
        else
            shown->trackButton()->button()->click();
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_FALSE(shown->isVisible());
        // The sheet is destroyed before the wait below, so the addition cannot depend on it.
        shown.reset();
        // Only the first pass can wait for the keyword: in the second it exists already and the
        // wait would end at once.
        if (!byReturn) {
            ASSERT_TRUE(waitUntil([&] { return app->keywords().size() == 1; }));
            EXPECT_EQ(app->keywords().first()->text(), QStringLiteral("habit tracker"));
            EXPECT_EQ(app->keywords().first()->countryCode(), QStringLiteral("gb")) << "in the app's own storefront";
        }
    }
    settle(50);
    EXPECT_EQ(app->keywords().size(), 1) << "a term tracked already is not added twice";
}

TEST_F(TermRankingSheetTest, TabReachesTheButtonsAndTheRows)
{
    auto shown = sheet();
    ASSERT_TRUE(waitUntil([&] { return !shown->list()->isLoading(); }));
    const QList<QWidget *> stops = Testing::tabStops(shown.get());
    EXPECT_TRUE(stops.contains(shown->doneButton()));
    EXPECT_TRUE(stops.contains(shown->trackButton()->button()));
    for (RankedAppRow *row : shown->list()->rows()) {
        EXPECT_TRUE(stops.contains(row)) << "the row opens its profile from the keyboard";
        // Row 41 is the sheet's own app, so only rows 40, 42 and 43 are asked for a track button.
        if (!row->isOwnApp()) {
            EXPECT_TRUE(stops.contains(row->trackButton()));
        }
    }
}

TEST_F(TermRankingSheetTest, DoneAndEscapeCloseWithoutTracking)
{
    for (const bool byEscape : {false, true}) {
        auto shown = sheet();
        QSignalSpy rejected(shown.get(), &QDialog::rejected);
        if (byEscape)
            QTest::keyClick(shown.get(), Qt::Key_Escape);
        else
            shown->doneButton()->click();
        EXPECT_EQ(rejected.count(), 1);
    }
    // An addition comes a moment after its click, so a check made at once would pass even if
    // closing had tracked the term.
    settle(50);
    EXPECT_TRUE(app->keywords().isEmpty());
}

TEST_F(TermRankingSheetTest, ASheetClosedWhileItsListLoadsLeavesNothingBehind)
{
    searchDelay = std::chrono::milliseconds(200);
    auto shown = sheet();
    EXPECT_TRUE(shown->list()->isLoading());
    shown.reset();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/search")) >= 1; }));
    // Twice the 200 ms reply delay, so the answer falls due after the sheet is gone. The test
    // passes by getting through this without a crash.
    settle(400);
    SUCCEED();
}

} // namespace
