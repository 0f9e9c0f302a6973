/*
 * Exercises the value rules of Keyword with no database behind them: defaults, derived scores and
 * labels, weekly change, change signals and case folding. Most tests are tables whose rows each
 * build a fresh keyword, so nothing set for one row reaches the next. The tests that need dated
 * rankings add snapshots through History, at offsets in seconds from one fixed instant, which
 * keeps the results independent of the clock.
 */
#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Velmora::Model;

namespace {

// Fixed and in UTC, so no clock change can make a day longer or shorter than 86400 seconds.
const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

QDateTime at(qint64 secondsAfterBase)
{
    return base.addSecs(secondsAfterBase);
}

// A keyword with its snapshots, all outside any context.
struct History
{
    std::unique_ptr<Keyword> keyword = std::make_unique<Keyword>(QStringLiteral("yoga"), QStringLiteral("us"));

    // Snapshots reach the keyword in call order, whatever their dates, so a test can feed them
    // unsorted. A position of zero or below counts as unranked in the weekly change.
    void add(qint64 secondsAfterBase, int position)
    {
        RankSnapshot::Data data;
        data.date = at(secondsAfterBase);
        data.position = position;
        keyword->addSnapshot(data);
    }
};

constexpr qint64 day = 86400;
// Seven days: 7 * 86400 = 604800.
constexpr qint64 week = 604800;

} // namespace

TEST(KeywordTest, NewKeywordStartsUnmeasured)
{
    // Demand and difficulty use -1 for unknown because 0 is a real score there, while position
    // uses 0 for not ranked.
    const Keyword keyword(QStringLiteral("yoga"), QStringLiteral("us"));
    EXPECT_EQ(keyword.currentPosition(), 0);
    EXPECT_EQ(keyword.currentPopularity(), -1);
    EXPECT_EQ(keyword.currentDemand(), -1);
    EXPECT_EQ(keyword.currentDifficulty(), -1);
    EXPECT_EQ(keyword.currentConfidence(), -1);
    EXPECT_EQ(keyword.currentDemandSource(), QStringLiteral("competitionProxy"));
    EXPECT_EQ(keyword.currentAdsImpressions(), 0);
    EXPECT_EQ(keyword.rankedAppsTotal(), 0);
    EXPECT_TRUE(keyword.rankedAppIcons().isEmpty());
    EXPECT_TRUE(keyword.tags().isEmpty());
    EXPECT_EQ(keyword.notes(), QString());
    EXPECT_FALSE(keyword.isMeasured());
    // No date is passed in, so the constructor has to supply one itself.
    EXPECT_TRUE(keyword.dateAdded().isValid());
    EXPECT_EQ(keyword.opportunity(), -1);
}

TEST(KeywordTest, OpportunityTable)
{
    // The score is the rounded square root of demand * (100 - difficulty), and -1 as soon as
    // either input is unknown. For demand 80 and difficulty 30 that is sqrt(80 * 70), which rounds
    // up to 75.
    struct Case
    {
        int demand;
        int difficulty;
        int expected;
    };
    // Difficulty 99 leaves a factor of 1, so the root is that of the demand alone. Demands 72 and
    // 73 then fall on either side of 8.5, which tells rounding from cutting off the fraction.
    const QList<Case> cases{
        {-1, 50, -1}, {50, -1, -1}, {-1, -1, -1},
        {0, 0, 0},    {100, 0, 100}, {100, 100, 0},
        {64, 36, 64}, // sqrt(64 * 64)
        {10, 150, 0}, // difficulty above 100 counts as 100
        {72, 99, 8},  // sqrt(72) = 8.49
        {73, 99, 9},  // sqrt(73) = 8.54
        {6, 99, 2},   // sqrt(6) = 2.45
        {80, 30, 75}, // sqrt(5600) = 74.83
    };
    for (const Case &c : cases) {
        Keyword keyword;
        keyword.setCurrentDemand(c.demand);
        keyword.setCurrentDifficulty(c.difficulty);
        EXPECT_EQ(keyword.opportunity(), c.expected) << c.demand << " " << c.difficulty;
    }
}

TEST(KeywordTest, ConfidenceLabelTable)
{
    // Only levels 0 to 2 have a label. The neighbours on both sides, -1 and 3, give none and are
    // not pulled to the nearest level.
    const QList<std::pair<int, std::optional<QString>>> cases{
        {-1, std::nullopt}, {0, QStringLiteral("Low")}, {1, QStringLiteral("Medium")},
        {2, QStringLiteral("High")}, {3, std::nullopt},
    };
    for (const auto &[level, label] : cases) {
        Keyword keyword;
        keyword.setCurrentConfidence(level);
        EXPECT_EQ(keyword.confidenceLabel(), label) << level;
    }
}

TEST(KeywordTest, DemandSourceAndCaptionTable)
{
    struct Case
    {
        QString stored;
        int impressions;
        DemandSource source;
        QString caption;
    };
    // A positive impression count adds the second sentence, with thousands grouped by commas;
    // counts of 0 and -5 leave the first sentence alone.
    const QList<Case> cases{
        {"applePopularity", 0, DemandSource::applePopularity, "Demand source: Apple search popularity."},
        {"appleAdsObserved", 1, DemandSource::appleAdsObserved,
         "Demand source: Apple Ads calibrated. Calibrated with 1 exact-term Apple Ads impressions from the last 30 days."},
        {"autocomplete", 12345, DemandSource::autocomplete,
         "Demand source: Live search data. Calibrated with 12,345 exact-term Apple Ads impressions from the last 30 "
         "days."},
        {"competitionProxy", 0, DemandSource::competitionProxy, "Demand source: Estimated from competition."},
        // Unknown or differently cased stored values count as competitionProxy.
        {"somethingNew", 0, DemandSource::competitionProxy, "Demand source: Estimated from competition."},
        {"ApplePopularity", -5, DemandSource::competitionProxy, "Demand source: Estimated from competition."},
    };
    for (const Case &c : cases) {
        Keyword keyword;
        // The setter takes the stored text as it is, even an unknown one; the mapping to a source
        // shows only when demandSource() is read.
        keyword.setCurrentDemandSource(c.stored);
        keyword.setCurrentAdsImpressions(c.impressions);
        EXPECT_EQ(keyword.demandSource(), c.source) << c.stored.toStdString();
        EXPECT_EQ(keyword.demandSourceCaption(), c.caption) << c.stored.toStdString();
    }
}

TEST(KeywordTest, DemandSourceRawValuesRoundTrip)
{
    // Stored text must lead back to the same source, so a listed source whose text is not
    // recognised on reading fails here.
    for (DemandSource source : allDemandSources())
        EXPECT_EQ(demandSourceFromRawValue(demandSourceRawValue(source)), source);
    EXPECT_EQ(demandSourceFromRawValue(QStringLiteral("")), std::nullopt);
}

TEST(KeywordTest, IsMeasuredFollowsLastUpdated)
{
    Keyword keyword;
    // No position or score is set, so the answer can come only from the update time; clearing that
    // makes the keyword unmeasured again.
    keyword.setLastUpdated(base);
    EXPECT_TRUE(keyword.isMeasured());
    keyword.setLastUpdated(std::nullopt);
    EXPECT_FALSE(keyword.isMeasured());
}

TEST(KeywordTest, HistoryIsSortedByDateAndKeepsOrderOfEqualDates)
{
    // The positions double as labels. Days 3, 1, 2, 2 go in, and the two points of day 2 must come
    // out as 21 then 22, the order they were added in, which calls for a stable sort.
    History h;
    h.add(3 * day, 3);
    h.add(1 * day, 1);
    h.add(2 * day, 21);
    h.add(2 * day, 22);
    QList<int> positions;
    for (const RankSnapshot &point : h.keyword->history())
        positions.append(point.position());
    EXPECT_EQ(positions, (QList<int>{1, 21, 22, 3}));
}

TEST(KeywordTest, WeeklyChangeTable)
{
    // The change is the baseline position minus the latest one, so moving up from 10 to 4 gives +6
    // and falling from 9 to 12 gives -3. The baseline is the newest ranked point at least seven
    // days older than the latest ranked one, or else the oldest ranked point.
    struct Point
    {
        qint64 seconds;
        int position;
    };
    struct Case
    {
        const char *name;
        QList<Point> points;
        // None means there are no two ranked points of different dates to compare; zero means the
        // position was compared and had not moved.
        std::optional<int> expected;
    };
    // In the row with positions 50, 20 and 8, the latest point lies at day + week, so the limit is
    // day. The point at exactly that moment counts, and 20 - 8 = 12.
    const QList<Case> cases{
        {"no history", {}, std::nullopt},
        {"one ranked point", {{0, 5}}, std::nullopt},
        {"one ranked among unranked", {{0, 0}, {day, 4}, {2 * day, -1}}, std::nullopt},
        {"baseline exactly seven days back", {{0, 10}, {week, 4}}, 6},
        {"nothing a week old: the oldest ranked point", {{1, 10}, {2, 30}, {week, 4}}, 6},
        {"latest point at or before a week back wins over older ones",
         {{0, 50}, {day, 20}, {day + week, 8}}, 12},
        {"only recent points: oldest ranked is the baseline", {{0, 9}, {day, 7}, {2 * day, 12}}, -3},
        {"unranked points are ignored, also as latest", {{0, 15}, {week, 0}, {week + day, 5}, {week + 2 * day, 0}}, 10},
        {"input order does not matter", {{week, 4}, {0, 10}}, 6},
        {"equal dates give none", {{day, 3}, {day, 8}}, std::nullopt},
        {"no movement is zero", {{0, 5}, {week, 5}}, 0},
    };
    for (const Case &c : cases) {
        History h;
        for (const Point &p : c.points)
            h.add(p.seconds, p.position);
        EXPECT_EQ(h.keyword->weeklyChange(), c.expected) << c.name;
    }
}

TEST(KeywordTest, SettersEmitOnlyOnChange)
{
    Keyword keyword;
    SignalCounter positionSpy(&keyword, &Keyword::currentPositionChanged);
    SignalCounter changedSpy(&keyword, &Keyword::changed);
    SignalCounter tagsSpy(&keyword, &Keyword::tagsChanged);
    // 0 is already the default, so this write must stay silent.
    keyword.setCurrentPosition(0);
    EXPECT_EQ(positionSpy.count(), 0);
    EXPECT_EQ(changedSpy.count(), 0);
    keyword.setCurrentPosition(7);
    EXPECT_EQ(positionSpy.count(), 1);
    EXPECT_EQ(changedSpy.count(), 1);
    keyword.setCurrentPosition(7);
    keyword.setTags({QStringLiteral("a")});
    keyword.setTags({QStringLiteral("a")});
    // The repeated writes add nothing: one position change and one tag change make two general
    // signals.
    EXPECT_EQ(positionSpy.count(), 1);
    EXPECT_EQ(tagsSpy.count(), 1);
    EXPECT_EQ(changedSpy.count(), 2);

    // Whole-data writes signal exactly the fields that differ.
    Keyword::Data data = keyword.data();
    data.notes = QStringLiteral("note");
    SignalCounter notesSpy(&keyword, &Keyword::notesChanged);
    keyword.setData(data);
    EXPECT_EQ(notesSpy.count(), 1);
    EXPECT_EQ(positionSpy.count(), 1);
    // The whole-data write raises the general count by one, for the notes, as the other fields
    // were copied unchanged.
    EXPECT_EQ(changedSpy.count(), 3);
}

TEST(KeywordTest, AFoldedNeedleIsInTheFoldedTextExactlyWhereACaseInsensitiveSearchFindsIt)
{
    // The rows hold no expected result. Qt's own case-insensitive search supplies it, so matches
    // and misses are both checked against the same rule.
    const struct
    {
        const char16_t *text;
        const char16_t *needle;
    } cases[] = {
        {u"Meditation App", u"MEDITATION"},
        {u"über yoga", u"ÜBER"},
        {u"Straße", u"STRASSE"},      // one-to-one folding only, as Qt compares: no match
        {u"ΣΟΦΙΑ", u"σοφια"},
        {u"ΣΟΦΙΑΣ", u"ς"},            // final sigma folds like sigma
        {u"İstanbul", u"istanbul"},
        {u"ПРИВЕТ мир", u"привет"},
        {u"ＡＢＣ timer", u"ａｂｃ"},
        {u"\U00010400 deseret", u"\U00010428"}, // a letter outside the first plane, in two units
        {u"focus", u"FOCUS TIMER"},
        {u"", u"a"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString needle = QString::fromUtf16(c.needle);
        EXPECT_EQ(Keyword::folded(text).contains(Keyword::folded(needle)), text.contains(needle, Qt::CaseInsensitive))
            << text.toStdString() << " / " << needle.toStdString();
        // Equal length means folding replaces code units one for one, so an offset found in the
        // folded text also fits the original.
        EXPECT_EQ(Keyword::folded(text).size(), text.size()) << text.toStdString();
    }
}

TEST(KeywordTest, TheFoldedTextFollowsTheText)
{
    // The text can change through the constructor, setText() and setData(); the folded form must
    // keep up with each of them.
    Keyword keyword(QStringLiteral("Focus"), QStringLiteral("us"));
    EXPECT_EQ(keyword.foldedText(), QStringLiteral("focus"));
    keyword.setText(QStringLiteral("Deep Work"));
    EXPECT_EQ(keyword.foldedText(), QStringLiteral("deep work"));
    Keyword::Data data = keyword.data();
    data.text = QStringLiteral("Calm");
    keyword.setData(data);
    EXPECT_EQ(keyword.foldedText(), QStringLiteral("calm"));
}
