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

// Where a CSV text goes. A spreadsheet opening a file runs a field that begins with "=", "+", "-",
// "@", a tab or a carriage return as a formula ("=HYPERLINK(…)" becomes a live link), and phrases
// and notes can come from other people's listings: in a file such a text field is written behind a
// "'", which spreadsheets read as "this is text". The clipboard gets the text as it is.
enum class CsvDestination { clipboard, file };

// The value quoted when it holds a comma, a double quote, a line feed or a carriage return (inner
// quotes doubled).
QString csvField(const QString &value);
// A text field (never a number) for `destination`: behind a "'" in a file when a spreadsheet would
// take it for a formula, then quoted as csvField does.
QString csvTextField(const QString &value, CsvDestination destination);
// The header line and one line per keyword, joined by "\n" with no final line break.
QString keywordsCSV(const QList<Model::Keyword *> &keywords, CsvDestination destination = CsvDestination::clipboard);

// `proposed` made fit to be one file's name in a save dialog: path separators ("/", "\\") and
// control characters become "-", leading dots and spaces go (no hidden file), and a name longer than
// a file system allows is shortened before its extension. "Focus/Timer: Pomodoro Keywords.csv"
// becomes "Focus-Timer: Pomodoro Keywords.csv".
QString safeFileName(const QString &proposed);

struct CsvExportResult
{
    QString location;
    // False when the file could not be written; `error` then says why.
    bool written = false;
    QString error;
    bool operator==(const CsvExportResult &) const = default;
};

// Asks for a location ("Export Keywords", CSV only, safeFileName of the suggested name preset) and
// writes the CSV for a file there atomically as UTF-8. None when the user cancels.
std::optional<CsvExportResult> exportKeywordsCSV(const QList<Model::Keyword *> &keywords, const QString &suggestedName,
                                                 ExportFileChooser &chooser);

} // namespace Velmora::Store
