#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::Services {

// Text helpers shared by the keyword formulas. Characters are counted as a
// reader sees them (grapheme clusters), so an accent or an emoji is one
// character and a prefix never splits one.

// A letter, number or mark: the characters words are made of.
bool isWordCharacter(char32_t codePoint);

// The term's words: runs of non-white-space characters, in order.
QStringList termWords(const QString &term);

// Number of user-perceived characters.
int termCharacterCount(const QString &text);

// The first `count` user-perceived characters (the whole text when shorter,
// empty for a count below 1).
QString termPrefix(const QString &text, int count);

} // namespace Velmora::Services
