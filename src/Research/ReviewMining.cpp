/*
 * Finds feature requests and complaints in review texts by plain phrase matching, and works out
 * how fast reviews arrive. Each review is cut into sentences, a sentence holding one of the
 * phrases is kept if it is long enough, and overlong ones are shortened. Requests and complaints
 * share this path and differ in their phrase list and in the rating filter. A separate step picks
 * the newest distinct entries from such a list.
 */
#include "Research/ReviewMining.h"

#include "Research/JsonList.h"

#include "Support/Json.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Velmora::Research {

namespace {

// The tab is tested by itself because Unicode classes it as a control character, not as a space
// separator.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The offsets that end each user-perceived character, at most `limit + 1` of them.
QList<qsizetype> graphemeEnds(const QString &text, int limit)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    // Collecting one end beyond the limit is enough to tell "exactly at the limit" from "longer",
    // so with a limit of 180 a very long sentence is scanned only as far as its 181st character.
    while (ends.size() <= limit) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 once it is past the end of the text.
        if (next < 0)
            break;
        ends.append(next);
    }
    return ends;
}

// The sentence as a mined text: none when too short, cut with an ellipsis when too long.
std::optional<QString> minedText(const QString &sentence)
{
    // Lengths are counted in graphemes, not UTF-16 units: 24 are dropped, 25 to 180 are kept
    // whole, and 181 or more become 177 and the ellipsis.
    const QList<qsizetype> ends = graphemeEnds(sentence, maxMinedLength);
    if (ends.size() < minMinedLength)
        return std::nullopt;
    if (ends.size() <= maxMinedLength)
        return sentence;
    // Entry 176 is the offset just behind the 177th character, so the cut never splits a surrogate
    // pair or a combined character.
    return sentence.left(ends.at(cutMinedLength - 1)) + QChar(0x2026);
}

// Substrings match inside words too: "crash" also finds "crashes" and "crashing".
bool holdsAny(const QString &lowered, const QStringList &phrases)
{
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&](const QString &phrase) { return lowered.contains(phrase); });
}

// The one pass behind both public miners; `asComplaints` turns on the rating filter and is stored
// with each entry.
QList<FeatureRequest> mine(const QList<AppReview> &reviews, const QString &appName, const QStringList &phrases,
                           bool asComplaints)
{
    QList<FeatureRequest> mined;
    for (const AppReview &review : reviews) {
        if (asComplaints && review.rating > 3)
            continue;
        for (const QString &sentence : splitSentences(review.content)) {
            // The whole sentence is matched before it is shortened, so the phrase itself may lie
            // in the part that is cut off.
            if (!holdsAny(sentence.toLower(), phrases))
                continue;
            const auto text = minedText(sentence);
            if (!text)
                continue;
            // An undated review yields an invalid date, which Qt orders before every valid one, so
            // topRequests() puts it last.
            mined.append(FeatureRequest{*text, appName, review.rating, review.date.value_or(QDateTime()),
                                        asComplaints});
        }
    }
    return mined;
}

} // namespace

// The list is built on first use and lives as long as the process, so the returned reference stays
// valid. The order of the phrases does not change what is mined, as the search only asks whether
// one of them occurs.
const QStringList &requestPhrases()
{
    static const QStringList phrases{
        QStringLiteral("wish it"),          QStringLiteral("wish there"),     QStringLiteral("wish the"),
        QStringLiteral("wish you"),         QStringLiteral("i wish"),         QStringLiteral("would be nice"),
        QStringLiteral("would be great"),   QStringLiteral("would love"),     QStringLiteral("would like to see"),
        QStringLiteral("please add"),       QStringLiteral("please let"),     QStringLiteral("hope they add"),
        QStringLiteral("hoping for"),       QStringLiteral("needs a"),        QStringLiteral("needs an"),
        QStringLiteral("needs to have"),    QStringLiteral("really needs"),   QStringLiteral("missing a"),
        QStringLiteral("is missing"),       QStringLiteral("lacks"),          QStringLiteral("no option to"),
        QStringLiteral("no way to"),        QStringLiteral("doesn't have a"), QStringLiteral("doesn't let you"),
        QStringLiteral("should add"),       QStringLiteral("should have a"),  QStringLiteral("should let"),
        QStringLiteral("want to be able"),  QStringLiteral("if it had"),      QStringLiteral("if they added"),
        QStringLiteral("only thing missing"), QStringLiteral("feature request"),
    };
    return phrases;
}

// Several phrases are listed with and without the apostrophe because matching is literal: "won't
// load" would not find "wont load".
const QStringList &complaintPhrases()
{
    static const QStringList phrases{
        QStringLiteral("crash"),          QStringLiteral("freezes"),         QStringLiteral("frozen"),
        QStringLiteral("won't load"),     QStringLiteral("wont load"),       QStringLiteral("won't open"),
        QStringLiteral("wont open"),      QStringLiteral("doesn't work"),    QStringLiteral("doesnt work"),
        QStringLiteral("stopped working"), QStringLiteral("can't log"),      QStringLiteral("cant log"),
        QStringLiteral("can't sign"),     QStringLiteral("cant sign"),       QStringLiteral("can't cancel"),
        QStringLiteral("cant cancel"),    QStringLiteral("no way to cancel"), QStringLiteral("charged me"),
        QStringLiteral("keeps charging"), QStringLiteral("refund"),          QStringLiteral("scam"),
        QStringLiteral("rip off"),        QStringLiteral("rip-off"),         QStringLiteral("too expensive"),
        QStringLiteral("price increase"), QStringLiteral("raised the price"), QStringLiteral("too many ads"),
        QStringLiteral("so many ads"),    QStringLiteral("full of ads"),     QStringLiteral("ad every"),
        QStringLiteral("unwatchable"),    QStringLiteral("unusable"),        QStringLiteral("buffering"),
        QStringLiteral("black screen"),   QStringLiteral("keeps logging me out"), QStringLiteral("lost my"),
        QStringLiteral("deleted my"),
    };
    return phrases;
}

QString trimmedHorizontally(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The check of `begin` against `end` comes first: on blank text the two meet, no character is
    // read beyond the end, and the result is empty.
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QStringList splitSentences(const QString &text)
{
    QStringList sentences;
    qsizetype start = 0;
    // Takes the piece from `start` up to `end` and moves `start` past the delimiter, which is thus
    // in neither piece. "Version 2.5 crashes" gives "Version 2" and "5 crashes"; the dots of "..."
    // leave only empty pieces, which are dropped.
    const auto take = [&](qsizetype end) {
        const QString piece = trimmedHorizontally(text.mid(start, end - start));
        if (!piece.isEmpty())
            sentences.append(piece);
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QLatin1Char('\n'))
            take(i);
    }
    // Picks up a last sentence without closing punctuation; after a final delimiter this piece is
    // empty and is dropped.
    take(text.size());
    return sentences;
}

QList<FeatureRequest> featureRequests(const QList<AppReview> &reviews, const QString &appName)
{
    return mine(reviews, appName, requestPhrases(), false);
}

QList<FeatureRequest> complaints(const QList<AppReview> &reviews, const QString &appName)
{
    return mine(reviews, appName, complaintPhrases(), true);
}

QList<FeatureRequest> topRequests(const QList<FeatureRequest> &requests, int limit)
{
    QList<FeatureRequest> sorted = requests;
    // Sorting before the duplicates are removed makes the newest of several equal texts the one
    // that stays.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FeatureRequest &a, const FeatureRequest &b) { return a.date > b.date; });
    QList<FeatureRequest> kept;
    QSet<QString> seen;
    for (const FeatureRequest &request : sorted) {
        // Tested before anything is added, so a limit of 0 gives an empty list.
        if (kept.size() >= limit)
            break;
        const QString folded = request.text.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept.append(request);
    }
    return kept;
}

QList<FeatureRequest> decodeFeatureRequests(const QJsonArray &array)
{
    return decodeCheckedList<FeatureRequest>(array);
}

double MinedReviews::velocityOf(const QList<AppReview> &reviews)
{
    if (reviews.isEmpty())
        return 0;
    std::optional<QDateTime> earliest;
    std::optional<QDateTime> latest;
    for (const AppReview &review : reviews) {
        if (!review.date || !review.date->isValid())
            continue;
        if (!earliest || *review.date < *earliest)
            earliest = review.date;
        if (!latest || *review.date > *latest)
            latest = review.date;
    }
    // Stays at 1 when no review has a usable date. 100 reviews over 20 days make 5 a day; 3
    // reviews within six hours make 3, not 12.
    double days = 1;
    if (earliest && latest)
        days = std::max(1.0, double(earliest->msecsTo(*latest)) / 1000.0 / 86400.0);
    return double(reviews.size()) / days;
}

} // namespace Velmora::Research
