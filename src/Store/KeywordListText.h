#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Store {

class ExportFileChooser;
class KeywordClipboard;

// Longest phrase tracked, in characters: no App Store search term is longer.
inline constexpr int maxKeywordPhraseLength = 100;

// A phrase as it is tracked and compared: trimmed, each run of white space inside it made one
// space, lower-cased ("Decision  Maker" is "decision maker").
QString normalizedKeywordPhrase(const QString &phrase);

// The distinct phrases of a pasted list, in input order: split at commas and line feeds,
// normalised, empty pieces and repeats dropped. Phrases over the length limit are kept here;
// adding them is refused.
QStringList parseKeywordList(const QString &text);
// The phrases as given (none split), trimmed and lower-cased, blank and repeated ones left out.
QStringList normalizedKeywordPhrases(const QStringList &phrases);

// Characters (user-perceived) of the keywords' texts joined by ",", as the App Store keyword
// field counts them.
int joinedKeywordTexts(const QList<Model::Keyword *> &keywords);
inline int joinedKeywordTextsLength(const QList<Model::Keyword *> &keywords) { return joinedKeywordTexts(keywords); }
inline int keywordFieldLength(const QList<Model::Keyword *> &keywords) { return joinedKeywordTexts(keywords); }

// Puts the keywords' texts, one per line, on the clipboard.
void keywordTermsText(const QList<Model::Keyword *> &keywords, KeywordClipboard &clipboard);
inline void copyKeywordTerms(const QList<Model::Keyword *> &keywords, KeywordClipboard &clipboard)
{
    keywordTermsText(keywords, clipboard);
}
// Puts keywordsCSV of the keywords on the clipboard.
void copyKeywordsCSV(const QList<Model::Keyword *> &keywords, KeywordClipboard &clipboard);

// The value quoted when it holds a comma, a double quote or a line feed (inner quotes doubled).
QString csvField(const QString &value);
// The header line and one line per keyword, joined by "\n" with no final line break.
QString keywordsCSV(const QList<Model::Keyword *> &keywords);

struct CsvExportResult
{
    QString location;
    // False when the file could not be written; `error` then says why.
    bool written = false;
    QString error;
    bool operator==(const CsvExportResult &) const = default;
};

// Asks for a location ("Export Keywords", CSV only, the suggested name preset) and writes the
// CSV there atomically as UTF-8. None when the user cancels.
std::optional<CsvExportResult> exportKeywordsCSV(const QList<Model::Keyword *> &keywords, const QString &suggestedName,
                                                 ExportFileChooser &chooser);

} // namespace Velmora::Store
