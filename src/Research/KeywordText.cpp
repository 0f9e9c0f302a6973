/*
 * Splits listing text into lower-case words and builds the phrases and frequency rankings that
 * suggestions are drawn from. The functions that read a text start from keywordTokens and get its
 * glue words from glueOf. textPhrases then collects a set of one- to three-word windows, while
 * topTextWords and topTextPhrases count their entries and hand them to rankByCount. The word
 * tables decide which words may stand alone, at an edge or inside a phrase.
 */
#include "Research/KeywordText.h"

#include "Research/KeywordWordTables.h"
#include "Research/TextOrder.h"

#include "Services/TermText.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <utility>

namespace Velmora::Research {

namespace {

// Works on code points, so digits stored as surrogate pairs are recognised too. "2024" is all
// numeric, "3d" is not. An empty piece would also pass, but keywordTokens hands over only
// non-empty ones.
bool isAllNumeric(const QString &piece)
{
    const QList<uint> codePoints = piece.toUcs4();
    return std::all_of(codePoints.cbegin(), codePoints.cend(), [](uint codePoint) { return QChar::isNumber(codePoint); });
}

// A counted entry with its text order key, kept so that sorting does not rebuild the key for each
// comparison.
struct Counted
{
    QString text;
    int count = 0;
    std::u32string key;
};

// Most frequent first, equal counts in text order.
QStringList rankByCount(const QHash<QString, int> &counts, int limit)
{
    if (limit < 1 || counts.isEmpty())
        return {};
    std::vector<Counted> ranked;
    ranked.reserve(static_cast<size_t>(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.push_back({it.key(), it.value(), textOrderKey(it.key())});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Counted &a, const Counted &b) {
        return a.count != b.count ? a.count > b.count : a.key < b.key;
    });
    QStringList result;
    for (const Counted &entry : ranked) {
        if (result.size() >= limit)
            break;
        result.append(entry.text);
    }
    return result;
}

// The caller must ensure that start + length stays within the list and that length is at least 1.
QString joinRun(const QStringList &tokens, qsizetype start, int length)
{
    QString phrase = tokens.at(start);
    for (int offset = 1; offset < length; ++offset)
        phrase += QLatin1Char(' ') + tokens.at(start + offset);
    return phrase;
}

} // namespace

QStringList keywordTokens(const QString &text)
{
    // The pattern knows only lower-case addresses, so it must run on the lowered text. It swallows
    // everything up to the next whitespace, and the space put in its place keeps the words on
    // either side apart.
    static const QRegularExpression webAddress(QStringLiteral("(https?://|www\\.)\\S+"));
    QString lowered = text.toLower();
    lowered.replace(webAddress, QStringLiteral(" "));

    QStringList tokens;
    qsizetype start = -1;
    // Closes the piece that began at `start`, with `end` exclusive. It does nothing while no piece
    // is open (-1), so a row of separators gives no empty tokens.
    auto flush = [&](qsizetype end) {
        if (start >= 0) {
            const QString piece = lowered.sliced(start, end - start);
            if (!isAllNumeric(piece))
                tokens.append(piece);
        }
        start = -1;
    };
    const qsizetype size = lowered.size();
    for (qsizetype index = 0; index < size;) {
        char32_t codePoint = lowered.at(index).unicode();
        qsizetype width = 1;
        // A surrogate pair is judged as one code point and stepped over as two units; testing the
        // halves separately could split a word in its middle.
        if (QChar::isHighSurrogate(codePoint) && index + 1 < size && lowered.at(index + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(lowered.at(index), lowered.at(index + 1));
            width = 2;
        }
        if (Services::isWordCharacter(codePoint)) {
            if (start < 0)
                start = index;
        } else {
            flush(index);
        }
        index += width;
    }
    // A text that ends in a word has no separator after it, so the last piece is closed here.
    flush(size);
    return tokens;
}

namespace {

// English glue words are added only if the text holds them, which keeps the set small. The result
// therefore fits only tokens of the same text.
QSet<QString> glueOf(const QStringList &tokens)
{
    QSet<QString> glue = questionWords();
    const QSet<QString> &english = englishFunctionWords();
    for (const QString &word : tokens) {
        if (english.contains(word))
            glue.insert(word);
    }
    return glue;
}

} // namespace

QSet<QString> functionWords(const QString &text)
{
    return glueOf(keywordTokens(text));
}

QSet<QString> textPhrases(const QString &text)
{
    const QStringList tokens = keywordTokens(text);
    const QSet<QString> glue = glueOf(tokens);
    const QSet<QString> &stop = phraseStopWords();
    const QSet<QString> &breaks = phraseBreakWords();
    const QSet<QString> &generic = genericWords();

    // Measured once per token, because a token can appear in up to six windows: one of one word,
    // two of two and three of three.
    QList<int> lengths;
    lengths.reserve(tokens.size());
    for (const QString &token : tokens)
        lengths.append(characterCount(token));
    auto canBound = [&](const QString &token) { return !glue.contains(token) && !stop.contains(token); };

    QSet<QString> phrases;
    for (int n = 1; n <= 3 && n <= tokens.size(); ++n) {
        for (qsizetype start = 0; start + n <= tokens.size(); ++start) {
            bool counts = true;
            for (int offset = 0; offset < n && counts; ++offset) {
                const qsizetype index = start + offset;
                counts = lengths.at(index) >= 2 && !breaks.contains(tokens.at(index));
            }
            const QString &first = tokens.at(start);
            const QString &last = tokens.at(start + n - 1);
            // Only the two ends are tested, so a glue word can survive in the middle: "ride to
            // work" is kept, while "ride to" and "to work" are not.
            counts = counts && canBound(first) && canBound(last);
            // A single word has to carry the meaning alone: "find" is rejected here as generic,
            // yet "find recipes" passes as a pair.
            if (counts && n == 1)
                counts = !generic.contains(first) && lengths.at(start) >= 3;
            if (counts)
                phrases.insert(joinRun(tokens, start, n));
        }
    }
    return phrases;
}

QStringList topTextWords(const QString &text, int limit)
{
    const QStringList tokens = keywordTokens(text);
    const QSet<QString> glue = glueOf(tokens);
    QHash<QString, int> counts;
    for (const QString &token : tokens) {
        if (characterCount(token) >= 4 && !glue.contains(token) && !phraseStopWords().contains(token)
            && !genericWords().contains(token))
            ++counts[token];
    }
    return rankByCount(counts, limit);
}

QStringList topTextPhrases(const QString &text, int limit)
{
    const QStringList tokens = keywordTokens(text);
    const QSet<QString> glue = glueOf(tokens);
    const QSet<QString> &breaks = phraseBreakWords();
    // Stricter than in textPhrases: generic words are barred from the ends as well, so "find
    // recipes" is not counted here.
    auto canBound = [&](const QString &token) {
        return !glue.contains(token) && !phraseStopWords().contains(token) && !genericWords().contains(token);
    };
    QList<bool> usable;
    usable.reserve(tokens.size());
    // The three-character minimum also holds for the middle word: "search for flights" can be
    // counted, "ride to work" cannot.
    for (const QString &token : tokens)
        usable.append(characterCount(token) >= 3 && !breaks.contains(token));

    // Two- and three-word phrases share one table and so compete for the same `limit` places.
    QHash<QString, int> counts;
    for (int n = 2; n <= 3; ++n) {
        for (qsizetype start = 0; start + n <= tokens.size(); ++start) {
            bool keep = true;
            for (int offset = 0; offset < n && keep; ++offset)
                keep = usable.at(start + offset);
            if (keep && canBound(tokens.at(start)) && canBound(tokens.at(start + n - 1)))
                ++counts[joinRun(tokens, start, n)];
        }
    }
    return rankByCount(counts, limit);
}

void sortInPhraseOrder(QStringList &phrases)
{
    std::vector<std::pair<qsizetype, std::u32string>> keys;
    keys.reserve(static_cast<size_t>(phrases.size()));
    std::vector<qsizetype> order(static_cast<size_t>(phrases.size()));
    for (qsizetype index = 0; index < phrases.size(); ++index) {
        // Pairs compare by word count first and by text key second. Words are counted by single
        // spaces, so a doubled space would count as an extra word.
        keys.emplace_back(phrases.at(index).split(QLatin1Char(' ')).size(), textOrderKey(phrases.at(index)));
        order[static_cast<size_t>(index)] = index;
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    QStringList sorted;
    sorted.reserve(phrases.size());
    for (const qsizetype index : order)
        sorted.append(phrases.at(index));
    // Replaced only now, because the loop above still reads the phrases by their old indexes.
    phrases = std::move(sorted);
}

QStringList distinctPhrases(const QStringList &phrases)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &phrase : phrases) {
        // Cleaned before the duplicate check, so " Map" and "map" become one entry; spacing inside
        // a phrase is left as it is.
        const QString cleaned = phrase.trimmed().toLower();
        if (cleaned.isEmpty() || seen.contains(cleaned))
            continue;
        seen.insert(cleaned);
        distinct.append(cleaned);
    }
    return distinct;
}

} // namespace Velmora::Research
