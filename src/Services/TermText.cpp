/*
 * Splits a term into words, counts its characters and cuts prefixes from it. Counting and cutting
 * step through the same Qt grapheme boundaries, so their numbers agree. No state is kept between
 * calls.
 */
#include "Services/TermText.h"

#include <QTextBoundaryFinder>

namespace Velmora::Services {

bool isWordCharacter(char32_t codePoint)
{
    if (QChar::isLetterOrNumber(codePoint))
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QStringList termWords(const QString &term)
{
    QStringList words;
    qsizetype start = -1;
    // One step past the end counts as a space, which closes a last word: "a bc" gives "a" at i = 1
    // and "bc" at i = 4.
    for (qsizetype i = 0; i <= term.size(); ++i) {
        const bool space = i == term.size() || term.at(i).isSpace();
        if (space && start >= 0) {
            words.append(term.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

int termCharacterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString termPrefix(const QString &text, int count)
{
    if (count < 1 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        // Moves only after a boundary is found, so a text shorter than count comes back whole.
        end = next;
    }
    return text.left(end);
}

} // namespace Velmora::Services
