/*
 * Checks how keyword lists are read from text and written as text, to a clipboard or to a CSV
 * file. The fixture owns the keywords and a temporary folder, while a fake clipboard and a fake
 * file chooser record what they are given and supply the user's answer. Written CSV is compared
 * with a golden file or read back by a strict parser that refuses malformed quoting. Clipboard and
 * file output differ in one respect: the file guards text that starts like a formula.
 */
#include "Model/Keyword.h"
#include "Store/ExportFileChooser.h"
#include "Store/KeywordClipboard.h"
#include "Store/KeywordListText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace Velmora;
using Model::Keyword;

namespace {

struct FakeClipboard final : Store::KeywordClipboard
{
    void setPlainText(const QString &value) override { text = value; }
    // Starts non-empty, so a copy that wrote nothing would show.
    QString text = QStringLiteral("old");
};

struct FakeChooser final : Store::ExportFileChooser
{
    std::optional<QString> chooseSaveLocation(const QString &title, const QString &suggestedName,
                                              const QString &fileKind) override
    {
        asked = {title, suggestedName, fileKind};
        return answer;
    }
    // Unset stands for a user who closes the dialog without choosing a file.
    std::optional<QString> answer;
    QStringList asked;
};

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened and an empty one both give an empty array, so a caller that
    // needs content must check for it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads CSV as RFC 4180 has it, with a line feed ending a record: a field holding a comma, a double
// quote, a line feed or a carriage return must be quoted, inner quotes doubled. None for anything
// else (a bare CR or quote in an unquoted field, text after a closing quote, an unclosed quote).
std::optional<QList<QStringList>> readStrictCsv(const QString &text)
{
    // Begins with one record without fields, so there is a last record to append to. Empty text
    // therefore reads as one record with one empty field.
    QList<QStringList> records{{}};
    QString field;
    qsizetype i = 0;
    for (;;) {
        if (i < text.size() && text.at(i) == u'"') {
            // Starts on the opening quote and steps past it. For "a""b" with its quotes, the first
            // inner quote sees another behind it, adds one quote and skips the pair; the last
            // quote has none behind it and ends the field. Running out of text first means the
            // quote was never closed.
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text.at(i) == u'"') {
                    if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i);
            }
        } else {
            for (; i < text.size() && text.at(i) != u',' && text.at(i) != u'\n'; ++i) {
                if (text.at(i) == u'"' || text.at(i) == u'\r')
                    return std::nullopt;
                field += text.at(i);
            }
        }
        // Takes the finished field and leaves an empty one for the next round.
        records.back().append(std::exchange(field, QString()));
        if (i >= text.size())
            return records;
        // A line feed opens a new record even at the very end of the text, so "a" followed by a
        // line feed gives two records, the second with one empty field. Anything else but a comma
        // can only follow a closing quote and is refused.
        if (text.at(i) == u'\n')
            records.append(QStringList());
        else if (text.at(i) != u',')
            return std::nullopt;
        ++i;
    }
}

class KeywordListTextTest : public ::testing::Test
{
protected:
    Keyword *make(Keyword::Data data)
    {
        // The list holds pointers to the keywords, so the returned address stays valid when the
        // list grows.
        keywords.push_back(std::make_unique<Keyword>(data));
        return keywords.back().get();
    }

    // The three keywords of the golden file.
    QList<Keyword *> goldenKeywords()
    {
        // Each call makes three new keywords with equal content, so two calls give equal text but
        // different objects.
        Keyword::Data measured;
        measured.text = QStringLiteral("photo editor");
        // Holds both a comma and quotes, so the field must be quoted and its inner quotes doubled.
        measured.notes = QStringLiteral("best for \"pro\" users, mostly");
        measured.countryCode = QStringLiteral("us");
        measured.currentPopularity = 62;
        measured.currentDemand = 45;
        measured.currentDifficulty = 30;
        measured.currentPosition = 3;
        measured.rankedAppsTotal = 180;
        measured.lastUpdated = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);

        // Sets no figures and no date, which covers a keyword that has not been measured.
        Keyword::Data fresh;
        fresh.text = QStringLiteral("habit tracker");
        fresh.notes = QStringLiteral("plain note");
        fresh.countryCode = QStringLiteral("gb");

        Keyword::Data odd;
        odd.text = QStringLiteral("multi\nline");
        odd.countryCode = QStringLiteral("de");
        odd.currentPopularity = 5;
        odd.currentDemand = 20;
        odd.currentDifficulty = 100;
        // A negative position, next to a line feed in the text and a difficulty of 100, covers the
        // unusual values.
        odd.currentPosition = -1;
        odd.rankedAppsTotal = 12;
        // 01:00 at one hour ahead of UTC is 00:00 UTC on the same day, so the golden file settles
        // how an offset is written.
        odd.lastUpdated = QDateTime(QDate(2025, 3, 2), QTime(1, 0), Qt::OffsetFromUTC, 3600);
        return {make(measured), make(fresh), make(odd)};
    }

    std::vector<std::unique_ptr<Keyword>> keywords;
    QTemporaryDir dir;
};

} // namespace

TEST(KeywordListParsing, SplitsTrimsLowerCasesAndDropsRepeats)
{
    // Commas and line feeds both separate. The second phrase equals the first once lower-cased and
    // is dropped, and the empty pieces after the last two commas leave nothing.
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("Photo Editor, photo editor\n  Habit Tracker  ,,")),
              (QStringList{QStringLiteral("photo editor"), QStringLiteral("habit tracker")}));
    // The carriage return before a line feed goes with the trimming, as does the tab after "b".
    // The final "A" repeats "a".
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("a\r\nb\t,\n\n , A")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(Store::parseKeywordList(QStringLiteral(" , \n ")).isEmpty());
    // Runs of white space inside a phrase are one space, so near-duplicates are one phrase.
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("Decision  Maker, decision maker\n decision\t \tmaker")),
              QStringList{QStringLiteral("decision maker")});
}

TEST(KeywordListCsv, FieldsAreQuotedOnlyWhenNeeded)
{
    // A comma, a quote, a line feed or a carriage return calls for quoting; a semicolon does not.
    // "=1+1" passes unchanged because this function only quotes, and guarding against formulas is
    // left to csvTextField.
    const struct {
        const char *raw;
        const char *written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"semi;colon", "semi;colon"},
        {"bare\rreturn", "\"bare\rreturn\""},
        {"=1+1", "=1+1"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(Store::csvField(QString::fromUtf8(row.raw)), QString::fromUtf8(row.written)) << row.raw;
}

TEST_F(KeywordListTextTest, CsvMatchesTheGoldenFile)
{
    const QByteArray golden = readFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/keywords-golden.csv"));
    // An unreadable golden file also gives an empty array, so stop here and not at a confusing
    // comparison.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(Store::keywordsCSV(goldenKeywords()).toUtf8(), golden);
    // An empty list still gives the header, with no line feed after it.
    EXPECT_EQ(Store::keywordsCSV({}),
              QStringLiteral("Keyword,Notes,Country,Popularity,Demand,Difficulty,Opportunity,Position,Apps in Ranking,"
                             "Last Updated"));
}

TEST_F(KeywordListTextTest, CountsAndCopies)
{
    Keyword::Data ten;
    ten.text = QStringLiteral("0123456789");
    Keyword::Data twelve;
    twelve.text = QStringLiteral("héllo wörld!");
    Keyword::Data flag;
    flag.text = QStringLiteral("🇩🇪");
    const QList<Keyword *> list = {make(ten), make(twelve)};
    // 10 characters, 12 characters and one separator between them make 23. The accented letters
    // count as one each, not as their two UTF-8 bytes.
    EXPECT_EQ(Store::joinedKeywordTexts(list), 23);
    EXPECT_EQ(Store::joinedKeywordTexts({}), 0);
    // The flag is two code points and four UTF-16 units, yet takes one character of the field.
    EXPECT_EQ(Store::keywordFieldLength({make(flag)}), 1);

    FakeClipboard clipboard;
    Store::copyKeywordTerms(list, clipboard);
    EXPECT_EQ(clipboard.text, QStringLiteral("0123456789\nhéllo wörld!"));
    // An empty list still writes to the clipboard, replacing the earlier terms with empty text.
    Store::keywordTermsText({}, clipboard);
    EXPECT_EQ(clipboard.text, QString());
    Store::copyKeywordsCSV(goldenKeywords(), clipboard);
    EXPECT_EQ(clipboard.text, Store::keywordsCSV(goldenKeywords()));
}

TEST_F(KeywordListTextTest, ExportWritesTheChosenFileOrSaysWhyNot)
{
    FakeChooser chooser;
    const QList<Keyword *> list = goldenKeywords();
    // No result at all means the user cancelled. A failed write, below, is a result that carries
    // an error.
    EXPECT_EQ(Store::exportKeywordsCSV(list, QStringLiteral("Calm Keywords.csv"), chooser), std::nullopt);
    EXPECT_EQ(chooser.asked, (QStringList{QStringLiteral("Export Keywords"), QStringLiteral("Calm Keywords.csv"),
                                          QStringLiteral("csv")}));

    chooser.answer = dir.filePath(QStringLiteral("out.csv"));
    const auto written = Store::exportKeywordsCSV(list, QStringLiteral("Calm Keywords.csv"), chooser);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->written);
    EXPECT_EQ(written->location, *chooser.answer);
    EXPECT_EQ(readFile(*chooser.answer), Store::keywordsCSV(list).toUtf8());

    // The folder does not exist, so opening the file for writing fails and nothing must be left
    // behind.
    chooser.answer = dir.filePath(QStringLiteral("missing-folder/out.csv"));
    const auto failed = Store::exportKeywordsCSV(list, QStringLiteral("x.csv"), chooser);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->written);
    EXPECT_FALSE(failed->error.isEmpty());
    EXPECT_FALSE(QFile::exists(*chooser.answer));
}

// Text that a spreadsheet would run as a formula (a phrase from someone else's listing, a pasted
// note) is written as text in a file; the figures stay numbers and the clipboard keeps the text.
TEST_F(KeywordListTextTest, ExportedFilesHoldNoFormulaAndReadBackStrictly)
{
    // An equals sign, plus, minus, at sign, tab or carriage return in first place earns a leading
    // apostrophe in the file. The same sign further in, as in "a=b", does not.
    const struct {
        const char *text;
        const char *inFile;
    } cases[] = {
        {"=HYPERLINK(\"http://127.0.0.1/x\",\"click\")", "'=HYPERLINK(\"http://127.0.0.1/x\",\"click\")"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tlead", "'\tlead"},
        {"\rcmd", "'\rcmd"},
        {"a=b", "a=b"},
        {"plain", "plain"},
        {"", ""},
    };
    QList<Keyword *> list;
    for (const auto &row : cases) {
        Keyword::Data data;
        data.text = QString::fromUtf8(row.text);
        // The formula follows a line feed inside the note, so it is not at the start of the field
        // and gets no apostrophe. The carriage return and the quotes make the strict reader work
        // on each row.
        data.notes = QStringLiteral("note\rwith a bare return, and \"quotes\"\n") + QString::fromUtf8(row.text);
        data.countryCode = QStringLiteral("us");
        data.currentPopularity = 40;
        data.currentPosition = 2;
        data.rankedAppsTotal = 7;
        list.append(make(data));
    }
    FakeChooser chooser;
    chooser.answer = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_TRUE(Store::exportKeywordsCSV(list, QStringLiteral("x.csv"), chooser));
    const auto file = readStrictCsv(QString::fromUtf8(readFile(*chooser.answer)));
    const auto clipboard = readStrictCsv(Store::keywordsCSV(list));
    ASSERT_TRUE(file);
    ASSERT_TRUE(clipboard);
    // One record for each case and one for the header. The line feeds inside the notes must not
    // add records, and a line feed at the end of the file would add one.
    ASSERT_EQ(file->size(), qsizetype(std::size(cases)) + 1);
    ASSERT_EQ(clipboard->size(), file->size());
    for (qsizetype i = 0; i < file->size(); ++i) {
        ASSERT_EQ(file->at(i).size(), 10) << i;
        ASSERT_EQ(clipboard->at(i).size(), 10) << i;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Record 0 is the header, so case i is in record i + 1.
        const QStringList &written = file->at(qsizetype(i) + 1);
        const QStringList &copied = clipboard->at(qsizetype(i) + 1);
        EXPECT_EQ(written[0], QString::fromUtf8(cases[i].inFile)) << cases[i].text;
        EXPECT_EQ(copied[0], QString::fromUtf8(cases[i].text));
        EXPECT_EQ(written[1], list[qsizetype(i)]->notes()) << "the note starts with plain text";
        EXPECT_EQ(copied[1], list[qsizetype(i)]->notes());
        // Fields 2 to 8, from country to apps in ranking. The country code is written in capitals,
        // and the demand, difficulty and opportunity are empty because no demand or difficulty was
        // set.
        EXPECT_EQ(written.mid(2, 7), (QStringList{QStringLiteral("US"), QStringLiteral("40"), QString(), QString(),
                                                  QString(), QStringLiteral("2"), QStringLiteral("7")}));
    }
    EXPECT_EQ(Store::csvTextField(QStringLiteral("=1"), Store::CsvDestination::clipboard), QStringLiteral("=1"));
    // The apostrophe goes in first and the quoting comes after it, so it ends up inside the
    // quotes.
    EXPECT_EQ(Store::csvTextField(QStringLiteral("-x, y"), Store::CsvDestination::file), QStringLiteral("\"'-x, y\""));
}

// Every proposed name is one file in the folder the dialog opens, whatever the app is called.
TEST_F(KeywordListTextTest, TheProposedFileNameIsOneFileName)
{
    // Slashes, backslashes and control characters become hyphens, and dots at the start are
    // dropped. "..\..\evil" first turns into "..-..-evil" and then, without its leading dots, into
    // "-..-evil". The colon and the emoji stay.
    const struct {
        QString proposed;
        QString offered;
    } cases[] = {
        {QStringLiteral("Focus/Timer: Pomodoro Keywords.csv"), QStringLiteral("Focus-Timer: Pomodoro Keywords.csv")},
        {QStringLiteral("..\\..\\evil Keywords.csv"), QStringLiteral("-..-evil Keywords.csv")},
        {QStringLiteral("../up Keywords.csv"), QStringLiteral("-up Keywords.csv")},
        {QStringLiteral("Tab\tNew\nLine\x7f Keywords.csv"), QStringLiteral("Tab-New-Line- Keywords.csv")},
        {QStringLiteral(".hidden Keywords.csv"), QStringLiteral("hidden Keywords.csv")},
        {QStringLiteral("Calm 🧘 Keywords.csv"), QStringLiteral("Calm 🧘 Keywords.csv")},
    };
    for (const auto &row : cases)
        EXPECT_EQ(Store::safeFileName(row.proposed), row.offered) << qPrintable(row.proposed);

    // A very long name is cut before its extension, never inside a character.
    const QString longName = QStringLiteral("🧘").repeated(70) + QStringLiteral(" Keywords.csv");
    const QString cut = Store::safeFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".csv")));
    // Without its ".csv" the result must be an unchanged beginning of the long name. Beside those
    // four bytes 251 remain, enough for at most 62 whole emoji.
    EXPECT_TRUE(longName.startsWith(cut.chopped(4)));
    // Half a surrogate pair does not survive the trip through UTF-8, so equality shows that no
    // emoji was cut in two.
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);

    // The export offers the safe name, and the chosen file lands where the dialog said.
    FakeChooser chooser;
    // The chooser has no answer here, so this call only records the name it was offered.
    Store::exportKeywordsCSV(goldenKeywords(), cases[0].proposed, chooser);
    EXPECT_EQ(chooser.asked.value(1), cases[0].offered);
}
