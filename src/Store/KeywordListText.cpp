/*
 * Turns typed or pasted text into distinct keyword phrases, and turns keywords back into text for
 * the clipboard, a CSV file or a length count. Pasted text is split first, then normalised and
 * freed of repeats. The clipboard and file exports share one CSV builder, and the destination
 * handed down to its text fields decides whether they get the formula guard. The clipboard and the
 * save dialog are passed in by the caller.
 */
#include "Store/KeywordListText.h"

#include "Model/Keyword.h"
#include "Store/ExportFileChooser.h"
#include "Store/KeywordClipboard.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Velmora::Store {

namespace {

QString scoreField(int value)
{
    // A negative value means there is no score and gives an empty cell; 0 is a real score and is
    // written as "0".
    return value >= 0 ? QString::number(value) : QString();
}

QString isoDateTime(const QDateTime &date)
{
    // Whole seconds in UTC, e.g. 2025-03-01T09:30:00Z.
    return date.toUTC().toString(Qt::ISODate);
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at position 0, so each boundary it reaches closes one character: "e"
    // followed by a combining accent is two QChars but counts as 1. An empty text counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString normalizedKeywordPhrase(const QString &phrase)
{
    return phrase.simplified().toLower();
}

QStringList parseKeywordList(const QString &text)
{
    // Carriage returns need no separator of their own, since normalising trims the one a CRLF
    // leaves at the end of a piece: "Focus, focus timer\r\nFOCUS" gives "focus" and "focus timer".
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    return normalizedKeywordPhrases(text.split(separators));
}

QStringList normalizedKeywordPhrases(const QStringList &pieces)
{
    QStringList phrases;
    QSet<QString> seen;
    for (const QString &piece : pieces) {
        const QString phrase = normalizedKeywordPhrase(piece);
        // The repeat check must see the normalised phrase, or "Focus" and "focus " would both
        // stay. The set only answers lookups; the list keeps the input order.
        if (phrase.isEmpty() || seen.contains(phrase))
            continue;
        seen.insert(phrase);
        phrases.append(phrase);
    }
    return phrases;
}

int joinedKeywordTexts(const QList<Model::Keyword *> &keywords)
{
    QStringList texts;
    texts.reserve(keywords.size());
    for (const Model::Keyword *keyword : keywords)
        texts.append(keyword->text());
    // Joined before counting so that the commas count too: "focus" and "timer" give 11.
    return graphemeCount(texts.join(QLatin1Char(',')));
}

void keywordTermsText(const QList<Model::Keyword *> &keywords, KeywordClipboard &clipboard)
{
    QStringList texts;
    texts.reserve(keywords.size());
    for (const Model::Keyword *keyword : keywords)
        texts.append(keyword->text());
    clipboard.setPlainText(texts.join(QLatin1Char('\n')));
}

void copyKeywordsCSV(const QList<Model::Keyword *> &keywords, KeywordClipboard &clipboard)
{
    clipboard.setPlainText(keywordsCSV(keywords));
}

QString csvField(const QString &value)
{
    const auto needsQuotes = [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(value.cbegin(), value.cend(), needsQuotes))
        return value;
    QString escaped = value;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled as well.
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString csvTextField(const QString &value, CsvDestination destination)
{
    // The apostrophe goes on before quoting, so it lands inside the quotes: =a,b becomes "'=a,b"
    // with the double quotes around it.
    if (destination == CsvDestination::file && !value.isEmpty()
        && QStringView(u"=+-@\t\r").contains(value.front()))
        return csvField(QLatin1Char('\'') + value);
    return csvField(value);
}

QString keywordsCSV(const QList<Model::Keyword *> &keywords, CsvDestination destination)
{
    QStringList lines;
    lines.reserve(keywords.size() + 1);
    lines.append(QStringLiteral("Keyword,Notes,Country,Popularity,Demand,Difficulty,Opportunity,Position,"
                                "Apps in Ranking,Last Updated"));
    for (const Model::Keyword *keyword : keywords) {
        const auto updated = keyword->lastUpdated();
        const int position = keyword->currentPosition();
        // The order here must match the ten names in the header line. A position below 1 means no
        // rank and leaves its cell empty.
        const QStringList fields = {
            csvTextField(keyword->text(), destination),
            csvTextField(keyword->notes(), destination),
            csvTextField(keyword->countryCode().toUpper(), destination),
            scoreField(keyword->currentPopularity()),
            scoreField(keyword->currentDemand()),
            scoreField(keyword->currentDifficulty()),
            scoreField(keyword->opportunity()),
            position >= 1 ? QString::number(position) : QString(),
            QString::number(keyword->rankedAppsTotal()),
            updated ? isoDateTime(*updated) : QString(),
        };
        // The figures are digits, an ISO date or empty: nothing in them needs quoting.
        lines.append(fields.join(QLatin1Char(',')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString safeFileName(const QString &proposed)
{
    QString name;
    name.reserve(proposed.size());
    for (const QChar c : proposed) {
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
        name.append(separator || c.category() == QChar::Other_Control ? QLatin1Char('-') : c);
    }
    qsizetype start = 0;
    // Runs after the replacement above, so "../a" is "..-a" by now and ends as "-a".
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    name.remove(0, start);
    // Most Linux file systems take 255 bytes of UTF-8 in one name.
    constexpr qsizetype maxNameBytes = 255;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a last dot with at most nine characters after it starts an extension; otherwise the
    // whole name counts as stem and may be cut anywhere.
    const QString extension = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxNameBytes)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + extension;
}

std::optional<CsvExportResult> exportKeywordsCSV(const QList<Model::Keyword *> &keywords, const QString &suggestedName,
                                                 ExportFileChooser &chooser)
{
    const auto location = chooser.chooseSaveLocation(QStringLiteral("Export Keywords"), safeFileName(suggestedName),
                                                     QStringLiteral("csv"));
    // No value means cancelled; a failed write returns a result with its error instead, so callers
    // can tell the two apart.
    if (!location)
        return std::nullopt;
    CsvExportResult result{*location, false, {}};
    QSaveFile file(*location);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    // A failed write needs no check here: QSaveFile remembers it and commit() then returns false.
    // Until commit() succeeds, a file already at the location keeps its old content.
    file.write(keywordsCSV(keywords, CsvDestination::file).toUtf8());
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.written = true;
    return result;
}

} // namespace Velmora::Store
