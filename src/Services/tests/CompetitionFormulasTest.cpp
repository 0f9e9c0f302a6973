#include "Services/CompetitionFormulas.h"

#include <gtest/gtest.h>

using namespace Velmora::Services;
using Velmora::Model::AppStoreApp;

namespace {

AppStoreApp app(qint64 ratings, const QString &name = QStringLiteral("Other"),
                const QString &seller = QStringLiteral("Someone"), const QString &description = QString())
{
    AppStoreApp record;
    record.trackId = 1000 + ratings;
    record.trackName = name;
    record.sellerName = seller;
    record.description = description;
    record.userRatingCount = ratings;
    return record;
}

QList<AppStoreApp> appsRated(std::initializer_list<qint64> ratings)
{
    QList<AppStoreApp> apps;
    for (const qint64 count : ratings)
        apps.append(app(count));
    return apps;
}

QList<AppStoreApp> repeated(int count, const AppStoreApp &record)
{
    return QList<AppStoreApp>(count, record);
}

} // namespace

TEST(CompetitionFormulas, CompetitionScoreWeighsCountRatingsAndPhraseLength)
{
    QList<AppStoreApp> tenAndAGiant = repeated(10, app(999));
    tenAndAGiant.append(app(1'000'000'000)); // the 11th result is not read

    struct Case { QString term; QList<AppStoreApp> results; std::optional<qint64> total; double expected; };
    const Case cases[] = {
        {"sleep", {}, std::nullopt, 0.0},                  // no results
        {"sleep", {}, 500, 0.0},                           // no results, whatever the total
        {"sleep", appsRated({0}), std::nullopt, 0.2015},   // 0.3 × 1/200 + 0.2
        {"sleep", tenAndAGiant, std::nullopt, 0.5021863542122441},
        {"white noise", appsRated({-50, 99}), std::nullopt, 0.2958571428571429}, // negative count as 0
        {"white noise app", repeated(10, app(1'000'000)), 400, 0.9},             // capped parts, 3 words
        {"a b c d e", appsRated({0}), std::nullopt, 0.0015},                     // five words add nothing
        {"sleep", appsRated({0}), -10, 0.2},                                     // a negative total counts as 0
    };
    for (const Case &c : cases)
        EXPECT_NEAR(competitionScore(c.term, c.results, c.total), c.expected, 1e-9)
            << c.term.toStdString() << ", " << c.results.size() << " results";
}

TEST(CompetitionFormulas, KeywordDifficultyReadsMedianRatingsAndListingText)
{
    QList<AppStoreApp> halfGiants = repeated(5, app(0));
    halfGiants += repeated(8, app(1'000'000)); // median of the first 10 is 500000, not 1000000

    QList<AppStoreApp> lateMatches = repeated(20, app(0));
    lateMatches += repeated(5, app(0, "Sleep")); // beyond the first 20

    QList<AppStoreApp> shares = repeated(5, app(0, "Sleep Sounds", "Sleep Labs", "sleep"));
    shares += repeated(5, app(0, "Rest", "Sleep Labs", "Sleep better"));
    shares += repeated(10, app(0, "Rest", "Calm", "for your SLEEP"));

    struct Case { QString name; QString term; QList<AppStoreApp> results; std::optional<qint64> total; int expected; };
    const Case cases[] = {
        {"no results", "sleep", {}, 300, 0},
        {"one matching app", "sleep", {app(0, "Sleep Tracker", "Calm Inc", "Track your sleep")}, std::nullopt, 30}, // 29.825
        {"term trimmed and lower-cased", "  SLEEP ", {app(0, "Sleep Tracker", "Calm Inc", "Track your sleep")}, std::nullopt, 30},
        {"even median is the mean of the middle two", "zzz", appsRated({10, 30, 1000, 5}), std::nullopt, 11},
        {"median of the first 10 only", "zzz", halfGiants, std::nullopt, 48},
        {"a half rounds up", "zzz", appsRated({0}), 60, 5},     // exactly 4.5
        {"matches beyond the first 20 ignored", "sleep", lateMatches, std::nullopt, 2}, // 1.875
        {"name, seller and description shares", "sleep", shares, std::nullopt, 18},     // 18.125
        {"everything at its cap", "sleep", repeated(10, app(1'000'000, "Sleep", "Sleep Co", "sleep")), 200, 100},
        {"empty term matches no text", "  ", repeated(3, app(0, "Sleep")), std::nullopt, 0},
        // Texts are compared lower-cased, not case-folded: a long s is no "s".
        {"non-ASCII text lower-cased", "über", {app(0, "ÜBER Tracker", "Calm Inc", "Track ÜBER")}, std::nullopt, 30},
        {"long s only matches itself", "ſleep", {app(0, "Sleep Tracker", "Calm Inc", "Track your SLEEP")}, std::nullopt, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keywordDifficulty(c.term, c.results, c.total), c.expected) << c.name.toStdString();
}

TEST(CompetitionFormulas, ProxyDemandGrowsWithTheAppCountUpTo14)
{
    struct Case { qint64 count; int expected; };
    const Case cases[] = {
        {-5, 0}, {0, 0}, {1, 1}, {50, 4}, {100, 8}, // 7.5 rounds away from zero
        {120, 9}, {200, 14}, {100'000, 14},
    };
    for (const Case &c : cases)
        EXPECT_EQ(competitionProxyDemand(c.count), c.expected) << "count " << c.count;
}
