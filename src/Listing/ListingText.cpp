/*
 * Breaks names and subtitles into comparable terms and works out which words a category shares and
 * which of them a page lacks. termSet does the splitting for both sides, the peer names and the
 * page's own texts, so terms can be matched by plain equality. The remaining functions word short
 * lists and count days. Nothing is kept between calls except constant tables built on first use.
 */
#include "Listing/ListingText.h"

#include "Research/TextOrder.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Velmora::Listing {

namespace {

// Measured in grapheme clusters, not in QChar units.
constexpr int minimumTermLength = 3;
constexpr int vocabularySize = 25;
constexpr int vocabularyMinimumCount = 2;

// The grapheme clusters of the text, each kept whole.
QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The end of the text is itself a boundary, so the last cluster is included; an empty text
    // gives no clusters.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

// A cluster whose base character is a letter or a number belongs to a word.
bool isWordCluster(const QString &cluster)
{
    if (cluster.isEmpty())
        return false;
    // Characters beyond the basic plane take two QChars and must be joined before they can be
    // classified. Only the base decides, so a letter followed by a combining accent still counts
    // as a letter.
    const char32_t base = cluster.at(0).isHighSurrogate() && cluster.size() > 1
        ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
        : char32_t(cluster.at(0).unicode());
    return QChar::isLetterOrNumber(base);
}

} // namespace

const QSet<QString> &listingStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("the"),     QStringLiteral("and"),   QStringLiteral("for"),     QStringLiteral("with"),
        QStringLiteral("your"),    QStringLiteral("you"),   QStringLiteral("app"),     QStringLiteral("apps"),
        QStringLiteral("free"),    QStringLiteral("pro"),   QStringLiteral("plus"),    QStringLiteral("new"),
        QStringLiteral("get"),     QStringLiteral("all"),   QStringLiteral("any"),     QStringLiteral("our"),
        QStringLiteral("its"),     QStringLiteral("from"),  QStringLiteral("into"),    QStringLiteral("that"),
        QStringLiteral("this"),    QStringLiteral("are"),   QStringLiteral("was"),     QStringLiteral("can"),
        QStringLiteral("will"),    QStringLiteral("has"),   QStringLiteral("have"),    QStringLiteral("more"),
        QStringLiteral("best"),    QStringLiteral("top"),   QStringLiteral("now"),     QStringLiteral("one"),
        QStringLiteral("two"),     QStringLiteral("ios"),   QStringLiteral("iphone"),  QStringLiteral("ipad"),
        QStringLiteral("mac"),     QStringLiteral("apple"), QStringLiteral("official"), QStringLiteral("lite"),
        QStringLiteral("premium"), QStringLiteral("mini"),
    };
    return words;
}

QStringList termSet(const QString &text)
{
    QStringList terms;
    QString word;
    int wordLength = 0;
    // Closes the current word, keeping it only if it is long enough and not a stop word: "Pro Cam
    // 4K" leaves just "cam". Runs of separators are harmless, as an empty word has length 0.
    const auto endWord = [&] {
        if (wordLength >= minimumTermLength && !listingStopWords().contains(word))
            terms.append(word);
        word.clear();
        wordLength = 0;
    };
    // Lower-casing comes first because the stop words are stored in lower case.
    for (const QString &cluster : graphemes(text.toLower())) {
        if (isWordCluster(cluster)) {
            word += cluster;
            ++wordLength;
        } else {
            endWord();
        }
    }
    // A text that ends in a word has no separator to close it.
    endWord();
    return terms;
}

QStringList splitNameSegments(const QString &name)
{
    static const QString separators = QStringLiteral(":-|\u2013\u2014");
    QStringList segments;
    QString piece;
    // Each separator is a single QChar, so the name can be walked unit by unit. A hyphen inside a
    // word splits too: "Wi-Fi Map" gives "Wi" and "Fi Map".
    for (const QChar c : name) {
        if (separators.contains(c)) {
            if (!piece.isEmpty())
                segments.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        segments.append(piece);
    return segments;
}

QStringList missingCategoryTerms(const Model::AppStoreApp &app, const ListingContext &context)
{
    QStringList carried = termSet(app.trackName);
    // Without a subtitle the name alone decides what is covered.
    if (context.subtitle)
        carried += termSet(*context.subtitle);
    const QSet<QString> covered(carried.cbegin(), carried.cend());
    QStringList missing;
    for (const QString &term : context.categoryTerms) {
        if (!covered.contains(term))
            missing.append(term);
    }
    return missing;
}

QString joinTermList(const QStringList &items, int limit, const QString &fallback)
{
    // mid() reads a negative length as "the rest of the list", so the limit is raised to 0 first.
    const QStringList shown = items.mid(0, std::max(0, limit));
    if (shown.isEmpty())
        return fallback;
    if (shown.size() == 1)
        return shown.first();
    return shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + shown.last();
}

std::optional<qint64> daysSince(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return std::nullopt;
    // Integer division drops the part day: 90,000 seconds is 1 day, a date 90,000 seconds ahead is
    // -1, and less than a day either way is 0.
    return date->secsTo(now) / 86400;
}

QStringList categoryVocabulary(const QStringList &names)
{
    QHash<QString, int> counts;
    for (const QString &name : names) {
        const QStringList segments = splitNameSegments(name);
        // A name without a separator has no piece to leave out and is used whole.
        const QString text = segments.size() >= 2 ? segments.mid(1).join(QLatin1Char(' ')) : name;
        const QStringList terms = termSet(text);
        // The set makes a word repeated within one name count once.
        for (const QString &term : QSet<QString>(terms.cbegin(), terms.cend()))
            ++counts[term];
    }
    QStringList kept;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= vocabularyMinimumCount)
            kept.append(it.key());
    }
    // QHash has no fixed order, so the tie-break by text is what keeps the list, and the cut at
    // 25, the same from run to run.
    std::sort(kept.begin(), kept.end(), [&counts](const QString &a, const QString &b) {
        const int countA = counts.value(a);
        const int countB = counts.value(b);
        return countA != countB ? countA > countB : Research::textOrderLess(a, b);
    });
    return kept.mid(0, vocabularySize);
}

} // namespace Velmora::Listing
