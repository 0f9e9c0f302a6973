#include "Store/KeywordListText.h"

#include "Model/Keyword.h"
#include "Store/ExportFileChooser.h"
#include "Store/KeywordClipboard.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextBoundaryFinder>

namespace Velmora::Store {

namespace {

QString scoreField(int value)
{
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
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    return normalizedKeywordPhrases(text.split(separators));
}

QStringList normalizedKeywordPhrases(const QStringList &pieces)
{
    QStringList phrases;
    QSet<QString> seen;
    for (const QString &piece : pieces) {
        const QString phrase = normalizedKeywordPhrase(piece);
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
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString keywordsCSV(const QList<Model::Keyword *> &keywords)
{
    QStringList lines;
    lines.reserve(keywords.size() + 1);
    lines.append(QStringLiteral("Keyword,Notes,Country,Popularity,Demand,Difficulty,Opportunity,Position,"
                                "Apps in Ranking,Last Updated"));
    for (const Model::Keyword *keyword : keywords) {
        const auto updated = keyword->lastUpdated();
        const int position = keyword->currentPosition();
        const QStringList fields = {
            keyword->text(),
            keyword->notes(),
            keyword->countryCode().toUpper(),
            scoreField(keyword->currentPopularity()),
            scoreField(keyword->currentDemand()),
            scoreField(keyword->currentDifficulty()),
            scoreField(keyword->opportunity()),
            position >= 1 ? QString::number(position) : QString(),
            QString::number(keyword->rankedAppsTotal()),
            updated ? isoDateTime(*updated) : QString(),
        };
        QStringList escaped;
        escaped.reserve(fields.size());
        for (const QString &field : fields)
            escaped.append(csvField(field));
        lines.append(escaped.join(QLatin1Char(',')));
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<CsvExportResult> exportKeywordsCSV(const QList<Model::Keyword *> &keywords, const QString &suggestedName,
                                                 ExportFileChooser &chooser)
{
    const auto location = chooser.chooseSaveLocation(QStringLiteral("Export Keywords"), suggestedName,
                                                     QStringLiteral("csv"));
    if (!location)
        return std::nullopt;
    CsvExportResult result{*location, false, {}};
    QSaveFile file(*location);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    file.write(keywordsCSV(keywords).toUtf8());
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.written = true;
    return result;
}

} // namespace Velmora::Store
