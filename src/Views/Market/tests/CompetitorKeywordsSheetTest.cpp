/*
 * Checks a dialog that lists the keywords a rival ranks for as candidates to add, first through
 * its static text and state functions and then as a shown sheet. The fixture scripts three terms
 * for rival 500 and can gate a term, so a test can hold a verification halfway, inspect the sheet
 * and then release it. A finished verification is kept in the scripted competitor store under a
 * pair key. Tests therefore open one sheet, wait for didVerify(), destroy it and open another to
 * reach the stored path. Picks become keywords of the tracked app on Return, and dismissal drops
 * them.
 */
#include "Views/Market/CompetitorKeywordsSheet.h"

#include "MarketTestSupport.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/SelectableKeywordRow.h"

#include <QPointer>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::ScriptedGapsFixture;

namespace {

TEST(CompetitorKeywordsSheetTextTest, BodyCountLineAndAddTitle)
{
    using Body = CompetitorKeywordsSheet::Body;
    // The first flag says that gaps are held and outranks the second, that a verification is
    // running. The running flag matters just while the list is empty.
    EXPECT_EQ(CompetitorKeywordsSheet::bodyOf(true, true), Body::list) << "the first gap ends the waiting";
    EXPECT_EQ(CompetitorKeywordsSheet::bodyOf(true, false), Body::list);
    EXPECT_EQ(CompetitorKeywordsSheet::bodyOf(false, true), Body::verifying);
    EXPECT_EQ(CompetitorKeywordsSheet::bodyOf(false, false), Body::nothingFound);

    // The text needs both a final verification and a count above zero; failing either gives an
    // empty string rather than "0 verified".
    EXPECT_EQ(CompetitorKeywordsSheet::countText(true, 12), QStringLiteral("12 verified"));
    EXPECT_EQ(CompetitorKeywordsSheet::countText(false, 12), QString()) << "not while still checking";
    EXPECT_EQ(CompetitorKeywordsSheet::countText(true, 0), QString());
}

class CompetitorKeywordsSheetTest : public ScriptedGapsFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because addApp(), store and gaps come from it. The script is in
        // place before any test builds a sheet.
        ScriptedGapsFixture::SetUp();
        app = addApp(41, 0, QStringLiteral("gb"));
        store->setSelectedApp(app);
        rival.app = Store::Testing::storeApp(500, QStringLiteral("Rival Planner"));
        rival.appearances = 3;
        rival.bestPosition = 2;
        // Each entry pairs a term with the rival's position for it: 2 for "daily planner" later
        // reads "#2" in its row.
        gaps.script(500, {{QStringLiteral("daily planner"), 2}, {QStringLiteral("habit log"), 5}, {QStringLiteral("todo"), 9}});
    }

    std::unique_ptr<CompetitorKeywordsSheet> sheet()
    {
        // Each call makes a new sheet owned by the caller, but over the same workspace, app and
        // rival. That is what lets a second sheet find what the first one stored.
        auto made = std::make_unique<CompetitorKeywordsSheet>(gapWorkspace(), app, rival);
        return made;
    }
    QStringList rowTexts(CompetitorKeywordsSheet &shown)
    {
        // Read from the sheet's gaps, not from its row widgets, so the order compared is that of
        // gaps().
        QStringList texts;
        for (const Research::CompetitorGap &gap : shown.gaps())
            texts.append(gap.term);
        return texts;
    }
    QString key() { return scriptedCompetitors->competitorGapsKey(rival.app, *app); }
    QStringList trackedTerms()
    {
        QStringList terms;
        for (const Model::Keyword *keyword : app->keywords())
            terms.append(keyword->text());
        // Sorted so that comparisons do not depend on the order in which keywords were added.
        terms.sort();
        return terms;
    }

    Model::TrackedApp *app = nullptr;
    Research::Competitor rival;
};

TEST_F(CompetitorKeywordsSheetTest, AVerificationShowsGapsAsFoundAndKeepsPicksAcrossProgress)
{
    // All three terms are gated before the sheet exists; otherwise the verification could run
    // ahead of the checks on its empty state.
    gaps.gate({QStringLiteral("daily planner"), QStringLiteral("habit log"), QStringLiteral("todo")});
    auto shown = sheet();
    EXPECT_EQ(shown->size(), QSize(500, 560));
    shown->show();
    EXPECT_TRUE(shown->isVerifying());
    EXPECT_EQ(shown->body(), CompetitorKeywordsSheet::Body::verifying);
    EXPECT_EQ(shown->countLabel()->text(), QString());
    EXPECT_EQ(shown->addButton()->text(), QStringLiteral("Add 0 Keywords"));
    EXPECT_FALSE(shown->addButton()->isEnabled());

    // Waiting for the lookup to stand at its gate first means the release lets exactly this term
    // through, leaving the sheet with one gap.
    ASSERT_TRUE(waitUntil([&] { return gaps.waitingOn(QStringLiteral("daily planner")); }));
    gaps.release(QStringLiteral("daily planner"));
    ASSERT_TRUE(waitUntil([&] { return shown->gaps().size() == 1; }));
    EXPECT_EQ(shown->body(), CompetitorKeywordsSheet::Body::list);
    // isVisibleTo() asks whether the line would show within the sheet, so the answer does not
    // depend on the window itself being exposed.
    EXPECT_TRUE(shown->progressLine()->isVisibleTo(shown.get())) << "\u201cStill checking\u2026\u201d heads the list";
    EXPECT_EQ(shown->countLabel()->text(), QString()) << "no count until final";
    ASSERT_EQ(shown->list()->rows().size(), 1);
    EXPECT_EQ(shown->list()->items().at(0).detail, QStringLiteral("#2"));

    // A pick survives the list growing around it.
    QTest::mouseClick(shown->list()->rows().at(0), Qt::LeftButton);
    EXPECT_TRUE(shown->selected().contains(QStringLiteral("daily planner")));
    EXPECT_EQ(shown->addButton()->text(), QStringLiteral("Add 1 Keyword"));
    gaps.release(QStringLiteral("habit log"));
    ASSERT_TRUE(waitUntil([&] { return shown->gaps().size() == 2; }));
    // Rows are fetched again after each growth instead of being held, so the checks do not rely on
    // a row widget outliving a refresh.
    ASSERT_EQ(shown->list()->rows().size(), 2);
    EXPECT_TRUE(shown->list()->rows().at(0)->isSelected());
    EXPECT_FALSE(shown->list()->rows().at(1)->isSelected());

    gaps.release(QStringLiteral("todo"));
    ASSERT_TRUE(waitUntil([&] { return !shown->isVerifying(); }));
    EXPECT_TRUE(shown->didVerify());
    EXPECT_FALSE(shown->progressLine()->isVisibleTo(shown.get()));
    EXPECT_EQ(rowTexts(*shown), (QStringList{"daily planner", "habit log", "todo"}));
    EXPECT_EQ(shown->countLabel()->text(), QStringLiteral("3 verified"));
    // The list is found under its key once the last term is through. A cancelled run, tested
    // below, leaves no entry.
    EXPECT_TRUE(scriptedCompetitors->competitorGapsByKey().contains(key()));
    EXPECT_EQ(key(), QStringLiteral("cgaps|41|500|gb")) << "keyed by the app's own storefront";
}

TEST_F(CompetitorKeywordsSheetTest, AStoredPairOpensFinalAtOnceAndReturnAddsThePicks)
{
    auto first = sheet();
    first->show();
    // This run has to finish, since a completed verification is what the second sheet opens from.
    ASSERT_TRUE(waitUntil([&] { return first->didVerify(); }));
    first.reset();

    // Emptied so that the check below speaks for the second sheet alone.
    gaps.lookedUp.clear();
    auto shown = sheet();
    shown->show();
    EXPECT_TRUE(gaps.lookedUp.isEmpty()) << "a verified pair is not looked up again";
    // No waiting here: the stored list has to be final as soon as show() returns.
    EXPECT_FALSE(shown->isVerifying());
    EXPECT_TRUE(shown->didVerify());
    EXPECT_FALSE(shown->progressLine()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->countLabel()->text(), QStringLiteral("3 verified"));

    // Return with nothing ticked does nothing; with two ticked it adds both and closes.
    QTest::keyClick(shown.get(), Qt::Key_Return);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(app->keywords().isEmpty());
    shown->toggle(QStringLiteral("habit log"));
    shown->toggle(QStringLiteral("todo"));
    shown->toggle(QStringLiteral("todo"));
    shown->toggle(QStringLiteral("daily planner"));
    EXPECT_EQ(shown->addButton()->text(), QStringLiteral("Add 2 Keywords"));
    QTest::keyClick(shown.get(), Qt::Key_Return);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->result(), QDialog::Accepted);
    EXPECT_EQ(trackedTerms(), (QStringList{"daily planner", "habit log"}));
    for (const Model::Keyword *keyword : app->keywords())
        EXPECT_EQ(keyword->countryCode(), QStringLiteral("gb"));
}

TEST_F(CompetitorKeywordsSheetTest, AStoredEmptyListShowsNothingFoundWithoutACount)
{
    // Replaces the scripted candidates with one term whose ranked page is empty, so the
    // verification completes without a gap.
    gaps.candidates[500] = {QStringLiteral("ours too")};
    gaps.pages.insert(QStringLiteral("ours too"), Services::RankedPage{});
    auto first = sheet();
    first->show();
    ASSERT_TRUE(waitUntil([&] { return first->didVerify(); }));
    EXPECT_EQ(first->body(), CompetitorKeywordsSheet::Body::nothingFound);
    first.reset();
    // A stored empty list still counts as verified. Were it taken for a missing one, this sheet
    // would open as verifying.
    auto shown = sheet();
    shown->show();
    EXPECT_EQ(shown->body(), CompetitorKeywordsSheet::Body::nothingFound);
    EXPECT_EQ(shown->countLabel()->text(), QString());
}

TEST_F(CompetitorKeywordsSheetTest, EscapeMidVerificationCancelsItStoresNothingAndAReopeningVerifiesAgain)
{
    // With just the second term gated, "daily planner" comes through and the run then stands at
    // "habit log", giving a sheet with one gap that is still verifying.
    gaps.gate({QStringLiteral("habit log")});
    auto shown = sheet();
    QPointer<CompetitorKeywordsSheet> watched = shown.get();
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return gaps.waitingOn(QStringLiteral("habit log")); }));
    ASSERT_EQ(shown->gaps().size(), 1);
    // Gives Escape a pick to discard; without it, an empty keyword list afterwards would prove
    // little.
    shown->toggle(QStringLiteral("daily planner"));

    QTest::keyClick(shown.get(), Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->result(), QDialog::Rejected);
    EXPECT_TRUE(app->keywords().isEmpty()) << "Escape adds nothing";
    // The sheet goes while its verification still waits; what comes after writes nowhere.
    shown.reset();
    gaps.release(QStringLiteral("habit log"));
    settle(50);
    EXPECT_EQ(gaps.lookedUp, (QStringList{"daily planner", "habit log"})) << "stopped at its next term";
    EXPECT_FALSE(scriptedCompetitors->competitorGapsByKey().contains(key())) << "a cancelled verification keeps nothing";

    gaps.lookedUp.clear();
    // The gates go too, or the new run would stop at "habit log" again. Three lookups show that it
    // starts from the first term instead of resuming.
    gaps.gates.clear();
    auto again = sheet();
    again->show();
    ASSERT_TRUE(waitUntil([&] { return again->didVerify(); }));
    EXPECT_EQ(gaps.lookedUp.size(), 3) << "the next opening verifies again";
    EXPECT_EQ(again->gaps().size(), 3);
}

TEST_F(CompetitorKeywordsSheetTest, CancelAndTheCloseButtonDismissWithoutAddingAndTabReachesEveryControl)
{
    auto shown = sheet();
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return shown->didVerify(); }));
    // The add button is disabled at zero picks and a disabled widget takes no keyboard focus, so
    // one pick is needed before the tab stops are gathered.
    shown->toggle(QStringLiteral("todo"));
    settle(20);
    const QList<QWidget *> stops = Testing::tabStops(shown.get());
    EXPECT_TRUE(stops.contains(shown->closeButton()));
    EXPECT_TRUE(stops.contains(shown->cancelButton()));
    EXPECT_TRUE(stops.contains(shown->addButton()));
    for (SelectableKeywordRow *row : shown->list()->rows())
        EXPECT_TRUE(stops.contains(row));

    QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shown->isVisible());
    // The pair is stored by now, so this sheet needs no wait before it is closed. The keyword
    // check at the end covers both ways out.
    auto other = sheet();
    other->show();
    QTest::mouseClick(other->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(app->keywords().isEmpty());
}

} // namespace
