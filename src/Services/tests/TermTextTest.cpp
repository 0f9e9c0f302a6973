/*
 * Checks how a search term is split into words and how its characters are counted and cut, by
 * comparing results with values written out by hand.
 */
#include "Services/TermText.h"

#include <gtest/gtest.h>

using namespace Velmora::Services;

TEST(TermText, WordsAreRunsBetweenAnyWhiteSpace)
{
    struct Case { QString term; QStringList words; };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"sleep", {"sleep"}},
        {"  white   noise\tapp\n", {"white", "noise", "app"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(termWords(c.term), c.words) << c.term.toStdString();
}

TEST(TermText, CharactersAreCountedAndCutAsReadersSeeThem)
{
    const QString decomposed = QStringLiteral("re\u0301sume\u0301"); // "résumé" with combining accents
    const QString emoji = QStringLiteral("\U0001F634 sleep");       // a surrogate pair first
    // The text holds 8 UTF-16 units, but each combining accent counts with its letter, which
    // leaves 6.
    EXPECT_EQ(termCharacterCount(decomposed), 6);
    EXPECT_EQ(termPrefix(decomposed, 2), QStringLiteral("re\u0301"));
    EXPECT_EQ(termCharacterCount(emoji), 7);
    EXPECT_EQ(termPrefix(emoji, 1), QStringLiteral("\U0001F634"));
    // A limit beyond the length returns the whole text, and zero returns nothing.
    EXPECT_EQ(termPrefix(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    EXPECT_EQ(termPrefix(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(termCharacterCount(QString()), 0);
}
