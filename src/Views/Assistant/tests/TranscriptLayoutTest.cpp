// The rows of the transcript laid out in a column as the panel lays them out: every text as tall as
// its wrapped lines, and the spacings between and inside the rows.

#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/AgentMarks.h"
#include "Views/Assistant/MarkdownBlockViews.h"
#include "Views/Assistant/MarkdownView.h"

#include "Assistant/AgentEntry.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Velmora::Views;
using namespace Velmora::Assistant;

namespace {

// A transcript column of the panel's width holding one row.
class Column
{
public:
    // Builds the row, gives it its entry, shows it and settles the layout, so a test can read
    // final geometry as soon as the constructor returns.
    explicit Column(const AgentEntry &entry, int width = 400)
    {
        m_area.setWidgetResizable(true);
        m_area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area.resize(width, 700);
        // Created without a parent: setWidget() below hands it to the scroll area, and the row
        // goes with it. The row pointer is therefore valid only as long as the Column.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(13, 12, 13, 12);
        column->setSpacing(13);
        row = new AgentEntryView(entry, false);
        row->setEntry(entry, true);
        column->addWidget(row);
        // The stretch takes what is left of the 700 pixels of height. Without it the row could be
        // pulled taller than its content and the height checks would measure that.
        column->addStretch(1);
        m_area.setWidget(content);
        m_area.show();
        settle();
    }

    // Delivers the waiting layout requests at once. Call it again after any change to the row,
    // before measuring.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }
    // A widget's rectangle in the row's coordinates.
    QRect inRow(const QWidget *widget) const { return {widget->mapTo(row, QPoint(0, 0)), widget->size()}; }

    AgentEntryView *row = nullptr;

private:
    QScrollArea m_area;
};

// Keeps the labels that wrap, whose height depends on their width, at any depth below the view.
// The view itself is not looked at, so a text label must be a descendant of it.
QList<QLabel *> textLabels(const QWidget *view)
{
    QList<QLabel *> labels;
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->wordWrap())
            labels.append(label);
    return labels;
}

} // namespace

TEST(TranscriptLayoutTest, ReplyBlocksAreAsTallAsTheirTextAndSpacedAsTheirKindsAre)
{
    AgentReplyEntry reply;
    reply.markdown = QStringLiteral(
        "Here is what I found for the app, in a paragraph long enough to wrap over more than one line.\n\n"
        "- habit tracker\n- streak app with a longer item that wraps onto a second line of the panel\n- daily goals\n\n"
        "> Rivals above you update their screenshots every month.");
    Column column(reply);
    MarkdownView *markdown = column.row->markdownView();
    ASSERT_EQ(markdown->blocks().size(), 3);

    // heightForWidth() is the height the wrapped text needs at the width it got, so equality
    // catches both cut-off lines and spare room.
    for (const QLabel *label : textLabels(markdown))
        EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();

    // 8 between blocks.
    for (int at = 1; at < 3; ++at) {
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a block at 0
        // with height 20 has its bottom at 19, and the next one starting at 28 gives 28 - 19 - 1 =
        // 8.
        const QRect above = column.inRow(markdown->blockView(at - 1));
        EXPECT_EQ(column.inRow(markdown->blockView(at)).top() - above.bottom() - 1, 8) << at;
    }
    // 4 between list items.
    const QList<QLabel *> items = textLabels(markdown->blockView(1));
    // Stops the test here if the count is off, since the loop below indexes up to 2.
    ASSERT_EQ(items.size(), 3);
    for (int at = 1; at < 3; ++at)
        EXPECT_EQ(column.inRow(items.at(at)).top() - column.inRow(items.at(at - 1)).bottom() - 1, 4) << at;
    // The quote's bar is as tall as its text.
    QWidget *quote = markdown->blockView(2);
    const QList<QLabel *> quoteText = textLabels(quote);
    ASSERT_EQ(quoteText.size(), 1);
    // The bar is recognised by its width of 3 among the quote's direct children. If none has that
    // width the height stays 0 and the comparison with the text fails.
    int barHeight = 0;
    for (const QWidget *child : quote->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->width() == 3)
            barHeight = child->height();
    EXPECT_EQ(barHeight, quoteText.first()->height());
}

TEST(TranscriptLayoutTest, TypingDotsStandSixUnderTheStreamingText)
{
    AgentReplyEntry reply;
    reply.markdown = QStringLiteral("A reply still arriving, long enough to take two lines in the transcript column.");
    reply.isStreaming = true;
    Column column(reply);
    // The reply is a single paragraph, so its first wrapping label holds the whole text.
    const QLabel *text = textLabels(column.row->markdownView()).first();
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
    const QRect dots = column.inRow(column.row->typingDots());
    EXPECT_EQ(dots.top() - column.inRow(text).bottom() - 1, 6);
}

TEST(TranscriptLayoutTest, UserBubblesHugShortTextAndWrapLongTextLeaving36Free)
{
    const int width = 400;
    AgentUserEntry shortMessage;
    shortMessage.text = QStringLiteral("Hi");
    Column small(shortMessage, width);
    const QLabel *smallText = textLabels(small.row).first();
    // The column is 400 wide, so a bubble that filled it instead of hugging its two letters would
    // be far over this limit.
    EXPECT_LT(small.inRow(smallText).width(), 60);
    EXPECT_EQ(smallText->height(), smallText->heightForWidth(smallText->width()));

    AgentUserEntry longMessage;
    longMessage.text = QStringLiteral("Which of my keywords gained the most since last week, and which new ones should I "
                                      "add to the title before the next release goes out?");
    Column large(longMessage, width);
    const QLabel *largeText = textLabels(large.row).first();
    // The label's parent is taken as the bubble, so another widget put between the two would
    // change what is measured here.
    const QRect bubble = large.inRow(largeText->parentWidget());
    // The bubble reaches to 36 from the leading edge (plus the row's own spacing), not a third of the way.
    EXPECT_GE(bubble.left(), 36);
    EXPECT_LE(bubble.left(), 36 + 14);
    // right() is inclusive, so a bubble flush with the trailing edge ends at the row's width minus
    // one.
    EXPECT_EQ(bubble.right(), large.row->width() - 1);
    EXPECT_EQ(largeText->height(), largeText->heightForWidth(largeText->width()));
}

TEST(TranscriptLayoutTest, NoticeTextStandsBesideItsSymbol)
{
    for (const auto kind : {AgentNoticeEntry::Kind::info, AgentNoticeEntry::Kind::warning, AgentNoticeEntry::Kind::failure}) {
        AgentNoticeEntry notice;
        notice.kind = kind;
        notice.text = QStringLiteral("Switched to OpenAI, so this starts a new conversation. Everything above is still "
                                     "here to read.");
        Column column(notice);
        const QLabel *text = textLabels(column.row).first();
        // The symbol is found as a label holding a picture. With none found the pointer stays null
        // and the ASSERT stops before it is used.
        const QLabel *symbol = nullptr;
        for (const QLabel *label : column.row->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                symbol = label;
        ASSERT_TRUE(symbol);
        EXPECT_EQ(text->height(), text->heightForWidth(text->width())) << int(kind);
        // The tops may differ by up to 2 pixels in either direction.
        EXPECT_LE(std::abs(column.inRow(text).top() - column.inRow(symbol).top()), 2) << int(kind);
    }
}
