/*
 * Checks the Markdown block parser, its streaming form and the cache in front of it. One table of
 * inputs and expected blocks feeds two tests: the first parses each input alone, the second joins
 * them into a long text and grows it one character at a time. A new case therefore extends both.
 * The remaining tests cover block identities and the order in which the cache drops its entries.
 */
#include "Views/Assistant/MarkdownBlock.h"
#include "Views/Assistant/MarkdownCache.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Block = MarkdownBlock;

namespace {

struct Case
{
    const char *name;
    QString input;
    QList<Block> blocks;
};

// Writes one line per block for failure messages. A missing language prints as none without
// quotes, which keeps it apart from an empty one, printed as ''. Rows are bracketed one by one, so
// ["1"], ["2"] and ["1", "2"] look different.
QString describe(const QList<Block> &blocks)
{
    QStringList parts;
    for (const Block &b : blocks) {
        QString rows;
        for (const QStringList &row : b.rows)
            rows += u'[' + row.join(u'|') + u']';
        parts << QStringLiteral("{kind %1 level %2 text '%3' items [%4] ordered %5 start %6 lang %7 headers [%8] rows %9}")
                     .arg(int(b.kind))
                     .arg(b.level)
                     .arg(b.text, b.items.join(u'|'))
                     .arg(b.ordered)
                     .arg(b.start)
                     .arg(b.language ? u'\'' + *b.language + u'\'' : QStringLiteral("none"), b.headers.join(u'|'), rows);
    }
    return parts.join(u'\n');
}

// The table is a local static, built on the first call and shared afterwards, so the returned
// reference stays valid for both tests that loop over it.
const QList<Case> &cases()
{
    // Some rows pin rules that are easy to break. CR and LF each end a line, so "one\r\ntwo" holds
    // an empty line and gives two paragraphs. Heading levels stop at 4, and seven marks are plain
    // text. "- - -" is a list whose item is "- -", because a rule allows no spaces. An indented
    // bullet joins a bullet list as an item but continues a numbered item as text. A start number
    // too big for 64 bits becomes 1. Table rows keep their own length, longer or shorter than the
    // header.
    static const QList<Case> table = {
        {"empty", "", {}},
        {"only line breaks", "\n\r\n\u2028\n", {}},
        {"two lines one paragraph", "one\ntwo", {Block::paragraph("one\ntwo")}},
        {"blank line two paragraphs", "one\n\ntwo", {Block::paragraph("one"), Block::paragraph("two")}},
        {"CR LF ends a line twice", "one\r\ntwo", {Block::paragraph("one"), Block::paragraph("two")}},
        {"later lines keep their indent", "  one\n   two  ", {Block::paragraph("one\n   two")}},
        {"heading level 1", "# Title", {Block::heading(1, "Title")}},
        {"five marks level 4", "##### Five", {Block::heading(4, "Five")}},
        {"six marks level 4", "###### Six", {Block::heading(4, "Six")}},
        {"seven marks no heading", "####### Seven", {Block::paragraph("####### Seven")}},
        {"lone mark no heading", "#", {Block::paragraph("#")}},
        {"no space needed", "#word", {Block::heading(1, "word")}},
        {"closing marks stay", "## Title ##", {Block::heading(2, "Title ##")}},
        {"mark joined to a combining accent", "#\u0301 x", {Block::paragraph("#\u0301 x")}},
        {"rule of three dashes", "---", {Block::rule()}},
        {"rule of five dashes", "-----", {Block::rule()}},
        {"rule of stars", "***", {Block::rule()}},
        {"rule of underscores", "___", {Block::rule()}},
        {"two dashes are text", "--", {Block::paragraph("--")}},
        {"spaced dashes are a list", "- - -", {Block::list({"- -"}, false, 1)}},
        {"text over dashes is paragraph then rule", "Text\n---", {Block::paragraph("Text"), Block::rule()}},
        {"mixed bullets one list", "- a\n* b\n+ c", {Block::list({"a", "b", "c"}, false, 1)}},
        {"indented continuation", "- a\n  more", {Block::list({"a more"}, false, 1)}},
        {"unindented line ends the list", "- a\nmore", {Block::list({"a"}, false, 1), Block::paragraph("more")}},
        {"blank line two lists", "- a\n\n- b", {Block::list({"a"}, false, 1), Block::list({"b"}, false, 1)}},
        {"nested item comes out flat", "- a\n  - b", {Block::list({"a", "b"}, false, 1)}},
        {"indented heading ends the list", "- a\n  # H", {Block::list({"a"}, false, 1), Block::heading(1, "H")}},
        {"numbered from 3", "3. three\n4. four", {Block::list({"three", "four"}, true, 3)}},
        {"parenthesis numbered", "1) one", {Block::list({"one"}, true, 1)}},
        {"number dot text", "1.one", {Block::paragraph("1.one")}},
        {"number dot alone", "1.", {Block::paragraph("1.")}},
        {"bullet then numbered two lists", "- a\n1. b", {Block::list({"a"}, false, 1), Block::list({"b"}, true, 1)}},
        {"numbered then indented bullet", "1. a\n  - b", {Block::list({"a - b"}, true, 1)}},
        {"start beyond 64 bits", "99999999999999999999. big", {Block::list({"big"}, true, 1)}},
        {"other script numerals start at 1", "\u0663. three", {Block::list({"three"}, true, 1)}},
        {"quote of two lines", "> a\n> b", {Block::quote("a\nb")}},
        {"quote then paragraph", "> a\nb", {Block::quote("a"), Block::paragraph("b")}},
        {"double mark stays", ">> a", {Block::quote("> a")}},
        {"lone quote mark is an empty line", "> a\n>\n> b", {Block::quote("a\n\nb")}},
        {"fence with language", "```swift\nlet a = 1\n  b  \n\n```", {Block::code("let a = 1\n  b  \n", "swift")}},
        {"fence without language", "```\nx\n``` trailing", {Block::code("x", std::nullopt)}},
        {"unclosed fence", "text\n```\na\n# b", {Block::paragraph("text"), Block::code("a\n# b", std::nullopt)}},
        {"four backticks", "````\nx\n```", {Block::code("x", "`")}},
        {"fence on last line", "```", {Block::code("", std::nullopt)}},
        {"table with rows", "| a | b |\n|:--|--:|\n| 1 | 2 |\n|3|4|\nafter",
         {Block::table({"a", "b"}, {{"1", "2"}, {"3", "4"}}, {Block::Alignment::leading, Block::Alignment::trailing}),
          Block::paragraph("after")}},
        {"alignment markers", "| a | b | c | d |\n| :-: | ---: | :--- | - |",
         {Block::table({"a", "b", "c", "d"}, {},
                       {Block::Alignment::center, Block::Alignment::trailing, Block::Alignment::leading,
                        Block::Alignment::leading})}},
        {"table without rows", "| a |\n| --- |", {Block::table({"a"}, {})}},
        {"no separator no table", "| a |\n| b |", {Block::paragraph("| a |\n| b |")}},
        {"long and short rows kept", "| a | b |\n|---|---|\n| 1 | 2 | 3 |\n| x |",
         {Block::table({"a", "b"}, {{"1", "2", "3"}, {"x"}})}},
        {"double bar empty cell", "| a | b | c |\n|---|---|---|\n| 1 || 3 |", {Block::table({"a", "b", "c"}, {{"1", "", "3"}})}},
        {"tab in separator", "| a |\n| -\t- |", {Block::paragraph("| a |\n| -\t- |")}},
        {"single bar row", "| a |\n|---|\n|", {Block::table({"a"}, {{""}})}},
        {"reply of every kind",
         "## Plan\nIntro line\n\n1. first\n2. second\n\n> note\n\n| k | v |\n|---|---|\n| x | 1 |\n\n```\ncode\n```\n***",
         {Block::heading(2, "Plan"), Block::paragraph("Intro line"), Block::list({"first", "second"}, true, 1),
          Block::quote("note"), Block::table({"k", "v"}, {{"x", "1"}}), Block::code("code", std::nullopt), Block::rule()}},
    };
    return table;
}

} // namespace

TEST(MarkdownBlockTest, ParsesEachCaseIntoItsBlocks)
{
    // Failures here do not stop the loop, so one run reports each case that differs.
    for (const Case &c : cases()) {
        const QList<Block> got = Block::parse(c.input);
        EXPECT_EQ(got, c.blocks) << c.name << "\n got:\n"
                                 << describe(got).toStdString() << "\n want:\n"
                                 << describe(c.blocks).toStdString();
    }
}

// Reading a streamed reply on from its last settled block gives exactly what reading it whole
// gives, at every length it passes through.
TEST(MarkdownStreamTest, EveryLongerTextReadsAsIfReadWhole)
{
    // The blank line between cases keeps most of them apart. An unclosed fence still runs on into
    // the cases after it, which gives the stream shapes that no single case has.
    QString all;
    for (const Case &c : cases())
        all += c.input + QStringLiteral("\n\n");
    // Cases where a later character changes an earlier line's meaning.
    all += QStringLiteral("1. a\n2. b\n\npara\n---\n\n| h |\n|---|\n| r |\n\n```\n\n\ncode\n```\n\n- a\n  # H\n\r\n\rtail");
    // One stream serves the whole loop, because what it has settled at one length is what it
    // builds on at the next. A new stream on each pass would only test reading from the start.
    MarkdownStream stream;
    // Runs from the empty text up to and including the full one. Markers arrive in pieces this
    // way: a fence is first one backtick, then two, and a line of dashes is text before it is a
    // rule, so a block settled too early shows up as a difference.
    for (qsizetype length = 0; length <= all.size(); ++length) {
        const QString text = all.left(length);
        const QList<Block> got = stream.blocks(text);
        const QList<Block> want = Block::parse(text);
        // Stops at the first difference, since each later length would build on the same wrong
        // blocks.
        ASSERT_EQ(got, want) << "at " << length << "\n got:\n"
                             << describe(got).toStdString() << "\n want:\n"
                             << describe(want).toStdString();
    }
    // The settled blocks are most of them by the end, and a text that is not longer is read whole.
    EXPECT_GT(stream.unchangedBlocks(), 40);
    // This text is shorter and does not continue the earlier one, so none of the settled blocks
    // may leak into the result.
    EXPECT_EQ(stream.blocks(QStringLiteral("# Other")), QList<Block>{Block::heading(1, "Other")});
    // The only block is also the last one, and more characters could still change it, so it does
    // not count as settled.
    EXPECT_EQ(stream.unchangedBlocks(), 0);
}

TEST(MarkdownBlockTest, EqualBlocksShareAnIdentityAndAnyPayloadChangeGivesAnother)
{
    EXPECT_EQ(Block::rule().identity(), Block::rule().identity());
    EXPECT_EQ(Block::paragraph("a").identity(), Block::paragraph("a").identity());
    // The text is the same in both, so the kind of block has to be part of the identity.
    EXPECT_NE(Block::paragraph("a").identity(), Block::quote("a").identity());
    // A fence without a language and one with an empty language are different blocks.
    EXPECT_NE(Block::code("x", std::nullopt).identity(), Block::code("x", "").identity());
    // Both tables hold the cells 1 and 2 in the same order. Only the row boundary differs, so an
    // identity made from the cells run together would confuse them.
    EXPECT_NE(Block::table({"a"}, {{"1"}, {"2"}}).identity(), Block::table({"a"}, {{"1", "2"}}).identity());
    // The start number counts even though the items are equal, because it changes the numbers
    // shown.
    EXPECT_NE(Block::list({"a"}, true, 1).identity(), Block::list({"a"}, true, 2).identity());
    // Alignment is part of the identity even when there are no rows to align.
    EXPECT_NE(Block::table({"a"}, {}).identity(), Block::table({"a"}, {}, {Block::Alignment::center}).identity());
}

TEST(MarkdownCacheTest, TheHundredAndTwentyFirstTextEvictsTheFirstAndAHitDoesNotRefresh)
{
    MarkdownCache cache;
    // Fills the cache exactly to its capacity with "text 0" to "text 119", so nothing has been
    // evicted yet.
    for (int n = 0; n < MarkdownCache::capacity; ++n)
        cache.blocks(QStringLiteral("text %1").arg(n));
    EXPECT_EQ(cache.size(), 120);
    // Reading the oldest does not save it from eviction.
    EXPECT_EQ(cache.blocks("text 0"), QList<Block>{Block::paragraph("text 0")});

    // The 121st text pushes out "text 0", although it was read just before, because entries leave
    // in the order they came in. The cache now holds "text 1" to "text 120".
    cache.blocks("text 120");
    EXPECT_EQ(cache.size(), 120);
    // contains only looks. If it added the missing text, it would push out "text 1" and the next
    // check would fail.
    EXPECT_FALSE(cache.contains("text 0"));
    EXPECT_TRUE(cache.contains("text 1"));

    // The first text comes back as a new entry and pushes out the then oldest.
    EXPECT_EQ(cache.blocks("text 0"), QList<Block>{Block::paragraph("text 0")});
    EXPECT_TRUE(cache.contains("text 0"));
    // "text 0" now stands at the end of the queue, so "text 2" is the oldest entry left.
    EXPECT_FALSE(cache.contains("text 1"));
    EXPECT_EQ(cache.size(), 120);
}
