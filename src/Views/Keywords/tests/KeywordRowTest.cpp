/*
 * Checks a keyword table row from its text helpers to its live behaviour: menu, tags, notes,
 * spinners, market estimate, measurement age and hover. One reusable KeywordRow is bound to
 * different keywords with setKeyword(); a test then changes the keyword, the store or the
 * fixture's clock and reads the row back. Menus take two steps: KeywordRowMenuModel::build() picks
 * targets and titles from the selection, and buildKeywordRowMenu() turns them into a QMenu.
 * Binding a row can start a market read, so tests that count requests or paints let it finish
 * first.
 */
#include "KeywordTableFixture.h"

#include "Model/RankSnapshot.h"
#include "Views/Keywords/DeltaTag.h"
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Views/Keywords/KeywordNoteEditor.h"
#include "Views/Keywords/KeywordMarket.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordRowActions.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/RelativeTimeTicker.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

TEST(KeywordRowText, NoteLineSuffix)
{
    struct Case
    {
        QString notes;
        bool hovering;
        bool editing;
        QString expected;
    };
    const Case cases[] = {
        {{}, false, false, {}},
        {{}, true, false, QStringLiteral("add note")},
        {{}, false, true, QStringLiteral("add note")}, // the hint stays while the editor is open
        {QStringLiteral("   "), true, false, QStringLiteral("   ")}, // spaces are a note
        {QStringLiteral("check in May"), false, false, QStringLiteral("check in May")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordRow::noteSuffix(c.notes, c.hovering, c.editing), c.expected) << c.notes.toStdString();
    // Without a measurement date the current time plays no part, so the real clock is harmless
    // here.
    EXPECT_EQ(KeywordRow::ageText(std::nullopt, QDateTime::currentDateTimeUtc()), QStringLiteral("not measured yet"));
    EXPECT_EQ(KeywordRow::appsPlaceholder(true), QStringLiteral("No apps"));
    EXPECT_EQ(KeywordRow::appsPlaceholder(false), QStringLiteral("\u2013"));
}

TEST(KeywordRowText, DeltaTagShowsDirectionAndMagnitude)
{
    EXPECT_EQ(DeltaTag::symbolName(3), QStringLiteral("arrow.up"));
    EXPECT_EQ(DeltaTag::colorRole(3), PaletteRole::good);
    EXPECT_EQ(DeltaTag::numberText(3), QStringLiteral("3"));
    EXPECT_EQ(DeltaTag::symbolName(-12), QStringLiteral("arrow.down"));
    EXPECT_EQ(DeltaTag::colorRole(-12), PaletteRole::poor);
    // The arrow already tells the direction, so -12 is written as "12".
    EXPECT_EQ(DeltaTag::numberText(-12), QStringLiteral("12"));
}

// The workspace data is a base class and the row a member, so the store and keywords exist before
// the row is made and are still there when it goes.
class KeywordRowTest : public ::testing::Test, protected Testing::KeywordWorkspaceData
{
protected:
    KeywordRowTest()
    {
        app = addApp(100);
        ab = insertKeyword(app, QStringLiteral("ab"));
        cde = insertKeyword(app, QStringLiteral("cde"));
        fg = insertKeyword(app, QStringLiteral("fg"));
        // Given out of order on purpose: the menus are expected to list the tags as "a", "b".
        ab->setTags({QStringLiteral("b"), QStringLiteral("a")});
        cde->setTags({QStringLiteral("a")});
        context().save();
        makeStore();
        // Sorting by name fixes the table order as ab, cde, fg, which the target lists and the
        // copied text below rely on.
        store->setKeywordSort(Store::AppStore::KeywordSort::alphabetical);
        store->setSelectedApp(app);
        row = std::make_unique<KeywordRow>(stores(), clipboard);
        row->resize(1180, KeywordRow::rowHeight);
    }
    // Drops the row first, while the clipboard and the stores it was built on are still alive.
    ~KeywordRowTest() override { row.reset(); }

    static QStringList titles(const QMenu *menu)
    {
        QStringList result;
        // Separators are kept as "--", so a position in this list is also the index into actions()
        // that the tests use.
        for (QAction *action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        return result;
    }

    Model::TrackedApp *app = nullptr;
    Model::Keyword *ab = nullptr;
    Model::Keyword *cde = nullptr;
    Model::Keyword *fg = nullptr;
    Testing::RecordingClipboard clipboard;
    std::unique_ptr<KeywordRow> row;
};

TEST_F(KeywordRowTest, MenuActsOnTheRowAloneUnlessItIsSelected)
{
    // The row's own keyword is not in this selection, so the menu must leave the two selected ones
    // alone.
    store->setSelectedKeywordIDs({cde->persistentId(), fg->persistentId()});
    KeywordRowMenuModel single = KeywordRowMenuModel::build(*store, ab);
    EXPECT_EQ(single.targets, QList<Model::Keyword *>{ab});
    EXPECT_EQ(single.refreshTitle(), QStringLiteral("Refresh"));
    EXPECT_EQ(single.copyTitle(), QStringLiteral("Copy Keyword"));
    EXPECT_EQ(single.deleteTitle(), QStringLiteral("Delete Keyword"));
    EXPECT_EQ(single.removableTags, (QStringList{"a", "b"}));

    store->setSelectedKeywordIDs({ab->persistentId(), cde->persistentId(), fg->persistentId()});
    store->setSearchText(QStringLiteral("c")); // hides ab and fg... but ab is the row: use cde's row
    KeywordRowMenuModel hidden = KeywordRowMenuModel::build(*store, cde);
    EXPECT_EQ(hidden.targets, QList<Model::Keyword *>{cde}) << "hidden selected keywords are not targets";
    // Clearing the search brings all three back into the table; the selection itself was not
    // changed by the filter.
    store->setSearchText({});

    KeywordRowMenuModel all = KeywordRowMenuModel::build(*store, cde);
    // Targets come in table order, whichever row the menu was opened on.
    EXPECT_EQ(all.targets, (QList<Model::Keyword *>{ab, cde, fg}));
    EXPECT_EQ(all.refreshTitle(), QStringLiteral("Refresh 3 Keywords"));
    EXPECT_EQ(all.copyTitle(), QStringLiteral("Copy 3 Keywords"));
    EXPECT_EQ(all.deleteTitle(), QStringLiteral("Delete 3 Keywords"));
    // The count is that of the terms joined by commas: 2 + 3 + 2 letters and two commas make 9.
    EXPECT_EQ(all.charactersTitle(), QStringLiteral("Characters in selection: 9/100"));

    store->setSelectedKeywordIDs({ab->persistentId(), cde->persistentId()});
    // Two letters, one comma and three letters make 6.
    EXPECT_EQ(KeywordRowMenuModel::build(*store, ab).characterCount, 6) << "ab,cde";
}

TEST_F(KeywordRowTest, MenuItemsActOnTheTargets)
{
    int newTagCalls = 0;
    QList<Model::Keyword *> newTagTargets;
    Model::Keyword *extracted = nullptr;
    KeywordRowCallbacks callbacks;
    callbacks.onAddNewTag = [&](const QList<Model::Keyword *> &k) {
        ++newTagCalls;
        newTagTargets = k;
    };
    callbacks.onExtractTerm = [&](Model::Keyword *k) { extracted = k; };

    // The two selected keywords are not neighbours in the table, so cde between them shows whether
    // an action touches more than its targets.
    store->setSelectedKeywordIDs({ab->persistentId(), fg->persistentId()});
    auto model = KeywordRowMenuModel::build(*store, fg);
    // The menu gets no parent, so the unique_ptr is its sole owner.
    std::unique_ptr<QMenu> menu(buildKeywordRowMenu(model, *store, fg, callbacks, clipboard, nullptr));
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Open Details", "Refresh 2 Keywords", "Extract Competitor Keywords", "--",
                           "Copy 2 Keywords", "Copy with Details", "--", "Add Tag", "Remove Tag", "--",
                           "Delete 2 Keywords", "--", "Characters in selection: 5/100"}));
    // Indexes count the separators: 3 and 6 are lines, which puts "Add Tag" at 7 and "Remove Tag"
    // at 8.
    QMenu *addTag = menu->actions()[7]->menu();
    ASSERT_NE(addTag, nullptr);
    EXPECT_EQ(titles(addTag), (QStringList{"a", "b", "--", "New Tag…"}));
    QMenu *removeTag = menu->actions()[8]->menu();
    EXPECT_EQ(titles(removeTag), (QStringList{"a", "b"}));

    menu->actions()[4]->trigger();
    // Copied terms are put on separate lines, unlike the character count, which reckons with
    // commas.
    EXPECT_EQ(clipboard.text, QStringLiteral("ab\nfg"));
    menu->actions()[2]->trigger();
    EXPECT_EQ(extracted, fg) << "extracting takes the row's keyword, never the selection";
    // Before this step fg had no tags, so finding "a" on it proves that the action reached a
    // target other than the tagged one.
    addTag->actions()[0]->trigger();
    EXPECT_TRUE(fg->tags().contains(QStringLiteral("a")));
    // Index 3 is the "New Tag…" entry, after the two tags and the separator. It hands the targets
    // to the callback.
    addTag->actions()[3]->trigger();
    EXPECT_EQ(newTagCalls, 1);
    EXPECT_EQ(newTagTargets, (QList<Model::Keyword *>{ab, fg}));
    // Index 1 is "b", so ab keeps its other tag.
    removeTag->actions()[1]->trigger();
    EXPECT_EQ(ab->tags(), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(menu->actions()[12]->isEnabled()) << "the character count is a plain line";

    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    KeywordRowCallbacks withoutTermSheet = callbacks;
    // An empty callback disables the entry instead of removing it, so the indexes of the other
    // entries stay the same.
    withoutTermSheet.onExtractTerm = nullptr;
    std::unique_ptr<QMenu> plain(buildKeywordRowMenu(model, *store, fg, withoutTermSheet, clipboard, nullptr));
    EXPECT_FALSE(plain->actions()[2]->isEnabled()) << "no sheet shows a term's competitors";

    // Deleting comes last because the model and both menus refer to these keywords, and the steps
    // above still need them.
    menu->actions()[10]->trigger();
    EXPECT_TRUE(ab->isDeleted());
    EXPECT_TRUE(fg->isDeleted());
    EXPECT_FALSE(cde->isDeleted());
}

TEST_F(KeywordRowTest, MenuWithoutTagsOffersOnlyANewTag)
{
    // With fg untagged from the start, clearing these two leaves no tag in the workspace, so the
    // submenu has neither a list nor a separator.
    ab->setTags({});
    cde->setTags({});
    auto model = KeywordRowMenuModel::build(*store, fg);
    std::unique_ptr<QMenu> menu(buildKeywordRowMenu(model, *store, fg, {}, clipboard, nullptr));
    EXPECT_EQ(titles(menu->actions()[7]->menu()), QStringList{"New Tag…"});
    EXPECT_FALSE(titles(menu.get()).contains(QStringLiteral("Remove Tag")));
}

TEST_F(KeywordRowTest, ShowsTheKeywordsFiguresAndFirstTwoTags)
{
    // Four tags, of which the row shows two as chips.
    fg->setTags({"one", "two", "three", "four"});
    fg->setCurrentPosition(2);
    auto addPoint = [&](int daysAgo, int position) {
        Model::RankSnapshot::Data point;
        point.date = clock->now().addDays(-daysAgo);
        point.position = position;
        fg->addSnapshot(point);
    };
    // From rank 14 eight days ago to rank 2 now is 14 − 2 = 12 places up; a smaller rank is
    // better, so the move is positive.
    addPoint(8, 14);
    addPoint(0, 2);
    row->setKeyword(fg);
    EXPECT_EQ(row->chipCount(), 2);
    EXPECT_FALSE(row->deltaTag()->isHidden());
    EXPECT_EQ(row->deltaTag()->delta(), 12);
    // The spinner shows while the term's market is read.
    EXPECT_TRUE(row->spinnerVisible());
    finishMarketReads();
    EXPECT_FALSE(row->spinnerVisible());

    // The market read is finished by now, so from here the spinner depends on the refresh state
    // alone.
    store->beginRefresh({fg->persistentId()});
    EXPECT_TRUE(row->spinnerVisible());
    store->endRefresh({fg->persistentId()});
    EXPECT_FALSE(row->spinnerVisible());

    // ab has no snapshots but two tags, so the move tag must disappear while the chip count stays
    // at 2. Leftovers of the previous keyword would show here.
    row->setKeyword(ab);
    EXPECT_TRUE(row->deltaTag()->isHidden()) << "no history, no move";
    EXPECT_EQ(row->chipCount(), 2);
}

TEST_F(KeywordRowTest, TheSpinnerSitsBesideTheTermEvenWhenTheRowWasBoundOffScreen)
{
    const QString longTerm = QStringLiteral("a long keyword phrase that needs all of the keyword column and more besides");
    // Added after the fixture's own keywords, so it needs its own save and its id for the refresh.
    Model::Keyword *measuring = insertKeyword(app, longTerm);
    context().save();
    store->beginRefresh({measuring->persistentId(), cde->persistentId()});
    // A short term and one too long for its column: beside the first the spinner has room, beside
    // the second the term has to give way.
    for (Model::Keyword *keyword : {cde, measuring}) {
        SCOPED_TRACE(keyword->text().toStdString());
        // Rows are bound while hidden when a filter changes what they show.
        row->hide();
        // Binding another keyword first makes the next call a real change of content while the row
        // is hidden.
        row->setKeyword(ab);
        row->setKeyword(keyword);
        row->show();
        ASSERT_TRUE(row->spinnerVisible());
        const QRect spinner = row->spinner()->geometry();
        EXPECT_FALSE(spinner.intersects(row->termRect())) << "the spinner covers the term";
        EXPECT_GE(spinner.left(), row->termRect().right());
        // QRect::right() is the last pixel inside the rectangle, so one pixel of slack is allowed
        // at the column's edge.
        EXPECT_LE(spinner.right(), row->noteLineRect().right() + 1) << "the spinner leaves the keyword column";
    }
    store->endRefresh({measuring->persistentId(), cde->persistentId()});
}

TEST_F(KeywordRowTest, ItsSpinnersTurnOnlyWhileARequestIsOnTheWire)
{
    // "ab" has its market estimate held, so only its measurement stands behind the spinner.
    Research::MonetizationSummary held;
    held.apps.append(Research::AppMonetization{});
    held.apps.first().estMonthlyRevenue = 100.0;
    Research::MonetizationCache::storeSummary(
        store->derivedCache(), Research::MonetizationCache::monetizationKey(QStringLiteral("ab"), QStringLiteral("us")),
        held);
    // With motion off a spinner would stand still whatever happened, so this test needs it on.
    Motion::setEnabled(true);
    // Switches motion off again on every way out, including a return from a failed ASSERT.
    const auto stillAgain = qScopeGuard([] { Motion::setEnabled(false); });
    store->beginRefresh({ab->persistentId()});
    row->setKeyword(ab);
    row->show();
    ASSERT_TRUE(row->spinnerVisible());
    // Being visible and turning are separate: the refresh has begun, which shows the spinner, but
    // no request has been sent.
    EXPECT_FALSE(row->spinner()->isAnimating()) << "the measurement waits at a pacer: nothing is being fetched";
    {
        // Counts as a request under way for as long as it lives, so the end of this block is the
        // moment the answer arrives.
        const Services::RequestsOnWire::Request sent(appStoreClient.requestsOnWire());
        EXPECT_TRUE(row->spinner()->isAnimating());
    }
    EXPECT_FALSE(row->spinner()->isAnimating()) << "the answer came: the spinner stands still again";
    store->endRefresh({ab->persistentId()});
    EXPECT_FALSE(row->spinnerVisible());
}

TEST_F(KeywordRowTest, AMarketThatCouldNotBeReadIsNotAskedAgainEachTimeARowShowsIt)
{
    // The fake App Store answers no search, so each read ends without a summary.
    const auto searches = [&] { return server.requestCount("GET", QStringLiteral("/search")); };
    // Unbinding first makes the row take ab as if it had scrolled back into view, which gives it a
    // fresh chance to ask for the market.
    const auto showAgain = [&] {
        row->setKeyword(nullptr);
        row->setKeyword(ab);
        finishMarketReads();
    };
    row->setKeyword(ab);
    row->show();
    finishMarketReads();
    const int first = searches();
    // Guards the comparisons below: if no search had been sent at all, "no more than before" would
    // prove nothing.
    ASSERT_GE(first, 1);
    const auto *revenue = row->findChild<RevenueCell *>();
    ASSERT_NE(revenue, nullptr);
    EXPECT_FALSE(revenue->content().spinner) << "a read that failed shows its failed state";
    EXPECT_FALSE(row->spinnerVisible());

    showAgain();
    EXPECT_EQ(searches(), first) << "the row came back a moment after the failure";
    // Moves the fixture's clock by the full retry time, so the test does not wait for real.
    clock->advance(std::chrono::seconds(marketReadRetry).count());
    showAgain();
    EXPECT_GT(searches(), first) << "the failure is old enough to read again";
}

TEST_F(KeywordRowTest, TheMeasurementAgeMovesOnWhileTheRowIsShown)
{
    ab->setLastUpdated(clock->now().addSecs(-5));
    row->setKeyword(ab);
    row->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->noteLineText().startsWith(QStringLiteral("5 seconds ago")));
    // Counts the row's repaints, so the test can tell a tick that changes the words from one that
    // does not.
    Testing::PaintCounter counter(row.get());
    // Binding the row starts its market estimate, whose end redraws the money cells: let that and
    // whatever the first showing still had to draw finish before counting.
    QElapsedTimer waited;
    // Real time is used here, as the read runs through the event loop; the limit of ten seconds
    // keeps a read that never ends from hanging the test.
    waited.start();
    while (stores().monetization.isMonetizationRunning(ab->text(), app->countryCode()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Tells a finished read from a loop that ran out of time.
    ASSERT_FALSE(stores().monetization.isMonetizationRunning(ab->text(), app->countryCode()));
    // A repaint can itself queue further events, so a few rounds are run before the counter is set
    // to zero.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    counter.reset();

    // The clock has not moved since the last drawing, so the age text is the same and the row must
    // not repaint.
    RelativeTimeTicker::shared().tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints(), 0) << "the words did not change: nothing to redraw";

    // 5 + 30 seconds gives the "35 seconds ago" expected below.
    clock->advance(30);
    RelativeTimeTicker::shared().tick();
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints(), 1) << "the row still shows \"5 seconds ago\"";
    EXPECT_TRUE(row->noteLineText().startsWith(QStringLiteral("35 seconds ago")));
    EXPECT_TRUE(RelativeTimeTicker::shared().isRunning());
    EXPECT_EQ(RelativeTimeTicker::shared().interval(), RelativeTimeTicker::intervalMs)
        << "an age in seconds moves on every second";

    // Past a minute the words change once a minute at most: the beat slows down, and a row that
    // shows seconds again brings the second beat back.
    clock->advance(60);
    RelativeTimeTicker::shared().tick();
    QCoreApplication::processEvents();
    RelativeTimeTicker::shared().tick();
    EXPECT_TRUE(row->noteLineText().startsWith(QStringLiteral("1 minute ago")));
    EXPECT_EQ(RelativeTimeTicker::shared().interval(), RelativeTimeTicker::slowIntervalMs);
    // No tick follows this change: the new age of two seconds must bring back the fast beat
    // through the keyword's own update.
    ab->setLastUpdated(clock->now().addSecs(-2));
    QCoreApplication::processEvents();
    EXPECT_EQ(RelativeTimeTicker::shared().interval(), RelativeTimeTicker::intervalMs);
}

TEST_F(KeywordRowTest, LoadsTheMarketEstimateOnlyWhenNoneIsHeld)
{
    // "ab" has a summary kept from an earlier read; every load announces its key when it starts.
    Research::MonetizationSummary held;
    held.apps.append(Research::AppMonetization{});
    held.apps.first().appId = 7;
    held.apps.first().estMonthlyRevenue = 100.0;
    Research::MonetizationCache::storeSummary(
        store->derivedCache(), Research::MonetizationCache::monetizationKey(QStringLiteral("ab"), QStringLiteral("us")),
        held);
    Research::MonetizationStore &monetization = stores().monetization;
    QStringList announced;
    // Serves as the connection's context: it is destroyed before the list the lambda writes to,
    // and the connection ends with it.
    QObject listening;
    QObject::connect(&monetization, &Research::MonetizationStore::monetizationChanged, &listening,
                     [&announced](const QString &key) { announced.append(key); });

    // A second row is used, bound for the first time after the listener is connected, so no
    // announcement is missed.
    KeywordRow marketRow(stores(), clipboard);
    marketRow.setKeyword(ab);
    EXPECT_TRUE(announced.isEmpty()) << "a held estimate starts no load";
    EXPECT_FALSE(monetization.isLoadingMonetization(QStringLiteral("ab"), QStringLiteral("us")));
    marketRow.setKeyword(cde);
    EXPECT_TRUE(monetization.isLoadingMonetization(QStringLiteral("cde"), QStringLiteral("us")));
    // The number of announcements for one load is left open; what matters is that it does not grow
    // with the next change.
    const qsizetype afterFirst = announced.size();
    EXPECT_GE(afterFirst, 1);
    cde->setNotes(QStringLiteral("x")); // an update of the same term and storefront
    EXPECT_EQ(announced.size(), afterFirst);
    // The storefront is part of what identifies a market, so cde in "gb" is not served by the read
    // for "us".
    cde->setCountryCode(QStringLiteral("gb"));
    EXPECT_TRUE(monetization.isLoadingMonetization(QStringLiteral("cde"), QStringLiteral("gb")))
        << "a new identity loads again";
}

TEST_F(KeywordRowTest, NoteEditorWritesAsTypedAndSavesOnClose)
{
    row->setKeyword(cde);
    row->openNoteEditor();
    KeywordNoteEditor *editor = row->noteEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(KeywordNoteEditor::captionText(QStringLiteral("cde")), QStringLiteral("Note for \"cde\""));
    // The spaces around the word reveal any trimming, and the text must reach the keyword without
    // a separate confirmation.
    editor->editor()->setPlainText(QStringLiteral("  keep  "));
    EXPECT_EQ(cde->notes(), QStringLiteral("  keep  ")) << "no trimming";
    // Typing changes the keyword in memory alone; the store is written when the editor closes.
    EXPECT_TRUE(cde->hasChanges());
    editor->close();
    EXPECT_FALSE(cde->hasChanges()) << "closing saved the store";
    // The editor is removed by a deferred delete, which processEvents() does not run outside an
    // event loop, so it is sent by hand before the row is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(row->isNoteOpen());
    // Of the three spaces after the dot one belongs to the separator and two to the note.
    EXPECT_EQ(row->noteLineText(), QStringLiteral("not measured yet \u00B7   keep  "));
}

} // namespace

TEST_F(KeywordRowTest, AnEstimateThatArrivesWhileTheKeywordIsMeasuredShowsItsWholeFigures)
{
    // Started before binding and ended on the last line, so the row is being measured during the
    // whole test.
    store->beginRefresh({cde->persistentId()});
    row->setKeyword(cde);
    row->show();
    ASSERT_TRUE(row->spinnerVisible());
    // Lets the row's own read end without a summary first, so the estimate below arrives as a
    // later, separate change.
    finishMarketReads();
    // The estimate comes in while the keyword's own spinner still turns.
    Research::MonetizationSummary estimate;
    estimate.apps.append(Research::AppMonetization{});
    estimate.apps.first().appId = 7;
    estimate.apps.first().estMonthlyRevenue = 150000.0;
    const QString key = Research::MonetizationCache::monetizationKey(QStringLiteral("cde"), QStringLiteral("us"));
    Research::MonetizationCache::storeSummary(store->derivedCache(), key, estimate);
    // Writing to the cache does not go through the monetization store, so the signal that tells
    // the row is emitted here.
    emit stores().monetization.monetizationChanged(key);
    ASSERT_TRUE(row->spinnerVisible());
    const QList<MoneyCell *> cells = row->findChildren<MoneyCell *>();
    ASSERT_EQ(cells.size(), 2);
    // A money cell needs more width once it has a figure; comparing with the size hint shows
    // whether the row laid it out again.
    for (MoneyCell *cell : cells)
        EXPECT_EQ(cell->size(), cell->sizeHint()) << "a cell cut to the width it had before its figure came";
    store->endRefresh({cde->persistentId()});
}

TEST_F(KeywordRowTest, HoverEndsWhenThePointerLeftWhileAMenuOrSheetHeldIt)
{
    row->setKeyword(ab);
    row->show();
    // Sent straight to the row, so its hover state does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), row->mapToGlobal(QPointF(20, 10)));
    QApplication::sendEvent(row.get(), &enter);
    ASSERT_TRUE(row->isHovering());
    // A sheet took the pointer and closed with it somewhere else: no leave event came.
    QCursor::setPos(row->mapToGlobal(QPoint(-400, -400)));
    QEvent activate(QEvent::WindowActivate);
    // Activation of the window is the row's chance to compare its hover state with the real
    // pointer position.
    QApplication::sendEvent(row.get(), &activate);
    EXPECT_FALSE(row->isHovering()) << "the hover fill and \"add note\" stay with the pointer gone";
}
