/*
 * Checks how the store measures a keyword from search results and autocomplete hints. The tests
 * set the hints, and the requests that should fail, in the fixture, run a measurement to its end
 * and compare both the metrics and the recorded sequence of hint requests. That sequence shows how
 * far the measurement climbed: a probe, typed prefixes, the whole term and, for several words, the
 * second word. Requests are cleared before each row because all rows of a table share one store.
 */
#include "StoreFixture.h"

#include "Services/CompetitionFormulas.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using Model::DemandSource;
using Store::Testing::StoreFixture;
using Support::syncWait;

namespace {

class MeasureKeywordTest : public StoreFixture
{
};

QStringList tenHints(const QString &first)
{
    // Puts the given text first among ten hints; the nine others do not match the terms tested.
    QStringList list{first};
    for (int i = 1; i < 10; ++i)
        list.append(QStringLiteral("other %1").arg(i));
    return list;
}

struct MeasureCase
{
    const char *name;
    QString term;
    qint64 total;
    QList<Model::AppStoreApp> results;
    // Hints keyed by the exact text requested, so a prefix and the whole term can be answered
    // differently.
    QHash<QString, QStringList> hints;
    int popularity;
    int demand;
    int confidence;
    DemandSource source;
    // The requests in order, repeats included.
    QStringList requested;
};

} // namespace

TEST_F(MeasureKeywordTest, MeasuresATermFromItsResultsAndHints)
{
    // Ten well-rated competitors, the measured app (id 7) third among them.
    QList<Model::AppStoreApp> crowded = Store::Testing::storeApps(100, 10, 10000000);
    // Positions count from one, so index 2 is position 3.
    crowded[2].trackId = 7;
    const QString other = QStringLiteral("nothing like it");

    // A demand of -1 with confidence 0 marks the rows that stop after the probe because the
    // popularity is already high. "photo editor" is probed by its first word and "meditation" by
    // its first six letters, followed by prefixes of two, three and five letters and the whole
    // term. For "ab" the probe and the two-letter prefix are the same text, so it is requested
    // twice.
    const MeasureCase cases[] = {
        {"one character stops after the probe", QStringLiteral(" A "), 50, {}, {},
         0, 0, 1, DemandSource::competitionProxy, {QStringLiteral("A")}},
        {"hit at the two-letter prefix", QStringLiteral("yoga"), 0, {},
         {{QStringLiteral("yoga"), {other}}, {QStringLiteral("yo"), tenHints(QStringLiteral("yoga"))}},
         60, 100, 1, DemandSource::autocomplete, {QStringLiteral("yoga"), QStringLiteral("yo")}},
        {"no probe hints caps the popularity at 69 and stops", QStringLiteral("photo editor"), 200, crowded, {},
         69, -1, 0, DemandSource::competitionProxy, {QStringLiteral("photo")}},
        {"a high first popularity stops early", QStringLiteral("yoga"), 0, {},
         {{QStringLiteral("yoga"), {QStringLiteral("yoga"), other, other, other, other}}},
         60, -1, 0, DemandSource::competitionProxy, {QStringLiteral("yoga")}},
        {"a long term found only whole gets 16", QStringLiteral("meditation"), 0, {},
         {{QStringLiteral("medita"), {other}}, {QStringLiteral("meditation"), {QStringLiteral("Meditation")}}},
         10, 16, 1, DemandSource::autocomplete,
         {QStringLiteral("medita"), QStringLiteral("me"), QStringLiteral("med"), QStringLiteral("medit"),
          QStringLiteral("meditation")}},
        {"nothing found falls back to the proxy", QStringLiteral("ab"), 100, {}, {{QStringLiteral("ab"), {other}}},
         0, 8, 1, DemandSource::competitionProxy, {QStringLiteral("ab"), QStringLiteral("ab")}},
    };
    Store::AppStore &store = makeStore();
    for (const MeasureCase &row : cases) {
        SCOPED_TRACE(row.name);
        hints = row.hints;
        hintRequests.clear();
        const Services::KeywordMetrics metrics =
            syncWait(store.measureKeyword(7, row.term, row.total, row.results, QStringLiteral("us"), {}));
        EXPECT_EQ(metrics.popularity, row.popularity);
        EXPECT_EQ(metrics.demand, row.demand);
        EXPECT_EQ(metrics.confidence, row.confidence);
        EXPECT_EQ(metrics.demandSource, row.source);
        // Compared with the formula itself, so this pins the inputs handed to it and not the
        // figure it gives.
        EXPECT_EQ(metrics.difficulty, Services::keywordDifficulty(row.term, row.results, row.total));
        // Only the row with the crowded list has results, and app 7 is third there; without
        // results the position is 0.
        EXPECT_EQ(metrics.position, row.results.isEmpty() ? 0 : 3);
        EXPECT_EQ(metrics.rankedAppsTotal, row.total);
        // Ten results give five icons, and no results give none.
        EXPECT_EQ(metrics.topIcons.size(), std::min<qsizetype>(5, row.results.size()));
        EXPECT_EQ(metrics.adsImpressions, 0);
        EXPECT_EQ(hintRequests, row.requested);
    }
}

TEST_F(MeasureKeywordTest, TheAdaptersMeasureFromAPageOrPlainResults)
{
    Store::AppStore &store = makeStore();
    Services::RankedPage page;
    page.total = 120;
    page.apps = Store::Testing::storeApps(1, 3);
    // The app with id 2 is second of the three on the page, and the total comes from the page, not
    // from the number of apps it holds.
    const Services::KeywordMetrics fromPage = syncWait(store.measureFromPage(2, QStringLiteral("x"), page, std::nullopt, {}));
    EXPECT_EQ(fromPage.position, 2);
    EXPECT_EQ(fromPage.rankedAppsTotal, 120);
    // 0.3·120/200 + 0.2 for a single word, capped at 69 without hints: popular enough to stop early.
    EXPECT_EQ(fromPage.popularity, 38);
    EXPECT_EQ(fromPage.demand, -1);

    // Plain results carry no total, so their number, 3, is used in place of the page's 120.
    const Services::KeywordMetrics fromResults = syncWait(store.measureTerm(QStringLiteral("x"), page.apps, 3, std::nullopt, {}));
    EXPECT_EQ(fromResults.position, 3);
    EXPECT_EQ(fromResults.rankedAppsTotal, 3);
    EXPECT_EQ(fromResults.topIcons, (QStringList{page.apps[0].artworkUrl100, page.apps[1].artworkUrl100,
                                                 page.apps[2].artworkUrl100}));
}

TEST_F(MeasureKeywordTest, AFailedHintRequestFailsTheMeasurementAtEveryRung)
{
    // Each rung of the ladder with every earlier one answered without the term: a failure there must
    // not be read as "no hints".
    const QString other = QStringLiteral("nothing like it");
    // The five-letter prefix of "sleep sounds" is "sleep", the same text as the probe, so it
    // cannot fail on its own and has no row below.
    const QHash<QString, QStringList> answered{{QStringLiteral("sleep"), {other}}, {QStringLiteral("sl"), {other}},
                                               {QStringLiteral("sle"), {other}}, {QStringLiteral("sleep sounds"), {other}}};
    const struct
    {
        const char *name;
        QString failing;
    } cases[] = {
        {"the probe", QStringLiteral("sleep")},
        {"a typed prefix", QStringLiteral("sle")},
        {"the whole term", QStringLiteral("sleep sounds")},
        {"the second word", QStringLiteral("sounds")},
    };
    Store::AppStore &store = makeStore();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        hints = answered;
        failingHints = {row.failing};
        hintRequests.clear();
        // The error must pass through the awaited task to the caller; a returned set of metrics
        // would mean it was swallowed.
        EXPECT_THROW(syncWait(store.measureKeyword(7, QStringLiteral("sleep sounds"), 10, {}, QStringLiteral("us"), {})),
                     Services::iTunesError);
        // The failing text must be the last one requested: the measurement got as far as this rung
        // and asked nothing after it.
        EXPECT_EQ(hintRequests.last(), row.failing);
    }
    // With every rung answered the same term is measured.
    failingHints.clear();
    // The answer lacks the term too, so no rung finds it and the demand falls back to the proxy.
    hints.insert(QStringLiteral("sounds"), {other});
    const Services::KeywordMetrics metrics =
        syncWait(store.measureKeyword(7, QStringLiteral("sleep sounds"), 10, {}, QStringLiteral("us"), {}));
    EXPECT_EQ(metrics.demandSource, DemandSource::competitionProxy);
}

TEST_F(MeasureKeywordTest, CountsCharactersAsAReaderDoes)
{
    // An empty probe answer keeps the first popularity low, so the typed prefixes are what differs.
    const struct
    {
        const char *name;
        // The terms are spelled as UTF-8 bytes. In the last row the literal is split before "b",
        // because "b" is a hexadecimal digit and would otherwise be read as part of the escape in
        // front of it.
        QString term;
        int demand;
        // For the accented word the prefixes have two and three characters. For the emoji between
        // "a" and "b" the two-character prefix ends after the whole emoji, and the three-character
        // one is the entire term, requested a second time.
        QStringList requested;
    } cases[] = {
        {"a lone emoji is one character", QString::fromUtf8("\xF0\x9F\x98\x80"), 0,
         {QString::fromUtf8("\xF0\x9F\x98\x80")}},
        {"a flag is one character", QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"), 0,
         {QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")}},
        // Four characters in five code units: no five-character prefix is typed.
        {"a combining accent belongs to its letter", QString::fromUtf8("cafe\xCC\x81"), 8,
         {QString::fromUtf8("cafe\xCC\x81"), QStringLiteral("ca"), QStringLiteral("caf")}},
        {"a prefix never splits an emoji", QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 8,
         {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), QString::fromUtf8("a\xF0\x9F\x98\x80"),
          QString::fromUtf8("a\xF0\x9F\x98\x80" "b")}},
    };
    Store::AppStore &store = makeStore();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        hints = {{row.term, {}}};
        hintRequests.clear();
        // A total of 100 without results matches the "ab" row of the first test, which also ends
        // at a demand of 8 from the proxy. The one-character terms stop after the probe with 0.
        const Services::KeywordMetrics metrics =
            syncWait(store.measureKeyword(7, row.term, 100, {}, QStringLiteral("us"), {}));
        EXPECT_EQ(metrics.demand, row.demand);
        EXPECT_EQ(hintRequests, row.requested);
    }
}
