#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Velmora::Research {

// The text primitives of the keyword miner. Pure functions, safe on any thread; empty input gives an
// empty result. "Characters" are user-perceived characters; ties are broken in text order (TextOrder.h).

// The words of a text, lower-cased, in order, repeats kept: web addresses are removed, the text is
// split at everything that is not a letter, mark or number, and pieces made only of digits go.
QStringList keywordTokens(const QString &text);

// The words of the text that are grammatical glue (determiners, prepositions, pronouns,
// conjunctions, particles, interjections), lower-cased, plus every question word.
QSet<QString> functionWords(const QString &text);

// The phrases of one to three words a text offers: no word under 2 characters, glue and stop words
// only in the middle of a three-word phrase, no break word anywhere, and single words of at least 3
// characters that are not generic.
QSet<QString> textPhrases(const QString &text);

// The text's most frequent meaningful words of at least 4 characters, most frequent first.
QStringList topTextWords(const QString &text, int limit);

// The text's most frequent two- and three-word phrases (words of at least 3 characters, neither
// end glue, stop or generic, no break word), most frequent first; a phrase seen once may be among them.
QStringList topTextPhrases(const QString &text, int limit);

// Sorts phrases with fewer words first, equal word counts in text order (stable).
void sortInPhraseOrder(QStringList &phrases);

// Each phrase trimmed and lower-cased, empty ones dropped, each once where it first occurs.
QStringList distinctPhrases(const QStringList &phrases);

} // namespace Velmora::Research
