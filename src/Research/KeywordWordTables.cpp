/*
 * Holds the word lists that decide which words may form a search phrase. Each set is a static
 * local built on first use, mostly by wordSet from a space-separated literal, and later calls
 * return a reference to the same set. englishFunctionWords is the exception: it joins the class
 * lists by walking functionWordClasses. Lookups are exact and the tokens they serve are
 * lower-case, so a list entry must be lower-case too.
 */
#include "Research/KeywordWordTables.h"

#include <QStringList>

namespace Velmora::Research {

namespace {

// Adjacent string literals are joined without a separator, so each continued line of a list must
// end in a space; otherwise its last word would fuse with the next line's first. Doubled spaces
// and repeated words do no harm. The text is read as Latin-1, so entries must stay within those
// characters.
QSet<QString> wordSet(const char *spaceSeparated)
{
    const QStringList words = QString::fromLatin1(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(words.cbegin(), words.cend());
}

} // namespace

// "how", "where", "when" and "why" stand in none of the class lists below, so this set is what
// makes them glue.
const QSet<QString> &questionWords()
{
    static const QSet<QString> words = wordSet("what how where when which who whom whose why");
    return words;
}

const QSet<QString> &phraseStopWords()
{
    static const QSet<QString> words = wordSet(
        "is are was were been being be am can will must should would could might shall do does did doing "
        "has have had having get got go not then just now too here there back down out over up so no off "
        "own all than one two same few several much many ever every while across around s t re ve ll m d "
        "don didn doesn isn aren won wasn weren couldn app apps new free more most best top like use using "
        "welcome whether designed introducing featuring including provides provide offers offer brings "
        "bring makes lets gives give need needed want enjoy looking trying everything anything something "
        "anywhere everywhere instantly simply easily today latest ultimate perfect amazing powerful "
        "seamless beautiful endless available http https www com");
    return words;
}

const QSet<QString> &phraseBreakWords()
{
    // Some of these, such as "while", are glue as well, but glue is barred only from the ends of a
    // phrase. Listing them here also rejects them in the middle, so "music while driving" gives no
    // three-word phrase.
    static const QSet<QString> words = wordSet(
        "during while whenever until unless since though although because whether within without against "
        "among amongst throughout upon every each both either neither such same whose whom");
    return words;
}

const QSet<QString> &genericWords()
{
    // In textPhrases these words are refused only as single words; topTextPhrases also refuses
    // them at either end of a phrase, and topTextWords does not count them.
    static const QSet<QString> words = wordSet(
        "about find live what when where which who whom why how world discover through make making made "
        "take taking keep keeping start starting right other others another way ways help helps helping "
        "easy simple quick fast smart great good better real really always never come comes know love "
        "loved life time times things thing people everyone anyone someone place places experience "
        "features feature content account support privacy terms information screen device devices phone");
    return words;
}

const QList<FunctionWordClass> &functionWordClasses()
{
    // englishFunctionWords covers only the classes named here, so a new enumerator needs an entry
    // in this list as well as a case in functionWordsOfClass.
    static const QList<FunctionWordClass> classes{
        FunctionWordClass::determiner, FunctionWordClass::preposition, FunctionWordClass::pronoun,
        FunctionWordClass::conjunction, FunctionWordClass::particle, FunctionWordClass::interjection,
    };
    return classes;
}

// Linux offers no lexical tagger, so glue words come from these fixed English lists. A word that
// may belong to several classes is listed under the one it usually takes in listing texts.
const QSet<QString> &functionWordsOfClass(FunctionWordClass wordClass)
{
    // The first call builds the lists of all classes, whichever one it asks for, since control
    // passes every static before the switch.
    static const QSet<QString> determiners = wordSet(
        "the a an this that these those my your his her its our their some any no every each all both "
        "either neither another such what which whose whatever whichever enough");
    static const QSet<QString> prepositions = wordSet(
        "about above across after against along alongside amid amidst among amongst around as at before "
        "behind below beneath beside besides between beyond by despite down during except for from in "
        "inside into like near of off on onto opposite out outside over past per since through throughout "
        "till to toward towards under underneath unlike until unto up upon via with within without");
    static const QSet<QString> pronouns = wordSet(
        "i me you he him she it we us they them myself yourself himself herself itself ourselves "
        "yourselves themselves mine yours hers ours theirs who whom whoever whomever someone anyone "
        "everyone noone somebody anybody everybody nobody something anything everything nothing");
    static const QSet<QString> conjunctions = wordSet(
        "and or but nor yet so because although though while whereas if unless whether than once "
        "whenever wherever");
    static const QSet<QString> particles = wordSet("to not");
    static const QSet<QString> interjections = wordSet(
        "oh ah aha wow hey hi hello yes yeah yep ok okay please thanks oops ouch yay hooray alas bye "
        "goodbye hmm um uh");
    switch (wordClass) {
    case FunctionWordClass::determiner:
        return determiners;
    case FunctionWordClass::preposition:
        return prepositions;
    case FunctionWordClass::pronoun:
        return pronouns;
    case FunctionWordClass::conjunction:
        return conjunctions;
    case FunctionWordClass::particle:
        return particles;
    case FunctionWordClass::interjection:
        return interjections;
    }
    // Reached only by a value that is none of the enumerators; it keeps every path returning a
    // valid reference.
    return interjections;
}

const QSet<QString> &englishFunctionWords()
{
    static const QSet<QString> words = [] {
        // Uniting the sets collapses words held by two classes, such as "since", which is listed
        // as preposition and as conjunction.
        QSet<QString> all;
        for (const FunctionWordClass wordClass : functionWordClasses())
            all.unite(functionWordsOfClass(wordClass));
        return all;
    }();
    return words;
}

} // namespace Velmora::Research
