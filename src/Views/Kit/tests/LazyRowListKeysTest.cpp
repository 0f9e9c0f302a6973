/*
 * Checks keyboard use of the lazy row list: reaching it with Tab, moving the current row, passing
 * unused keys on, and keeping a current row when the ids change. A fixture shows a window with a
 * text field above a list of 50 rows and records the id of every move the list signals. Keys are
 * sent synchronously, so each test reads the list's state right after a press.
 */
#include "Views/Kit/LazyRowList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <numeric>

using Velmora::Views::LazyRowList;

namespace {

constexpr int rowHeight = 40;

bool press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A key event starts out accepted and Qt offers it to the parents while it is ignored, so
    // false means that no widget on the way took it.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// A field before the list, so Tab has somewhere to come from.
class LazyRowListKeysTest : public ::testing::Test
{
protected:
    LazyRowListKeysTest()
    {
        auto *column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        list = new LazyRowList(rowHeight, &window);
        column->addWidget(field);
        column->addWidget(list);
        list->setFactory([](QWidget *parent) { return new QLabel(parent); });
        // The cast relies on the factory above making QLabel rows; the two have to change
        // together.
        list->setBinder([](QWidget *row, qint64 id) { static_cast<QLabel *>(row)->setText(QString::number(id)); });
        // The ids run from 100 to 149, so a row's index is its id minus 100.
        QList<qint64> ids(50);
        std::iota(ids.begin(), ids.end(), 100);
        list->setRowIds(ids);
        window.resize(300, 10 * rowHeight + 40);
        window.show();
        // Keyboard focus needs an active window; without this the field might not get the focus
        // the Tab test starts from.
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QObject::connect(list, &LazyRowList::currentMoved, list,
                         [this](qint64, qint64 current, Qt::KeyboardModifiers) { moves.append(current); });
    }

    QWidget window;
    // The window is the parent of both widgets and deletes them.
    QLineEdit *field = nullptr;
    LazyRowList *list = nullptr;
    QList<qint64> moves;
};

TEST_F(LazyRowListKeysTest, TabReachesTheListWhichStartsAtTheFirstRowInView)
{
    EXPECT_EQ(list->currentId(), -1);
    // Puts row 20 at the top of the view, which is where the current row is expected to start once
    // Tab arrives.
    list->setScrollOffset(20 * rowHeight);
    QWidget *before = QApplication::focusWidget();
    ASSERT_EQ(before, field);
    EXPECT_TRUE(press(field, Qt::Key_Tab));
    EXPECT_EQ(QApplication::focusWidget(), list) << "the list is a stop of the Tab chain";
    EXPECT_EQ(list->currentIndex(), 20);
}

TEST_F(LazyRowListKeysTest, MoveKeysWalkTheCurrentRowAndKeepItInView)
{
    list->setFocus();
    list->setCurrentId(100);
    // A page is one row less than fit in the view: at a height of 360, 9 rows fit and a page moves
    // by 8. It is taken from the real viewport because the field and the margins use part of the
    // window.
    const int page = list->viewport()->height() / rowHeight - 1;
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expectedIndex;
    };
    // The order matters: each key starts from the row the previous one left.
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, 0}, // already first: stays
        {Qt::Key_Down, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 2 + page},
        {Qt::Key_End, Qt::NoModifier, 49},
        {Qt::Key_Down, Qt::NoModifier, 49}, // already last: stays
        {Qt::Key_PageUp, Qt::ShiftModifier, 49 - page},
        {Qt::Key_Home, Qt::NoModifier, 0},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(press(list, c.key, c.modifiers)) << c.key;
        EXPECT_EQ(list->currentIndex(), c.expectedIndex) << c.key;
        // The row's position within the view; both its top and bottom edge have to lie inside.
        const int top = list->rowTop(c.expectedIndex) - list->scrollOffset();
        EXPECT_GE(top, 0) << "scrolled into view: " << c.key;
        EXPECT_LE(top + rowHeight, list->viewport()->height()) << "scrolled into view: " << c.key;
    }
    // Only real moves are told, each once.
    EXPECT_EQ(moves, (QList<qint64>{101, 102, 102 + page, 149, 149 - page, 100}));
}

TEST_F(LazyRowListKeysTest, OtherKeysAndControlMovesGoOnToTheParent)
{
    list->setFocus();
    list->setCurrentId(105);
    EXPECT_FALSE(press(list, Qt::Key_Space));
    EXPECT_FALSE(press(list, Qt::Key_Delete));
    EXPECT_FALSE(press(list, Qt::Key_Down, Qt::ControlModifier));
    EXPECT_FALSE(press(list, Qt::Key_Return)) << "no activator: Return goes on";
    EXPECT_EQ(list->currentId(), 105);

    // The same Return that was passed on above is taken once an activator is set.
    qint64 activated = -1;
    list->setActivator([&](qint64 id) { activated = id; });
    EXPECT_TRUE(press(list, Qt::Key_Return));
    EXPECT_EQ(activated, 105);
}

TEST_F(LazyRowListKeysTest, CurrentRowSurvivesNewIdsOrPassesToTheRowInItsPlace)
{
    // Row 110 goes from index 10 to index 1 with the first new ids. That new index is what counts
    // next: when 110 disappears, 130 is at index 1 and becomes current.
    list->setCurrentId(110);
    list->setRowIds({90, 110, 120});
    EXPECT_EQ(list->currentIndex(), 1) << "its id stayed";
    list->setRowIds({90, 130, 140});
    EXPECT_EQ(list->currentId(), 130) << "gone: the row now in its place";
    list->setRowIds({90});
    EXPECT_EQ(list->currentId(), 90) << "past the end: the last row";
    list->setRowIds({});
    EXPECT_EQ(list->currentId(), -1);
}

} // namespace
