#include "Model/Keyword.h"
#include "Store/ExportFileChooser.h"
#include "Store/KeywordClipboard.h"
#include "Store/KeywordListText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

using namespace Velmora;
using Model::Keyword;

namespace {

struct FakeClipboard final : Store::KeywordClipboard
{
    void setPlainText(const QString &value) override { text = value; }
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
    std::optional<QString> answer;
    QStringList asked;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KeywordListTextTest : public ::testing::Test
{
protected:
    Keyword *make(Keyword::Data data)
    {
        keywords.push_back(std::make_unique<Keyword>(data));
        return keywords.back().get();
    }

    // The three keywords of the golden file.
    QList<Keyword *> goldenKeywords()
    {
        Keyword::Data measured;
        measured.text = QStringLiteral("photo editor");
        measured.notes = QStringLiteral("best for \"pro\" users, mostly");
        measured.countryCode = QStringLiteral("us");
        measured.currentPopularity = 62;
        measured.currentDemand = 45;
        measured.currentDifficulty = 30;
        measured.currentPosition = 3;
        measured.rankedAppsTotal = 180;
        measured.lastUpdated = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);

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
        odd.currentPosition = -1;
        odd.rankedAppsTotal = 12;
        odd.lastUpdated = QDateTime(QDate(2025, 3, 2), QTime(1, 0), Qt::OffsetFromUTC, 3600);
        return {make(measured), make(fresh), make(odd)};
    }

    std::vector<std::unique_ptr<Keyword>> keywords;
    QTemporaryDir dir;
};

} // namespace

TEST(KeywordListParsing, SplitsTrimsLowerCasesAndDropsRepeats)
{
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("Photo Editor, photo editor\n  Habit Tracker  ,,")),
              (QStringList{QStringLiteral("photo editor"), QStringLiteral("habit tracker")}));
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("a\r\nb\t,\n\n , A")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(Store::parseKeywordList(QStringLiteral(" , \n ")).isEmpty());
    // Runs of white space inside a phrase are one space, so near-duplicates are one phrase.
    EXPECT_EQ(Store::parseKeywordList(QStringLiteral("Decision  Maker, decision maker\n decision\t \tmaker")),
              QStringList{QStringLiteral("decision maker")});
}

TEST(KeywordListCsv, FieldsAreQuotedOnlyWhenNeeded)
{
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
    };
    for (const auto &row : cases)
        EXPECT_EQ(Store::csvField(QString::fromUtf8(row.raw)), QString::fromUtf8(row.written)) << row.raw;
}

TEST_F(KeywordListTextTest, CsvMatchesTheGoldenFile)
{
    const QByteArray golden = readFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/keywords-golden.csv"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(Store::keywordsCSV(goldenKeywords()).toUtf8(), golden);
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
    EXPECT_EQ(Store::joinedKeywordTexts(list), 23);
    EXPECT_EQ(Store::joinedKeywordTexts({}), 0);
    EXPECT_EQ(Store::keywordFieldLength({make(flag)}), 1);

    FakeClipboard clipboard;
    Store::copyKeywordTerms(list, clipboard);
    EXPECT_EQ(clipboard.text, QStringLiteral("0123456789\nhéllo wörld!"));
    Store::keywordTermsText({}, clipboard);
    EXPECT_EQ(clipboard.text, QString());
    Store::copyKeywordsCSV(goldenKeywords(), clipboard);
    EXPECT_EQ(clipboard.text, Store::keywordsCSV(goldenKeywords()));
}

TEST_F(KeywordListTextTest, ExportWritesTheChosenFileOrSaysWhyNot)
{
    FakeChooser chooser;
    const QList<Keyword *> list = goldenKeywords();
    EXPECT_EQ(Store::exportKeywordsCSV(list, QStringLiteral("Calm Keywords.csv"), chooser), std::nullopt);
    EXPECT_EQ(chooser.asked, (QStringList{QStringLiteral("Export Keywords"), QStringLiteral("Calm Keywords.csv"),
                                          QStringLiteral("csv")}));

    chooser.answer = dir.filePath(QStringLiteral("out.csv"));
    const auto written = Store::exportKeywordsCSV(list, QStringLiteral("Calm Keywords.csv"), chooser);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->written);
    EXPECT_EQ(written->location, *chooser.answer);
    EXPECT_EQ(readFile(*chooser.answer), Store::keywordsCSV(list).toUtf8());

    chooser.answer = dir.filePath(QStringLiteral("missing-folder/out.csv"));
    const auto failed = Store::exportKeywordsCSV(list, QStringLiteral("x.csv"), chooser);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->written);
    EXPECT_FALSE(failed->error.isEmpty());
    EXPECT_FALSE(QFile::exists(*chooser.answer));
}
