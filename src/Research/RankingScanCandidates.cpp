/*
 * Gathers the search terms for a ranking scan from tracked phrases, phrases mined from the
 * listing, ads terms and suggestions. They are joined in that order, then normalised, stripped of
 * duplicates and capped, so the order of the sources decides which terms survive the limit. A
 * second pass marks as trusted the terms that come from a known source or occur in the app's name.
 */
#include "Research/RankingScanCandidates.h"

#include "Research/TextOrder.h"

namespace Velmora::Research {

namespace {

QString normalised(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

const QSet<QString> &listingStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("for"),  QStringLiteral("and"),  QStringLiteral("the"), QStringLiteral("with"),
        QStringLiteral("your"), QStringLiteral("app"),  QStringLiteral("pro"), QStringLiteral("plus"),
        QStringLiteral("free"), QStringLiteral("lite"), QStringLiteral("hd"),  QStringLiteral("ios"),
        QStringLiteral("new"),  QStringLiteral("best"), QStringLiteral("top"), QStringLiteral("get"),
        QStringLiteral("all"),  QStringLiteral("any"),  QStringLiteral("our")};
    return words;
}

QStringList listingWords(const QString &name, const std::optional<QString> &subtitle)
{
    const QString text = (name + QLatin1Char(' ') + subtitle.value_or(QString())).toLower();
    QStringList words;
    QString piece;
    // Closes the current word, keeping it only if it has three characters or more and is no stop
    // word. The piece is cleared either way.
    auto finish = [&] {
        if (characterCount(piece) >= 3 && !listingStopWords().contains(piece))
            words.append(piece);
        piece.clear();
    };
    for (const char32_t point : text.toUcs4()) {
        // Combining marks count as part of a word; otherwise scripts that write vowels as marks
        // would be split in the middle of words.
        const QChar::Category category = QChar::category(point);
        const bool alphanumeric = QChar::isLetterOrNumber(point) || category == QChar::Mark_NonSpacing
                                  || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
        if (alphanumeric)
            piece.append(QString::fromUcs4(&point, 1));
        else
            finish();
    }
    // The last word has no separator after it to close it.
    finish();
    return words;
}

bool sharesListingStem(const QString &term, const QStringList &words)
{
    const QList<uint> termPoints = term.toUcs4();
    for (const QString &word : words) {
        const QList<uint> wordPoints = word.toUcs4();
        const qsizetype shorter = std::min(termPoints.size(), wordPoints.size());
        if (shorter < 3) {
            if (word == term)
                return true;
            continue;
        }
        // The stem is four code points, or three when the shorter word has just three: "budgeting"
        // matches "budgets" on "budg", and "car" matches "cards".
        const qsizetype stem = shorter > 3 ? 4 : 3;
        if (termPoints.mid(0, stem) == wordPoints.mid(0, stem))
            return true;
    }
    return false;
}

RankingScanCandidates gatherRankingScanCandidates(const RankingScanSources &sources, int limit)
{
    QStringList working = sources.trackedPhrases;
    working += KeywordSuggestion::mine(sources.listing, rankingScanMinedLimit, 8, false).mid(0, rankingScanMinedLimit);
    working += sources.adsTerms.mid(0, rankingScanAdsLimit);

    const QStringList words = listingWords(sources.listing.trackName, sources.subtitle);
    QSet<QString> known;
    for (const QString &phrase : sources.trackedPhrases)
        known.insert(normalised(phrase));
    for (const QString &term : sources.adsTerms.mid(0, rankingScanAdsLimit))
        known.insert(normalised(term));
    for (const KeywordSuggestion &suggestion : sources.suggestions) {
        if (suggestion.mapped)
            known.insert(normalised(suggestion.text));
        // Mapped suggestions and those of several words enter directly; a single unmapped word
        // must share a stem with the listing.
        if (suggestion.mapped || suggestion.text.contains(QLatin1Char(' '))
            || sharesListingStem(suggestion.text, words))
            working.append(suggestion.text);
    }

    RankingScanCandidates result;
    QSet<QString> seen;
    for (const QString &entry : working) {
        if (result.candidates.size() >= limit)
            break;
        const QString term = normalised(entry);
        // Duplicates are detected after normalising, so the first source to offer a term sets its
        // place.
        if (characterCount(term) < 3 || seen.contains(term))
            continue;
        seen.insert(term);
        result.candidates.append(term);
    }
    const QString loweredName = sources.listing.trackName.toLower();
    for (const QString &candidate : std::as_const(result.candidates)) {
        // The name is searched for a substring, not a whole word: "fit" is trusted for an app
        // called "Fitness Log".
        if (known.contains(candidate) || loweredName.contains(candidate))
            result.trusted.insert(candidate);
    }
    return result;
}

} // namespace Velmora::Research
