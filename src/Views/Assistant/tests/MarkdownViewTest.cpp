#include "Views/Assistant/MarkdownBlockViews.h"
#include "Views/Assistant/MarkdownView.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

QStringList labelTexts(const QWidget *view)
{
    QStringList texts;
    for (const QLabel *label : view->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(MarkdownViewTest, AStreamedPieceRebuildsOnlyTheBlocksItChanged)
{
    MarkdownView view(Qt::black, QFont());
    view.setMarkdown("# Plan\n\nFirst para");
    ASSERT_EQ(view.blocks().size(), 2);
    QPointer<QWidget> heading = view.blockView(0);
    QPointer<QWidget> paragraph = view.blockView(1);
    EXPECT_EQ(view.builtViewCount(), 2);

    view.setMarkdown("# Plan\n\nFirst paragraph");
    EXPECT_EQ(view.blockView(0), heading.data()) << "the unchanged heading keeps its view";
    EXPECT_TRUE(heading);
    EXPECT_FALSE(paragraph) << "the grown paragraph is drawn anew";
    EXPECT_EQ(view.builtViewCount(), 3);

    view.setMarkdown("# Plan\n\nFirst paragraph\n\n- a\n- b");
    EXPECT_EQ(view.blockView(0), heading.data());
    EXPECT_EQ(view.builtViewCount(), 4);

    view.setMarkdown("");
    EXPECT_TRUE(view.blocks().isEmpty());
    EXPECT_EQ(view.blockView(0), nullptr);
    EXPECT_FALSE(heading);
}

TEST(MarkdownViewTest, ListsNumberFromTheirStartAlwaysWithADot)
{
    MarkdownView view(Qt::black, QFont());
    view.setMarkdown("3) three\n4) four");
    const QStringList texts = labelTexts(view.blockView(0));
    EXPECT_TRUE(texts.contains("3.")) << texts.join(',').toStdString();
    EXPECT_TRUE(texts.contains("4."));
}

TEST(MarkdownViewTest, TablesPadShortRowsAndShowCellsWithoutBoldOrCodeMarks)
{
    EXPECT_EQ(markdownTableCellText("**bold** `code` *em* [l](https://x.y)"), QString("bold code *em* [l](https://x.y)"));

    MarkdownView view(Qt::black, QFont());
    view.setMarkdown("| a | b |\n|---|---|\n| 1 |\n| x | y | z |");
    const QStringList texts = labelTexts(view.blockView(0));
    // Three columns: the header gains an empty cell, the short row two.
    EXPECT_EQ(texts.size(), 9) << texts.join(',').toStdString();
    EXPECT_EQ(texts.count(QString()), 3);
}
