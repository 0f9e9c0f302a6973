/*
 * Pins two fixed tables: the chart feeds with their two text names each, and the list of app
 * genres.
 */
#include "Model/AppGenre.h"
#include "Model/ChartFeed.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Velmora::Model;

TEST(ChartFeedTest, CasesKeepTheirOrderAndBothNamesRoundTrip)
{
    ASSERT_EQ(allChartFeeds(), (QList<ChartFeed>{ChartFeed::free, ChartFeed::paid, ChartFeed::grossing}));
    const QStringList raw{QStringLiteral("topfreeapplications"), QStringLiteral("toppaidapplications"),
                          QStringLiteral("topgrossingapplications")};
    const QStringList names{QStringLiteral("free"), QStringLiteral("paid"), QStringLiteral("grossing")};
    // The three lists are matched by index, so a change of order has to be made in all of them.
    for (int i = 0; i < 3; ++i) {
        const ChartFeed feed = allChartFeeds()[i];
        EXPECT_EQ(chartFeedRawValue(feed), raw[i]);
        EXPECT_EQ(chartFeedCaseName(feed), names[i]);
        EXPECT_EQ(chartFeedFromRawValue(raw[i]), feed);
        EXPECT_EQ(chartFeedFromCaseName(names[i]), feed);
    }
    // The two sets of names are kept apart: "free" is a case name and not a raw value. Matching is
    // also case-sensitive, so "Free" finds nothing.
    EXPECT_EQ(chartFeedFromRawValue(QStringLiteral("free")), std::nullopt);
    EXPECT_EQ(chartFeedFromCaseName(QStringLiteral("Free")), std::nullopt);
}

TEST(ChartFeedTest, GenreTableHasTwentyFiveDistinctGenresOverallFirst)
{
    const QList<AppGenre> &all = AppGenre::all();
    // Asserted first, because first() and last() need a list that is not empty.
    ASSERT_EQ(all.size(), 25);
    EXPECT_EQ(all.first(), (AppGenre{0, QStringLiteral("Overall"), QStringLiteral("trophy")}));
    EXPECT_EQ(all.last(), (AppGenre{6001, QStringLiteral("Weather"), QStringLiteral("cloud.sun")}));
    QSet<int> ids;
    QSet<QString> names;
    for (const AppGenre &genre : all) {
        ids.insert(genre.id);
        names.insert(genre.name);
        EXPECT_FALSE(genre.symbol.isEmpty()) << genre.name.toStdString();
    }
    // Sets drop duplicates, so 25 entries in each prove that no id and no name is used twice.
    EXPECT_EQ(ids.size(), 25);
    EXPECT_EQ(names.size(), 25);
}
