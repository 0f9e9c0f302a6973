#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::Services::LLMText {

// Lengths and cuts count user-perceived characters, so an emoji or an accented
// letter built from two code points counts once.
int characterCount(const QString &text);
QString leadingCharacters(const QString &text, int count);

// Trims white space and line breaks at both ends.
QString trimmed(const QString &text);
// Trims only spaces and tabs at both ends; line breaks stay.
QString trimmedBlanksAndTabs(const QString &text);

// Words are runs of characters other than U+0020; tabs do not separate them.
int spaceSeparatedWordCount(const QString &text);

// "1. first\n2. second": the numbering models answer with.
QString numberedLines(const QStringList &items);

} // namespace Velmora::Services::LLMText
