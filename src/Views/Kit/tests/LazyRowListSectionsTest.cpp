#include "Views/Kit/LazyRowList.h"

#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <numeric>

using Velmora::Views::LazyRowList;

namespace {

constexpr int rowHeight = 52;
constexpr int headerHeight = 40;

// A header that asks for a fixed height.
class Header final : public QLabel
{
public:
    explicit Header(const QString &text) : QLabel(text) {}
    QSize sizeHint() const override { return {100, headerHeight}; }
};

class LazyRowListSectionsTest : public ::testing::Test
{
protected:
    LazyRowListSectionsTest() : list(rowHeight)
    {
        list.setFactory([](QWidget *parent) { return new QLabel(parent); });
        list.setBinder([](QWidget *row, qint64 id) { static_cast<QLabel *>(row)->setText(QString::number(id)); });
        list.resize(400, 10 * rowHeight);
        list.show();
        list.setSections({{first, ids(1, 30)}, {second, ids(101, 30)}});
    }

    static QList<qint64> ids(qint64 from, qint64 count)
    {
        QList<qint64> result(count);
        std::iota(result.begin(), result.end(), from);
        return result;
    }

    // Where the second header starts in the content: the first header and its 30 rows above it.
    static constexpr int secondTop = headerHeight + 30 * rowHeight;

    Header *first = new Header(QStringLiteral("Ranking for"));
    Header *second = new Header(QStringLiteral("Not ranking for"));
    LazyRowList list;
};

TEST_F(LazyRowListSectionsTest, PlacesRowsBelowTheirHeadersAndKeepsOnlyTheViewBuilt)
{
    EXPECT_EQ(list.rowCount(), 60);
    EXPECT_EQ(list.rowTop(0), headerHeight);
    EXPECT_EQ(list.rowTop(30), secondTop + headerHeight);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 2 * headerHeight + 60 * rowHeight - list.viewport()->height());
    EXPECT_EQ(list.rowWidget(1)->y(), headerHeight);
    EXPECT_EQ(first->geometry(), QRect(0, 0, list.viewport()->width(), headerHeight));
    EXPECT_FALSE(second->isVisible());
    EXPECT_LE(list.builtWidgetCount(), 10 + 2 + 2 * 2);

    // Every live row sits at its place below the headers above it.
    list.setScrollOffset(secondTop - 100);
    for (QWidget *widget : list.liveWidgets()) {
        const qint64 id = static_cast<QLabel *>(widget)->text().toLongLong();
        EXPECT_EQ(widget->y(), list.rowTop(list.indexOf(id)) - list.scrollOffset()) << id;
    }
}

TEST_F(LazyRowListSectionsTest, PinsTheCurrentHeaderUntilTheNextPushesItOut)
{
    struct Case
    {
        int offset;
        QWidget *pinned;
        int firstHeaderY;
        int secondHeaderY; // meaningful only while the second header is in view
        bool secondVisible;
    };
    const QList<Case> cases = {
        {0, first, 0, 0, false},
        {500, first, 0, 0, false},
        // The second header is 300 below the top: the first stays pinned.
        {secondTop - 300, first, 0, 300, true},
        // The second header is 10 below the top: it pushes the first up by 30.
        {secondTop - 10, first, -30, 10, true},
        {secondTop, second, 0, 0, true},
        {secondTop + 700, second, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        list.setScrollOffset(c.offset);
        EXPECT_EQ(list.pinnedHeader(), c.pinned);
        EXPECT_EQ(first->isVisible(), c.pinned == first) << "an earlier header leaves once pushed out";
        if (c.pinned == first) {
            EXPECT_EQ(first->y(), c.firstHeaderY);
        }
        EXPECT_EQ(second->isVisible(), c.secondVisible);
        if (c.secondVisible) {
            EXPECT_EQ(second->y(), c.secondHeaderY);
        }
    }
}

TEST_F(LazyRowListSectionsTest, AnswersNoRowOverAHeaderAndScrollsRowsClearOfThePinnedOne)
{
    EXPECT_EQ(list.rowAt(10), -1) << "the first header";
    EXPECT_EQ(list.rowAt(headerHeight + 5), 0);
    list.setScrollOffset(800);
    EXPECT_EQ(list.rowAt(10), -1) << "the pinned header covers the rows under it";
    EXPECT_EQ(list.rowAt(headerHeight + 5), (800 + headerHeight + 5 - headerHeight) / rowHeight);

    // Asking for a row that is under the pinned header scrolls it out from under the header.
    list.scrollToRow(40);
    list.scrollToRow(31);
    EXPECT_EQ(list.scrollOffset(), list.rowTop(31) - headerHeight);

    // Plain rows again: the headers go away.
    list.setRowIds(ids(1, 5));
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(list.rowTop(0), 0);
    EXPECT_EQ(list.pinnedHeader(), nullptr);
}

TEST_F(LazyRowListSectionsTest, ASectionWithoutRowsShowsOnlyItsHeader)
{
    list.setSections({{second, ids(101, 3)}});
    EXPECT_FALSE(first->isVisible()) << "a header left out of the new sections is hidden";
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(second->y(), 0);
    list.setSections({{first, {}}, {second, ids(101, 2)}});
    EXPECT_EQ(second->y(), headerHeight);
    EXPECT_EQ(list.rowTop(0), 2 * headerHeight);
}

} // namespace
