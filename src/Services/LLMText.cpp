/*
 * Stateless helpers for text going to or coming from language models. Counting and cutting are
 * handed to the term text functions; the rest work on UTF-16 units and return new strings.
 */
#include "Services/LLMText.h"
#include "Services/TermText.h"

namespace Velmora::Services::LLMText {

int characterCount(const QString &text)
{
    return termCharacterCount(text);
}

QString leadingCharacters(const QString &text, int count)
{
    return termPrefix(text, count);
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString trimmedBlanksAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // The range [start, end) shrinks from both sides; testing start against end first stops a text
    // of nothing but blanks at an empty range, before at() could leave the bounds.
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

int spaceSeparatedWordCount(const QString &text)
{
    // Skipping empty parts makes repeated, leading and trailing spaces count for nothing: " a  b "
    // gives 2.
    return int(text.split(u' ', Qt::SkipEmptyParts).size());
}

QString numberedLines(const QStringList &items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        lines.append(QString::number(i + 1) + QStringLiteral(". ") + items.at(i));
    return lines.join(u'\n');
}

} // namespace Velmora::Services::LLMText
