/*
 * Checks the rules for search terms an app misses: when a leading app dominates a term, when a
 * term's results fit a genre, and how missed terms are ordered and capped. Small helpers build
 * results and rank entries, and tables of cases run them through the functions under test. The
 * list is built by repeated insertMissedTerm calls on the same QList, so for equal scores the
 * order of the calls matters.
 */
#include "Research/MissedTerms.h"

#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;

namespace {

Model::AppStoreApp result(const QString &name, qint64 ratings, const QString &genre = QStringLiteral("Weather"))
{
    Model::AppStoreApp app;
    app.trackName = name;
    app.userRatingCount = ratings;
    app.primaryGenreName = genre;
    return app;
}

// Ten results led by "Tide Journal" with `leader` ratings; the other nine counts are chosen so that
// the sixth smallest of the ten is `median`.
QList<Model::AppStoreApp> tenLedBy(qint64 leader, qint64 median)
{
    QList<Model::AppStoreApp> results{result(QStringLiteral("Tide Journal"), leader)};
    for (const qint64 count : {10, 20, 30, 40, 50})
        results.append(result(QStringLiteral("Other"), count));
    // With a median of at least 50 and a leader at or above it, the sorted counts run 10, 20, 30,
    // 40, 50, median, so index 5 of ten holds the argument.
    for (int index = 0; index < 4; ++index)
        results.append(result(QStringLiteral("Other"), median));
    return results;
}

Model::AppKeywordRank missed(const QString &term, int popularity, int difficulty)
{
    // The braces fill AppKeywordRank by position, so moving a field in that struct changes where
    // popularity and difficulty land.
    return Model::AppKeywordRank{term, 0, popularity, difficulty, {}, std::nullopt};
}

QStringList termsOf(const QList<Model::AppKeywordRank> &entries)
{
    QStringList terms;
    for (const Model::AppKeywordRank &entry : entries)
        terms.append(entry.term);
    return terms;
}

} // namespace

TEST(MissedTermsTest, DominatedWhenTheLeaderNamesTheTermAndDwarfsTheMedian)
{
    struct Case
    {
        const char *what;
        QString term;
        QList<Model::AppStoreApp> results;
        bool dominated;
    };
    // The leader needs at least twenty times the median: 50,000 against 1,200 is about 41 times,
    // against 3,000 about 16. With a median of 0, leaders of 20 and 19 fall on either side of the
    // line, as if the median were 1.
    const QList<Case> cases{
        {"two results", "tide", {result("Tide Journal", 90000), result("Other", 1)}, false},
        {"median 1,200", "tide", tenLedBy(50000, 1200), true},
        {"median 3,000", "tide", tenLedBy(50000, 3000), false},
        {"exactly twenty times", "TIDE", tenLedBy(24000, 1200), true},
        {"name without the term", "journal app", tenLedBy(50000, 1200), false},
        {"all counts 0, leader 20", "tide", {result("Tide Journal", 20), result("A", 0), result("B", -5)}, true},
        {"all counts 0, leader 19", "tide", {result("Tide Journal", 19), result("A", 0), result("B", 0)}, false},
        {"no results", "tide", {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDominatedTerm(c.term, c.results), c.dominated) << c.what;
}

TEST(MissedTermsTest, FitsWhenFourInTenShareTheGenre)
{
    auto withGenre = [](int matching, int count) {
        QList<Model::AppStoreApp> results;
        for (int index = 0; index < count; ++index)
            results.append(result(QStringLiteral("App"), 0, index < matching ? QStringLiteral("Weather") : QStringLiteral("Games")));
        return results;
    };
    struct Case
    {
        int matching;
        int count;
        QString genre;
        bool fits;
    };
    // The bar is 40 percent, inclusive: 4 of 10 and 2 of 5 just pass. With no results or no genre
    // there is nothing to hold against the term, so it fits.
    const QList<Case> cases{
        {4, 10, "Weather", true},  {3, 10, "Weather", false}, {1, 2, "Weather", true},
        {0, 10, "Weather", false}, {2, 5, "Weather", true},   {4, 10, "weather", false}, // case matters
        {0, 0, "Weather", true},   {0, 10, "", true},
        {3, 30, "Weather", false}, // only the first ten count
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitsAppCategory(withGenre(c.matching, c.count), c.genre), c.fits)
            << c.matching << " of " << c.count << " " << c.genre.toStdString();
}

TEST(MissedTermsTest, OrderPutsOrdinaryGapsFirstByOpportunity)
{
    const Model::AppKeywordRank a = missed(QStringLiteral("a"), 40, 30);
    const Model::AppKeywordRank b = missed(QStringLiteral("b"), 60, 75);
    const Model::AppKeywordRank c = missed(QStringLiteral("c"), 90, 20);
    // The values match the rounded geometric mean of popularity and 100 minus difficulty: for a,
    // the root of 40 times 70 is 52.9, giving 53.
    EXPECT_EQ(missedTermOpportunity(a), 53);
    EXPECT_EQ(missedTermOpportunity(b), 39);
    EXPECT_EQ(missedTermOpportunity(c), 85);
    // A difficulty above 100 scores 0 instead of asking for the root of a negative number.
    EXPECT_EQ(missedTermOpportunity(missed(QStringLiteral("x"), 50, 130)), 0);
    EXPECT_EQ(missedTermOpportunity(missed(QStringLiteral("x"), -1, 10)), -1);

    struct Case
    {
        QSet<QString> dominated;
        QSet<QString> offCategory;
        QStringList order;
    };
    // Groups come before opportunity: ordinary terms, hard ones, dominated ones, then
    // off-category. So c with 85 falls behind the hard b with 39 once it is dominated.
    const QList<Case> cases{
        {{}, {}, {"c", "a", "b"}},
        {{"c"}, {}, {"a", "b", "c"}},
        {{"a"}, {"c"}, {"b", "a", "c"}},
        {{"a", "c"}, {"c"}, {"b", "a", "c"}}, // off-category outranks dominated
    };
    for (const Case &test : cases) {
        QList<Model::AppKeywordRank> list;
        for (const Model::AppKeywordRank &entry : {a, b, c})
            insertMissedTerm(list, entry, test.dominated, test.offCategory);
        EXPECT_EQ(termsOf(list), test.order);
    }

    // Hard begins at difficulty 70: a busy term at 70 goes after a quiet one at 69.
    const Model::AppKeywordRank quiet = missed(QStringLiteral("quiet"), 30, 69);
    const Model::AppKeywordRank busy = missed(QStringLiteral("busy"), 95, 70);
    ASSERT_GT(missedTermOpportunity(busy), missedTermOpportunity(quiet));
    QList<Model::AppKeywordRank> edge;
    insertMissedTerm(edge, busy, {}, {});
    insertMissedTerm(edge, quiet, {}, {});
    EXPECT_EQ(termsOf(edge), (QStringList{"quiet", "busy"}));
}

TEST(MissedTermsTest, TiesKeepTheirOrderUnknownsGoLastAndTheListStopsAtFifteen)
{
    QList<Model::AppKeywordRank> list;
    insertMissedTerm(list, missed(QStringLiteral("unknown"), -1, 10), {}, {});
    insertMissedTerm(list, missed(QStringLiteral("first"), 40, 30), {}, {});
    insertMissedTerm(list, missed(QStringLiteral("second"), 40, 30), {}, {});
    insertMissedTerm(list, missed(QStringLiteral("hard"), 90, 90), {}, {});
    // The unknown term sorts below the scored ordinary ones but ahead of "hard", whose difficulty
    // of 90 puts it in a later group.
    EXPECT_EQ(termsOf(list), (QStringList{"first", "second", "unknown", "hard"}));

    list.clear();
    // The score grows with the index, so each new term goes to the front and, once fifteen are
    // held, the weakest drops off the end.
    for (int index = 0; index < 20; ++index)
        insertMissedTerm(list, missed(QStringLiteral("t%1").arg(index), index, 0), {}, {});
    ASSERT_EQ(list.size(), 15);
    EXPECT_EQ(list.first().term, QStringLiteral("t19"));
    EXPECT_EQ(list.last().term, QStringLiteral("t5"));
}
