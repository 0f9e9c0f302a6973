#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace Velmora::Research {

// The fixed word lists of the phrase miner: lower-case words, built once on first use (safely from
// any thread) and read-only afterwards.

// what, how, where, when, which, who, whom, whose, why: always treated as glue.
const QSet<QString> &questionWords();
// Words that may not start or end a phrase (verbs of every listing, marketing words, contractions).
const QSet<QString> &phraseStopWords();
// Words that may not appear anywhere in a phrase: they join two separate thoughts.
const QSet<QString> &phraseBreakWords();
// Words too vague to be a suggestion on their own.
const QSet<QString> &genericWords();

// The grammatical word classes whose words are glue rather than meaning.
enum class FunctionWordClass { determiner, preposition, pronoun, conjunction, particle, interjection };
const QList<FunctionWordClass> &functionWordClasses();
// The English words of one class.
const QSet<QString> &functionWordsOfClass(FunctionWordClass wordClass);
// The words of every class together.
const QSet<QString> &englishFunctionWords();

} // namespace Velmora::Research
