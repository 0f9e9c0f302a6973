/*
 * Checks how free text becomes keywords: splitting it into lower-case tokens, telling glue words
 * from meaningful ones, forming phrases, ranking words and phrases by count, and the ordering that
 * settles ties. The table-driven tests loop over their cases and print the text of a case that
 * fails. Nothing here needs a server, a store or shared state.
 */
#include "Research/KeywordText.h"
#include "Research/KeywordWordTables.h"
#include "Research/TextOrder.h"

#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora::Research;

namespace {

QStringList sorted(const QSet<QString> &set)
{
    // A QSet has no fixed iteration order, so its contents are sorted before they are compared;
    // the expected lists below must be written in sorted order too.
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

TEST(KeywordTextTest, TokensDropNumbersPunctuationAndWebAddresses)
{
    struct Case
    {
        QString text;
        QStringList tokens;
    };
    // A token made of digits alone goes ("100", "2024"), while one that mixes in a letter stays
    // ("3d", "mp3"). A web address goes as a whole, so its path and query leave no stray "a", "b"
    // or "x" behind.
    const QList<Case> cases{
        {QStringLiteral("Photo Editor: 100+ Filters!"), {"photo", "editor", "filters"}},
        {QStringLiteral("Visit https://example.com/a?b=c today, or www.shop.io/x now"), {"visit", "today", "or", "now"}},
        {QStringLiteral("3D scanner in 2024 (mp3)"), {"3d", "scanner", "in", "mp3"}},
        {QStringLiteral("Café naïve"), {"café", "naïve"}},
        {QStringLiteral(""), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keywordTokens(c.text), c.tokens) << c.text.toStdString();
}

TEST(KeywordTextTest, FixedTablesHaveTheirSizes)
{
    EXPECT_EQ(questionWords().size(), 9);
    EXPECT_EQ(phraseStopWords().size(), 128);
    EXPECT_EQ(phraseBreakWords().size(), 26);
    EXPECT_EQ(genericWords().size(), 73);
    EXPECT_EQ(functionWordClasses().size(), 6);
}

TEST(KeywordTextTest, FunctionWordsAreTheTextsGlueAndEveryQuestionWord)
{
    const QSet<QString> glue = functionWords(QStringLiteral("The maps for Hiking and you, wow"));
    for (const char *word : {"the", "for", "and", "you", "wow", "what", "whom"})
        EXPECT_TRUE(glue.contains(QString::fromLatin1(word))) << word;
    EXPECT_FALSE(glue.contains(QStringLiteral("maps")));
    EXPECT_FALSE(glue.contains(QStringLiteral("hiking")));
}

TEST(KeywordTextTest, PhrasesStartAndEndOnMeaningfulWords)
{
    struct Case
    {
        QString text;
        QStringList phrases;
    };
    // In the first case "best" neither stands alone nor opens a phrase; in the second "for" is
    // kept between two words, but "maps for" and "for hiking" are not phrases.
    const QList<Case> cases{
        {QStringLiteral("the best photo editor"), {"editor", "photo", "photo editor"}},
        {QStringLiteral("maps for hiking"), {"hiking", "maps", "maps for hiking"}},
        {QStringLiteral("Calendar"), {"calendar"}},
        {QStringLiteral("go"), {}},          // too short on its own
        {QStringLiteral("world"), {}},       // generic on its own
        {QStringLiteral("what"), {}},        // question words are glue
        {QStringLiteral("yoga during pregnancy"), {"pregnancy", "yoga"}}, // a break word splits
        {QStringLiteral("x ray"), {"ray"}},  // a one-character word joins no phrase
    };
    for (const Case &c : cases)
        EXPECT_EQ(sorted(textPhrases(c.text)), c.phrases) << c.text.toStdString();
}

TEST(KeywordTextTest, TopWordsCountEveryOccurrenceAndBreakTiesInTextOrder)
{
    const QString text = QStringLiteral("Recipes for dinner. Dinner recipes, quick dinner ideas; zucchini and apple pies.");
    // "dinner" is seen three times and "recipes" twice; the words seen once tie, and "apple" wins
    // the last place because it sorts first, though "zucchini" comes earlier in the text.
    EXPECT_EQ(topTextWords(text, 3), (QStringList{"dinner", "recipes", "apple"}));
    EXPECT_EQ(topTextWords(text, 0), QStringList{});
    // Short, generic and stop words never count.
    EXPECT_EQ(topTextWords(QStringLiteral("make time easy best app"), 5), QStringList{});
}

TEST(KeywordTextTest, TopPhrasesCountRunsOfTwoAndThree)
{
    // Glue may sit in the middle of three words ("track your water").
    const QString text = QStringLiteral("Habit tracker and habit tracker widgets. Track your water intake.");
    // "habit tracker" leads with two occurrences. The phrases seen once tie, and having fewer
    // words is no advantage there: "water intake" does not make the three.
    EXPECT_EQ(topTextPhrases(text, 3), (QStringList{"habit tracker", "habit tracker widgets", "track your water"}));
    EXPECT_EQ(topTextPhrases(QString(), 8), QStringList{});
    // A phrase seen once is returned when fewer than the limit exist.
    EXPECT_EQ(topTextPhrases(QStringLiteral("water intake"), 8), QStringList{"water intake"});
}

TEST(KeywordTextTest, TextOrderIsByCodePointAfterComposition)
{
    // U+1F600 is one code point above U+FFFD, though its UTF-16 units sort below it.
    EXPECT_TRUE(textOrderLess(QString(QChar(0xFFFD)), QString::fromUcs4(U"\U0001F600")));
    // A decomposed é equals the precomposed one.
    EXPECT_EQ(textOrderKey(QStringLiteral("e\u0301")), textOrderKey(QStringLiteral("\u00e9")));
    EXPECT_EQ(characterCount(QStringLiteral("e\u0301te")), 3);

    QStringList phrases{"zoo", "b a", "apple", "a b c", "a b"};
    // Fewer words come first, and text order decides between phrases with the same number of
    // words.
    sortInPhraseOrder(phrases);
    EXPECT_EQ(phrases, (QStringList{"apple", "zoo", "a b", "b a", "a b c"}));
}
