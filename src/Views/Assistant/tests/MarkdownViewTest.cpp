/*
 * Feeds Markdown to a MarkdownView and checks the widgets that come out: which block views survive
 * a longer text, what their labels read, how table columns line up and which colour a link is
 * painted in. Blocks are reached by index through blockView() and read through their QLabel
 * descendants. Streaming is imitated by calling setMarkdown() again and again with longer prefixes
 * of one reply. The last test swaps the application's palette, which the whole process shares, and
 * puts it back at its end.
 */
#include "Views/Assistant/MarkdownBlockViews.h"
#include "Views/Assistant/MarkdownInline.h"
#include "Views/Assistant/MarkdownView.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// The texts of the labels in a block's view (the view itself included), as they read.
QStringList labelTexts(const QWidget *view)
{
    // findChildren() returns descendants only, so a block whose view is itself a label has to be
    // added by hand or its text would be missing.
    QList<const QLabel *> labels;
    if (const auto *label = qobject_cast<const QLabel *>(view))
        labels.append(label);
    for (const QLabel *label : view->findChildren<QLabel *>())
        labels.append(label);
    QStringList texts;
    for (const QLabel *label : labels)
        texts << (label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                     : label->text());
    return texts;
}

} // namespace

TEST(MarkdownViewTest, AStreamedPieceChangesOnlyTheBlockBeingWrittenAndInItsOwnView)
{
    MarkdownView view(Qt::black, QFont());
    view.setMarkdown("# Plan\n\nFirst para");
    ASSERT_EQ(view.blocks().size(), 2);
    // A QPointer turns null when its widget is destroyed, so the checks after each new text can be
    // made without touching a dangling pointer.
    QPointer<QWidget> heading = view.blockView(0);
    QPointer<QWidget> paragraph = view.blockView(1);
    EXPECT_EQ(view.builtViewCount(), 2);

    view.setMarkdown("# Plan\n\nFirst paragraph");
    EXPECT_EQ(view.blockView(0), heading.data()) << "the unchanged heading keeps its view";
    EXPECT_EQ(view.blockView(1), paragraph.data()) << "the grown paragraph keeps its view and shows the new text";
    EXPECT_EQ(labelTexts(paragraph), QStringList{"First paragraph"});
    EXPECT_EQ(view.builtViewCount(), 2);

    // A list and a table that grow item by item and row by row keep their views too.
    const QString reply = QStringLiteral("# Plan\n\nFirst paragraph\n\n- a\n- b\n- c\n\n| k | v |\n|---|--:|\n| x | 1 |\n| y | 22 |\n\n```\nx = 1\ny = 2\n```");
    // The prefix already shown has 23 characters, so the loop starts at 24 and adds one character
    // a turn, passing through each half-written marker, list item and table row up to the whole
    // reply.
    for (qsizetype end = QStringLiteral("# Plan\n\nFirst paragraph").size() + 1; end <= reply.size(); ++end)
        view.setMarkdown(reply.left(end));
    // Heading, paragraph, list, table and fence, in that order, so index 2 below is the list and
    // index 3 the table.
    EXPECT_EQ(view.blocks().size(), 5);
    EXPECT_EQ(view.blockView(0), heading.data());
    EXPECT_TRUE(labelTexts(view.blockView(2)).contains("c"));
    EXPECT_TRUE(labelTexts(view.blockView(3)).contains("22"));
    // Of some 150 texts, a new view came only where a block changed kind (a table's first line
    // reads as a paragraph until its separator comes, a fence as text until its third backtick).
    EXPECT_LE(view.builtViewCount(), 12);

    // No events run between this call and the checks, so the old views have to be gone when
    // setMarkdown() returns; a deleteLater() would still leave the heading alive here.
    view.setMarkdown("");
    EXPECT_TRUE(view.blocks().isEmpty());
    EXPECT_EQ(view.blockView(0), nullptr);
    EXPECT_FALSE(heading);
}

TEST(MarkdownViewTest, ListsNumberFromTheirStartAlwaysWithADot)
{
    MarkdownView view(Qt::black, QFont());
    // The source marks its items with a parenthesis, while the labels must read "3." and "4.". The
    // match is on a label's whole text, so the number needs a label of its own.
    view.setMarkdown("3) three\n4) four");
    const QStringList texts = labelTexts(view.blockView(0));
    EXPECT_TRUE(texts.contains("3.")) << texts.join(',').toStdString();
    EXPECT_TRUE(texts.contains("4."));
}

TEST(MarkdownViewTest, TablesPadShortRowsAndShowCellsWithoutBoldOrCodeMarks)
{
    // Only the double asterisks and the backticks go; single asterisks and link syntax come out as
    // typed.
    EXPECT_EQ(markdownTableCellText("**bold** `code` *em* [l](https://x.y)"), QString("bold code *em* [l](https://x.y)"));

    MarkdownView view(Qt::black, QFont());
    // The widest row sets the column count and the separator line gives no cells, so three rows of
    // three make the nine labels expected.
    view.setMarkdown("| a | b |\n|---|---|\n| 1 |\n| x | y | z |");
    const QStringList texts = labelTexts(view.blockView(0));
    // Three columns: the header gains an empty cell, the short row two.
    EXPECT_EQ(texts.size(), 9) << texts.join(',').toStdString();
    EXPECT_EQ(texts.count(QString()), 3);
}

TEST(MarkdownViewTest, TableColumnsLineUpAndFollowTheirAlignmentMarkers)
{
    MarkdownView view(Qt::black, QFont());
    view.setMarkdown("| Term | Demand | Rank |\n|---|:---:|---:|\n| habit tracker | 62 | #4 |\n| streak | 140 | #12 |");
    view.resize(500, 300);
    view.show();
    // Runs the pending layout passes now, without an event loop; positions and widths read before
    // this would be stale.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Keyed by text, which works because the nine cell texts all differ; a repeated text would
    // replace the earlier label.
    QHash<QString, QLabel *> cells;
    for (QLabel *label : view.blockView(0)->findChildren<QLabel *>())
        cells.insert(label->text(), label);
    const struct
    {
        const char *column[3];
        Qt::Alignment alignment;
    } columns[] = {{{"Term", "habit tracker", "streak"}, Qt::AlignLeft},
                   {{"Demand", "62", "140"}, Qt::AlignHCenter},
                   {{"Rank", "#4", "#12"}, Qt::AlignRight}};
    for (const auto &column : columns) {
        const QLabel *header = cells.value(QString::fromUtf8(column.column[0]));
        ASSERT_TRUE(header) << column.column[0];
        for (const char *text : column.column) {
            const QLabel *cell = cells.value(QString::fromUtf8(text));
            ASSERT_TRUE(cell) << text;
            EXPECT_EQ(cell->x(), header->x()) << text;
            EXPECT_EQ(cell->width(), header->width()) << text;
            // The mask drops the vertical flags, so a cell that is also centred vertically still
            // compares equal.
            EXPECT_EQ(cell->alignment() & Qt::AlignHorizontal_Mask, column.alignment) << text;
        }
    }
}

TEST(MarkdownViewTest, LinksInDarkRepliesAreDrawnInTheAccent)
{
    // The checks before the restore are EXPECTs, which carry on after a failure; a failing ASSERT
    // would return early and leave the changed palette to later tests.
    const QPalette before = QApplication::palette();
    for (const QPalette &palette : {Theme::darkPalette(), Theme::lightPalette()}) {
        QApplication::setPalette(palette);
        // Heavy strokes at 40 points have interiors free of edge smoothing, which makes the exact
        // colour comparison below possible.
        ReplyTextLabel label(inlineText("[xxxxxx](https://example.com)"), QFont(QString(), 40, QFont::Black), Qt::white);
        label.resize(label.sizeHint());
        // The glyphs' solid cores are the link's own colour.
        const QImage image = label.grab().toImage();
        const QColor accent = Palette::accent(palette);
        int accentPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == accent.rgb())
                    ++accentPixels;
        EXPECT_GT(accentPixels, 20) << palette.color(QPalette::Window).name().toStdString();
    }
    QApplication::setPalette(before);
}
