/*
 * Drives a scrolling list that serves thousands of row ids with a small set of reused widgets. The
 * fixture gives the list three callbacks that build, fill and clear a QLabel, and counts their
 * calls so that a test can tell reuse from new construction. The tests set ids, scroll or reorder,
 * then read back ranges, positions and signals. Ids start at 1 in most tests while row indexes
 * start at 0, so the two differ by one.
 */
#include "Views/Kit/LazyRowList.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <numeric>

using Velmora::Views::LazyRowList;

namespace {

constexpr int rowHeight = 52;

class LazyRowListTest : public ::testing::Test
{
protected:
    LazyRowListTest() : list(rowHeight)
    {
        list.setFactory([this](QWidget *parent) {
            ++created;
            return new QLabel(parent);
        });
        // The label's text carries the row id, which lets a test ask a live widget which row it
        // stands for. The cast holds because the factory above builds nothing but QLabels.
        list.setBinder([this](QWidget *row, qint64 id) {
            ++binds;
            static_cast<QLabel *>(row)->setText(QString::number(id));
        });
        list.setUnbinder([this](QWidget *row, qint64) {
            ++unbinds;
            static_cast<QLabel *>(row)->clear();
        });
        // Exactly ten rows high, 520 pixels, which is where the range ends 10 and 110 in the tests
        // below come from.
        list.resize(400, 10 * rowHeight);
        list.show();
    }

    static QList<qint64> ids(qint64 first, qint64 count)
    {
        // Sized up front because std::iota writes over existing elements and does not append.
        QList<qint64> result(count);
        std::iota(result.begin(), result.end(), first);
        return result;
    }

    // Rows at least partly in view at any offset, plus the margin above and below.
    int bound() const { return list.viewport()->height() / rowHeight + 2 + 2 * 2; }

    LazyRowList list;
    int created = 0;
    int binds = 0;
    int unbinds = 0;
};

TEST_F(LazyRowListTest, BuildsOnlyTheRowsInViewOfTenThousand)
{
    list.setRowIds(ids(1, 10000));
    EXPECT_LE(list.builtWidgetCount(), bound());
    EXPECT_EQ(list.visibleRange(), qMakePair(0, list.viewport()->height() / rowHeight));

    // The content is 10000 * 52 = 520000 pixels high. Offset 9990 * 52 is the last full page and
    // 1234567 lies past the end, so the bound of 10 + 2 + 4 = 16 widgets has to hold there too.
    for (int offset : {5000 * rowHeight, 9990 * rowHeight, 1234567, 0}) {
        list.setScrollOffset(offset);
        EXPECT_LE(list.builtWidgetCount(), bound()) << offset;
        EXPECT_LE(created, bound()) << "widgets are reused, not made anew";
    }
    // Every live widget shows the row at its place.
    for (QWidget *widget : list.liveWidgets()) {
        const qint64 id = static_cast<QLabel *>(widget)->text().toLongLong();
        EXPECT_EQ(widget->y(), list.indexOf(id) * rowHeight - list.scrollOffset());
    }
}

TEST_F(LazyRowListTest, KeepsTheWidgetOfARowThroughReordersAndUpdates)
{
    list.setRowIds(ids(1, 100));
    QWidget *third = list.rowWidget(3);
    ASSERT_NE(third, nullptr);
    // Taken after the first fill, so that a later difference can only come from the reorder.
    const int bindsBefore = binds;

    // Gives 5, 4, 3, 2, 1, 6 and on to 100. Id 3 is the middle of the reversed five, so it keeps
    // index 2 and y stays 104.
    QList<qint64> reversed = ids(1, 5);
    std::reverse(reversed.begin(), reversed.end());
    reversed += ids(6, 95);
    list.setRowIds(reversed);
    EXPECT_EQ(list.rowWidget(3), third);
    EXPECT_EQ(binds, bindsBefore) << "a row that stays in view is not bound again";
    EXPECT_EQ(third->y(), 2 * rowHeight);

    list.setRowIds(ids(4, 97)); // rows 1-3 removed
    EXPECT_EQ(list.rowWidget(3), nullptr);
    EXPECT_EQ(list.indexOf(4), 0);
    EXPECT_GT(unbinds, 0);
}

TEST_F(LazyRowListTest, ReportsTheVisibleRangeAndRowsComingAndGoing)
{
    QList<QPair<int, int>> ranges;
    QList<qint64> shown;
    QList<qint64> hidden;
    QObject::connect(&list, &LazyRowList::visibleRangeChanged, [&](int first, int last) { ranges.append({first, last}); });
    QObject::connect(&list, &LazyRowList::rowShown, [&](qint64 id) { shown.append(id); });
    QObject::connect(&list, &LazyRowList::rowHidden, [&](qint64 id) { hidden.append(id); });
    // The signals are connected before this call, so the first range and the first shown rows are
    // recorded as well.
    list.setRowIds(ids(1, 1000));
    ASSERT_FALSE(ranges.isEmpty());
    EXPECT_EQ(ranges.last(), qMakePair(0, 10));
    EXPECT_TRUE(shown.contains(1));

    list.setScrollOffset(100 * rowHeight);
    // The second number is one past the last row that fits: ten rows from index 100 end at 110.
    EXPECT_EQ(ranges.last(), qMakePair(100, 110));
    EXPECT_TRUE(hidden.contains(1));
    EXPECT_TRUE(shown.contains(101));
    EXPECT_TRUE(list.rowWidget(101) != nullptr);
    // rowAt answers with an index, not an id: y 53 plus the offset 5200 is 5253, and 5253 / 52
    // falls in index 101. The line above looks up id 101, which sits at index 100.
    EXPECT_EQ(list.rowAt(rowHeight + 1), 101);

    list.setRowIds({});
    EXPECT_EQ(list.liveWidgetCount(), 0);
    EXPECT_EQ(list.visibleRange(), qMakePair(0, 0));
}

TEST_F(LazyRowListTest, RepeatedIdsKeepTheirFirstPlace)
{
    list.setRowIds({7, 8, 7, 9});
    // The second 7 is dropped and 9 closes up to index 2.
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.indexOf(9), 2);
}

} // namespace
