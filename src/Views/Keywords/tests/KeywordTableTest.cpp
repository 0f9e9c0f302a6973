/*
 * Drives the keyword table with mouse and key events sent straight to its widgets, and checks the
 * outcome both in the store and on screen. The fixture puts in five keywords and selects their
 * app; a test then builds the table, through makeTable() or by hand. The selection lives in the
 * store, so a test acts on a row, a key or the action bar and reads the result from
 * selectedKeywordIDs(), the bar's text or the row list. The keywords list keeps insertion order,
 * which is also the table's alphabetical order at the start, so one index serves for both.
 */
#include "KeywordTableFixture.h"

#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableHeader.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Keywords/SelectionActionBar.h"
#include "Views/Kit/SelectionBarButton.h"
#include "Views/Keywords/TagSheet.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/audit/AccessibilityAudit.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// The texts "a" to "eeeee" are one to five letters long, which makes the character counts easy to
// work out and lets a search for one letter pick out a single keyword.
class KeywordTableTest : public ::testing::Test, protected Testing::KeywordWorkspaceData
{
protected:
    KeywordTableTest()
    {
        app = addApp(100);
        for (const char *text : {"a", "bb", "ccc", "dddd", "eeeee"})
            keywords.append(insertKeyword(app, QString::fromLatin1(text)));
        context().save();
        makeStore();
        // With this sort keywords[i] stands in row i, which the Shift ranges in the tests depend
        // on.
        store->setKeywordSort(Store::AppStore::KeywordSort::alphabetical);
        store->setSelectedApp(app);
    }

    // The view was built on the workspace's stores, so it goes while they still exist; the base
    // destructor that drops them runs later.
    ~KeywordTableTest() override
    {
        table.reset();
    }

    // The default width is above the 917 the content needs, so nothing scrolls sideways. The click
    // delay of 0 makes a single click select at once instead of waiting for a possible second one,
    // so tests can check the store right after click().
    KeywordTableView &makeTable(int width = 1180, int height = 600)
    {
        table = std::make_unique<KeywordTableView>(stores(), clipboard);
        table->setSingleClickDelay(0);
        table->resize(width, height);
        table->show();
        return *table;
    }

    // Gives null for a keyword whose row widget is not built, for example one scrolled far out of
    // view.
    KeywordRow *row(int index) { return table->rowFor(keywords[index]); }

    // Sends a press and a release directly, so the row has handled both when this returns. The
    // assertion for a missing row leaves only this helper; the calling test carries on, already
    // marked as failed.
    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        KeywordRow *target = row(index);
        ASSERT_NE(target, nullptr);
        // Far right, away from the note line.
        const QPointF at(target->width() - 30, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(target, &press);
        // On a release the set of held buttons no longer contains the one let go, hence NoButton
        // here and LeftButton in the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(target, &release);
    }

    // Indexes count in insertion order, not in visible rows, so they stay valid while a search
    // hides some keywords.
    QSet<Model::PersistentId> idsOf(std::initializer_list<int> indexes) const
    {
        QSet<Model::PersistentId> ids;
        for (int i : indexes)
            ids.insert(keywords[i]->persistentId());
        return ids;
    }

    Model::TrackedApp *app = nullptr;
    // Borrowed pointers; the model context owns the keywords. Tests still ask entries for
    // isDeleted() after a deletion, so the list is not shortened.
    QList<Model::Keyword *> keywords;
    Testing::RecordingClipboard clipboard;
    std::unique_ptr<KeywordTableView> table;
};

// The width the table is given, the width its content must take, and whether that leaves something
// to scroll. Offered 600, the content keeps its least width of 917 and scrolls; offered 1180, it
// takes all 1180.
struct WidthCase
{
    int offered;
    int content;
    bool scrollsSideways;
};

class KeywordTableWidths : public KeywordTableTest, public ::testing::WithParamInterface<WidthCase>
{};

TEST_P(KeywordTableWidths, LaysOutHeaderAndRowsForTheContentWidth)
{
    const WidthCase c = GetParam();
    makeTable(c.offered);
    EXPECT_EQ(table->content()->width(), c.content);
    EXPECT_EQ(table->columnLayout(), KeywordLayout::forWidth(c.content));
    EXPECT_EQ(table->header()->columnLayout(), table->columnLayout());
    // A scroll bar has a maximum above 0 only when the content is wider than the view.
    EXPECT_EQ(table->horizontalScroller()->horizontalScrollBar()->maximum() > 0, c.scrollsSideways);

    // Every gauge of the row stands under its label in the header.
    KeywordRow *first = row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->columnLayout(), table->columnLayout());
    EXPECT_EQ(first->width(), table->rowList()->viewport()->width());
    const QList<InfoLabel *> &labels = table->header()->labels();
    ASSERT_EQ(labels.size(), 8);
    const KeywordLayout &layout = table->columnLayout();
    // In the order of the header's labels, where these three columns start at index 2: demand is
    // label 2, popularity 3 and difficulty 4.
    RingGauge *gauges[] = {first->demandGauge(), first->popularityGauge(), first->difficultyGauge()};
    for (int i = 0; i < 3; ++i) {
        const InfoLabel *label = labels[2 + i];
        // The label sits at the leading edge of the gauge's cell; the gauge is centred in it.
        const double cellX = label->x();
        // QRect::center() rounds down to a whole pixel: a gauge at 10 with width 41 gives 30,
        // while its true middle is 30.5. The half added corrects that; an even width stays half a
        // pixel short, within the tolerance of 1.
        const double gaugeCentre = gauges[i]->geometry().center().x() + 0.5;
        EXPECT_NEAR(gaugeCentre, cellX + layout.gauge / 2, 1.0) << "gauge " << i;
    }
    // The header's last column reaches the edge of the content.
    const auto columns = layout.columns(c.content);
    // A margin of 24 stays free at the right, so at a width of 917 the last column ends at 893.
    EXPECT_EQ(columns.appsX + columns.appsWidth + 24, c.content);
}

// 600 lies below the least width, 917 is exactly on it and must not scroll yet, and the larger
// widths are passed on unchanged.
INSTANTIATE_TEST_SUITE_P(Widths, KeywordTableWidths,
                         ::testing::Values(WidthCase{600, 917, true}, WidthCase{917, 917, false},
                                           WidthCase{1180, 1180, false}, WidthCase{1440, 1440, false},
                                           WidthCase{1400, 1400, false}));

TEST_F(KeywordTableTest, ClicksFollowTheSelectionRules)
{
    makeTable();
    click(1);
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1}));
    EXPECT_EQ(store->selectionAnchorID(), keywords[1]->persistentId());
    EXPECT_TRUE(row(1)->isSelected());

    click(3, Qt::ControlModifier); // adds, and becomes the anchor
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1, 3}));
    EXPECT_EQ(store->selectionAnchorID(), keywords[3]->persistentId());

    // The anchor is row 3 from the Ctrl click before, so the range runs upwards from 3 to 0 and
    // takes in row 2, which nobody clicked.
    click(0, Qt::ShiftModifier); // from the anchor up to the clicked row
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({0, 1, 2, 3}));

    click(2); // one row of a larger selection: that row alone
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({2}));

    click(2); // the only selected row: cleared
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty());
    EXPECT_EQ(store->selectionAnchorID(), std::nullopt);

    click(4, Qt::ControlModifier | Qt::ShiftModifier); // Ctrl wins over Shift
    // The first Ctrl click put row 4 in and this one takes it out, which leaves the selection
    // empty.
    click(4, Qt::ControlModifier);
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty());
}

TEST_F(KeywordTableTest, DoubleClickOpensTheDetailWithoutSelecting)
{
    makeTable();
    QList<Model::Keyword *> opened;
    table->setOnOpenKeyword([&](Model::Keyword *keyword) { opened.append(keyword); });
    // A single click waits for a possible second one.
    table->setSingleClickDelay(60000);
    KeywordRow *target = row(3);
    const QPointF at(target->width() - 30, 10);
    const QPointF global = target->mapToGlobal(at);
    // Qt reports the second press of a double click as MouseButtonDblClick, so the full sequence
    // is press, release, double click, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    EXPECT_EQ(opened, QList<Model::Keyword *>{keywords[3]});
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty()) << "the pending single click was dropped";
    // With a delay of 60 seconds a leftover click would not have selected anything yet, so an
    // empty selection alone proves little; the pending flag has to be down too.
    EXPECT_FALSE(target->singleClickPending()) << "the release that ends the double click waits to select";
}

TEST_F(KeywordTableTest, EverySheetRequestIsANewBox)
{
    makeTable();
    table->requestRunAds({keywords[2], keywords[0]});
    ASSERT_TRUE(table->runAdsBox().has_value());
    const QUuid first = table->runAdsBox()->id;
    EXPECT_EQ(table->runAdsBox()->liveKeywords(), (QList<Model::Keyword *>{keywords[2], keywords[0]}))
        << "kept in the order handed over";
    // The same keywords again: only a fresh id tells this request from the one before.
    table->requestRunAds({keywords[2], keywords[0]});
    EXPECT_NE(table->runAdsBox()->id, first);
    table->requestExtractTerm(keywords[1]);
    EXPECT_EQ(table->extractTermKeyword(), keywords[1]);
}

TEST_F(KeywordTableTest, ActionBarShowsWithTheSelectionAndSelectsAll)
{
    makeTable();
    SelectionActionBar *bar = table->selectionBar();
    EXPECT_FALSE(bar->isVisible());
    click(0);
    EXPECT_TRUE(bar->isVisible());
    // QRect::bottom() is the last pixel inside the bar, so adding 1 gives its lower edge: 584 in a
    // table 600 high, 16 above the table's own edge.
    EXPECT_EQ(bar->geometry().bottom() + 1, table->height() - 16);
    EXPECT_EQ(bar->countText(), QStringLiteral("1 selected"));

    bar->button(SelectionActionBar::Item::selectAll)->click();
    EXPECT_EQ(store->selectedKeywordIDs().size(), 5);
    EXPECT_EQ(bar->countText(), QStringLiteral("5 selected"));
    // "a,bb,ccc,dddd,eeeee"
    EXPECT_EQ(bar->meterText(), QStringLiteral("19/100 chars"));
    EXPECT_FALSE(bar->button(SelectionActionBar::Item::runAds)->isVisible()) << "Apple Ads is not connected";

    bar->button(SelectionActionBar::Item::clear)->click();
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->countText(), QStringLiteral("5 selected")) << "the bar keeps its words while it leaves";

    // A search that hides every selected keyword takes the bar away instead of showing "0 selected"
    // over the rows; clearing the search brings it back.
    click(1);
    // "bb" stays selected in the store but is no longer visible, and the bar goes by the visible
    // part of the selection.
    store->setSearchText(QStringLiteral("ccc"));
    EXPECT_FALSE(bar->isVisible());
    store->setSearchText({});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->countText(), QStringLiteral("1 selected"));
}

// The bar's capsule is the window colour, all but opaque, over the table's base: the red "Delete"
// keeps its hue and reads there at 4.5:1 in both appearances, as the other titles do.
TEST_F(KeywordTableTest, ActionBarTitlesReadOnTheCapsuleInBothAppearances)
{
    makeTable();
    click(0);
    SelectionActionBar *bar = table->selectionBar();
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        table->setPalette(palette);
        const bool dark = Palette::appearanceOf(bar->palette()) == Appearance::dark;
        const QColor capsule = Palette::withOpacity(palette.color(QPalette::Window), 0.96);
        for (const QColor &under : {palette.color(QPalette::Base), palette.color(QPalette::Window)}) {
            // A contrast ratio needs opaque colours, so the capsule is first flattened onto what
            // lies beneath it, and the title's colour is then flattened onto that result.
            const QColor fill = Palette::over(capsule, under);
            for (const SelectionActionBar::Item item : {SelectionActionBar::Item::remove, SelectionActionBar::Item::copy}) {
                const QColor ink = bar->button(item)->shownColour();
                EXPECT_GE(Palette::contrastRatio(Palette::over(ink, fill), fill), 4.5)
                    << (dark ? "dark " : "light ") << bar->button(item)->text().toStdString() << " on "
                    << fill.name().toStdString();
            }
        }
        // Hue runs from 0 to 1 here, so the tolerance of 0.01 is 3.6 degrees: the red may be made
        // lighter or darker to be readable, but may not turn into another colour.
        EXPECT_NEAR(bar->button(SelectionActionBar::Item::remove)->shownColour().hslHueF(), Palette::poor().hslHueF(), 0.01);
    }
}

// Takes one selection through the bar's copy, tag and delete actions in turn; each step relies on
// the selection that the one before left in place.
TEST_F(KeywordTableTest, ActionBarCopiesTagsAndDeletesTheVisibleSelection)
{
    makeTable();
    click(0);
    click(2, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    SelectionActionBar *bar = table->selectionBar();

    bar->button(SelectionActionBar::Item::copy)->click();
    EXPECT_EQ(clipboard.text, QStringLiteral("a\nccc\neeeee"));
    bar->button(SelectionActionBar::Item::copyDetails)->click();
    EXPECT_TRUE(clipboard.text.startsWith(QStringLiteral("Keyword,Notes,Country,")));
    // One heading line and three keywords make four lines with three breaks, so there is none
    // after the last line.
    EXPECT_EQ(clipboard.text.count(QLatin1Char('\n')), 3);

    bar->button(SelectionActionBar::Item::tag)->click();
    ASSERT_TRUE(table->newTagBox().has_value());
    EXPECT_EQ(table->newTagBox()->liveKeywords(), (QList<Model::Keyword *>{keywords[0], keywords[2], keywords[4]}));
    auto *sheet = table->findChild<NewTagSheet *>();
    ASSERT_NE(sheet, nullptr);
    // The spaces around the name must be gone from the stored tag, which is checked as "focus"
    // below.
    sheet->setName(QStringLiteral("  focus "));
    sheet->apply();
    EXPECT_EQ(keywords[0]->tags(), QStringList{QStringLiteral("focus")});
    EXPECT_EQ(keywords[4]->tags(), QStringList{QStringLiteral("focus")});
    EXPECT_TRUE(keywords[1]->tags().isEmpty());
    // No event loop runs in this test to delete what was released with deleteLater(), so those
    // deletions are delivered by hand before the sheet's state is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(table->newTagBox().has_value()) << "closing the sheet clears its state";
    EXPECT_EQ(row(0)->chipCount(), 1) << "the row shows the new tag in place";

    // A selected keyword hidden by the search is neither counted nor deleted.
    store->setSearchText(QStringLiteral("e"));
    // Of the selected "a", "ccc" and "eeeee" only the last contains an "e", so the bar counts one
    // and its Delete removes that one.
    EXPECT_EQ(bar->countText(), QStringLiteral("1 selected"));
    bar->button(SelectionActionBar::Item::remove)->click();
    store->setSearchText({});
    QStringList texts;
    for (Model::Keyword *keyword : store->visibleKeywords())
        texts.append(keyword->text());
    EXPECT_EQ(texts, (QStringList{"a", "bb", "ccc", "dddd"}));
    EXPECT_EQ(table->rowList()->rowCount(), 4);
    // The deleted keyword's id has left the selection, while the two that were hidden are still in
    // it.
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({0, 2}));
}

TEST_F(KeywordTableTest, DeleteAndBackspaceDeleteTheVisibleSelectionLikeTheBar)
{
    makeTable();
    // Returns whether anything took the key. A new event starts out accepted and Qt passes an
    // ignored key on to the parent widget, so false means that no widget along the way wanted it.
    const auto press = [](QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(press(table.get(), Qt::Key_Delete)) << "nothing selected: the key goes on";
    EXPECT_EQ(store->visibleKeywords().size(), 5);

    click(0);
    click(1, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    // A selected keyword hidden by the search stays, as with the bar's Delete.
    store->setSearchText(QStringLiteral("b"));
    EXPECT_FALSE(press(row(1), Qt::Key_Delete, Qt::ShiftModifier)) << "only the plain key deletes";
    EXPECT_FALSE(keywords[1]->isDeleted());
    // The key reaches the table from the row that has it.
    EXPECT_TRUE(press(row(1), Qt::Key_Delete));
    EXPECT_TRUE(keywords[1]->isDeleted());
    EXPECT_FALSE(keywords[0]->isDeleted());
    store->setSearchText({});
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({0, 4}));

    EXPECT_TRUE(press(table.get(), Qt::Key_Backspace));
    EXPECT_TRUE(keywords[0]->isDeleted());
    EXPECT_TRUE(keywords[4]->isDeleted());
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty());
    // Three of the five are gone by now, one by Delete and two by Backspace.
    EXPECT_EQ(table->rowList()->rowCount(), 2);
}

TEST_F(KeywordTableTest, KeyboardAloneSelectsCopiesOpensAndDeletes)
{
    // The table in a window after a field, reached by Tab as a user would.
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->move(0, 0);
    // Built by hand, since makeTable() shows the table as a window of its own and Tab needs a
    // field beside it in the same window.
    table = std::make_unique<KeywordTableView>(stores(), clipboard);
    table->setSingleClickDelay(0);
    table->setParent(&window);
    table->setGeometry(0, 40, 1180, 560);
    window.resize(1180, 600);
    window.show();
    // Only the active window has a focus widget; without this, focusWidget() could be null and the
    // keys would have no target.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QList<Model::Keyword *> opened;
    table->setOnOpenKeyword([&](Model::Keyword *keyword) { opened.append(keyword); });
    // Keys go where a user's would: to the widget that has the keyboard.
    const auto key = [](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr);
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(target, &event);
    };

    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table->rowList());
    EXPECT_EQ(table->rowList()->currentId(), keywords[0]->persistentId());
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty()) << "reaching the table selects nothing";

    key(Qt::Key_Down);
    EXPECT_TRUE(store->selectedKeywordIDs().isEmpty()) << "a plain move only moves";
    // Space selects the current row, now 1, and makes it the anchor for the Shift moves that
    // follow.
    key(Qt::Key_Space);
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1, 2, 3})) << "Shift extends from the anchor";
    // The current row goes back from 3 to 2, and the range from anchor 1 shrinks with it instead
    // of keeping row 3.
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1, 2}));
    key(Qt::Key_Space);
    EXPECT_EQ(store->selectedKeywordIDs(), idsOf({1})) << "Space takes the current row out again";

    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, QStringLiteral("bb")) << "as the bar's Copy";
    // Selecting all leaves the current row at 2, which the Return below depends on.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(store->selectedKeywordIDs().size(), 5);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, QStringLiteral("a\nbb\nccc\ndddd\neeeee"));

    // Return opens the current row alone, although all five are selected.
    key(Qt::Key_Return);
    EXPECT_EQ(opened, QList<Model::Keyword *>{keywords[2]});

    // The current row stays at 2 without being selected, so the next Delete shows that the key
    // goes by the selection and not by the current row.
    store->clearKeywordSelection();
    key(Qt::Key_Delete);
    EXPECT_FALSE(keywords[2]->isDeleted()) << "nothing selected: nothing deleted";
    key(Qt::Key_Space);
    key(Qt::Key_Delete);
    EXPECT_TRUE(keywords[2]->isDeleted());
    EXPECT_EQ(table->rowList()->currentId(), keywords[3]->persistentId()) << "the next row takes its place";
    EXPECT_EQ(QApplication::focusWidget(), table->rowList()) << "the keyboard stays in the table";

    // A click moves the current row to the clicked keyword.
    click(4);
    EXPECT_EQ(table->rowList()->currentId(), keywords[4]->persistentId());
    // The table has two owners here, the unique_ptr and its parent window. Deleting it first takes
    // it out of the window's children; otherwise the window, destroyed at the end of the scope,
    // would delete it as well. A return before this line would skip that.
    table.reset();
}

TEST_F(KeywordTableTest, AReaderGetsEveryKeywordAsARowOfCells)
{
    // Numbers are padded to three digits, as in "phrase 007", so text order and number order
    // agree. With the first five this makes 305 rows, far more than fit in a height of 400.
    for (int i = 0; i < 300; ++i)
        keywords.append(insertKeyword(app, QStringLiteral("phrase %1").arg(i, 3, 10, QLatin1Char('0'))));
    keywords[1]->setNotes(QStringLiteral("check weekly"));
    makeTable(1180, 400);
    QStringList phrases;
    for (Model::Keyword *keyword : std::as_const(keywords))
        phrases.append(keyword->text());
    EXPECT_LT(table->rowList()->liveWidgetCount(), 20) << "most rows are not built";
    // Every text the audit cannot reach is reported as a failure of its own, so one run names them
    // all.
    for (const ScreenAudit::Finding &finding : ScreenAudit::unreachableTexts(table.get(), phrases, "table"))
        ADD_FAILURE() << finding.toString().toStdString();

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(table->rowList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Keywords"));
    QAccessibleInterface *second = list->child(1); // "bb", alphabetical
    ASSERT_NE(second, nullptr);
    QStringList cells;
    for (int i = 0; i < second->childCount(); ++i)
        cells.append(second->child(i)->text(QAccessible::Name));
    // The keyword comes first, then four measured values, then the note. A value without a
    // measurement is read out in words and not left empty.
    EXPECT_EQ(cells, (QStringList{"bb", "Not measured", "Not measured", "Not measured", "Not measured",
                                  "check weekly"}));
    for (const ScreenAudit::Finding &finding : ScreenAudit::unnamedControls(table.get(), "table"))
        ADD_FAILURE() << finding.toString().toStdString();
}

// The limit itself is still allowed: 50 letters, a comma and 49 letters make exactly 100, and one
// letter more makes 101 and turns the meter.
TEST_F(KeywordTableTest, MeterTurnsPoorAbove100Characters)
{
    EXPECT_EQ(SelectionActionBar::meterText(100), QStringLiteral("100/100 chars"));
    makeTable();
    const QString long50 = QString(50, QLatin1Char('x'));
    keywords[0]->setText(long50);
    keywords[1]->setText(QString(49, QLatin1Char('y')));
    click(0);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(table->selectionBar()->meterText(), QStringLiteral("100/100 chars"));
    EXPECT_FALSE(table->selectionBar()->meterOverLimit());
    keywords[1]->setText(QString(50, QLatin1Char('y')));
    // The text was changed directly on the model with the selection untouched, so the bar is told
    // to count again.
    table->selectionBar()->refresh();
    EXPECT_TRUE(table->selectionBar()->meterOverLimit());
}

// Hover and an open note editor are state held by the row widget. Both are set before the
// measurement, so that they would be lost if the row were rebuilt instead of updated.
TEST_F(KeywordTableTest, ARemeasuredRowIsUpdatedInPlace)
{
    makeTable();
    KeywordRow *target = row(1);
    ASSERT_NE(target, nullptr);
    // Sent by hand, as no real pointer moves over the row in a test.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(target, &enter);
    target->openNoteEditor();
    ASSERT_TRUE(target->isNoteOpen());
    EXPECT_EQ(target->noteLineText(), QStringLiteral("not measured yet \u00B7 add note"));
    EXPECT_EQ(target->appsText(), QStringLiteral("\u2013"));

    Services::KeywordMetrics metrics;
    metrics.position = 4;
    metrics.popularity = 61;
    metrics.demand = 48;
    metrics.difficulty = 72;
    metrics.confidence = 2;
    // Zero is a measured result and shows as "No apps", unlike the dash shown before the first
    // measurement.
    metrics.rankedAppsTotal = 0;
    // The measurement is recorded with the clock three hours back, at 09:00, and the clock then
    // returns to 12:00, so the row has to say "3 hours ago".
    clock->advance(-3 * 3600);
    store->recordMeasurement(metrics, *keywords[1]);
    clock->advance(3 * 3600);
    store->save();

    EXPECT_EQ(row(1), target) << "the same widget shows the re-measured keyword";
    EXPECT_TRUE(target->isHovering());
    EXPECT_TRUE(target->isNoteOpen());
    EXPECT_EQ(target->demandGauge()->value(), 48);
    EXPECT_EQ(target->popularityGauge()->value(), 61);
    EXPECT_EQ(target->difficultyGauge()->value(), 72);
    EXPECT_EQ(target->noteLineText(), QStringLiteral("3 hours ago \u00B7 add note"));
    EXPECT_EQ(target->appsText(), QStringLiteral("No apps"));
}

TEST_F(KeywordTableTest, TenThousandKeywordsBuildOnlyTheRowsInView)
{
    // Inserted before the store exists, so it does not re-read the list on every insertion. The
    // stores built around it go first.
    testWorkspace.reset();
    store.reset();
    for (int i = 0; i < 10000; ++i)
        insertKeyword(app, QStringLiteral("term %1").arg(i, 5, 10, QLatin1Char('0')));
    ASSERT_TRUE(context().save());
    makeStore();
    store->setSelectedApp(app);
    // The search leaves out the five short keywords of the fixture, so the row count is exactly
    // 10000.
    store->setSearchText(QStringLiteral("term"));
    makeTable(1180, 700);
    LazyRowList *list = table->rowList();
    ASSERT_EQ(list->rowCount(), 10000);
    // Rows at least partly in view at any offset, and two kept ready above and below.
    const int inView = list->viewport()->height() / KeywordRow::rowHeight + 2;
    const int bound = inView + 4;
    EXPECT_LE(list->builtWidgetCount(), bound);
    // Long jumps down the list and back to the top: rows built for an earlier place must not pile
    // up beyond the bound.
    for (int offset : {40000, 260000, 519000, 0}) {
        list->setScrollOffset(offset);
        EXPECT_LE(list->builtWidgetCount(), bound) << offset;
    }
    store->setKeywordSort(Store::AppStore::KeywordSort::recent);
    EXPECT_LE(list->builtWidgetCount(), bound);
    // Counts the row widgets that are really children of the table, so rows the list has dropped
    // from its count but left alive would show up here.
    EXPECT_EQ(table->findChildren<KeywordRow *>().size(), list->builtWidgetCount());
}

} // namespace
