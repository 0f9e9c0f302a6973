/*
 * Checks how crowdingRow and spaceRow turn a SpaceIntelligence into the rows that are sent to
 * clients. The app() helper builds competitors that differ only in id, pace and appearances, so
 * each expected count or label follows from those values. The first test covers momentum labels
 * and the user's own position, the second the fallback counts, the cut at fifteen entries and the
 * sorting of themes into openings and grievances.
 */
#include "MCP/MCPSpaceRows.h"

#include "MCP/MCPRowCoding.h"
#include "Research/SpaceIntelligence.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::MCP;
using Research::SpaceApp;
using Research::SpaceIntelligence;

namespace {

// Without a pace the momentum stays unset, which stands for an app that was not measured and is
// not the same as a pace of 0.
SpaceApp app(qint64 id, std::optional<double> pace, qint64 appearances = 0)
{
    SpaceApp row;
    row.monetization.appId = id;
    row.monetization.name = QStringLiteral("App %1").arg(id);
    row.monetization.model = Research::MonetizationModel::subscription;
    row.monetization.priceLabel = QStringLiteral("Free");
    row.monetization.rating = 4.5;
    row.monetization.ratingCount = 120;
    if (pace)
        row.monetization.momentum = Research::AppMomentum{*pace, Research::AppMomentum::Basis::sinceLaunch, 0};
    row.appearances = appearances;
    return row;
}

QByteArray json(const MCPCrowding &row)
{
    return QJsonDocument(MCPRowCoding::encode(row)).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(MCPSpaceRowsTest, CrowdingCountsAndLabelsEachRival)
{
    SpaceIntelligence space;
    // The paces sit on both sides of the limits: 10.0 is high, 9.99 and 1.0 are medium, 0.99 is
    // low. That gives one growing and one stalled app; the unmeasured fifth app counts as neither.
    space.apps = {app(1, 10.0, 3), app(2, 9.99), app(3, 1.0), app(4, 0.99), app(5, std::nullopt)};
    space.ownApp = app(9, 5);
    // Set to 4 although five apps are listed, so the check shows that a given count wins over the
    // length of the list.
    space.matched = 4;
    space.considered = 11;
    space.purposeJudged = true;
    const MCPCrowding crowding = crowdingRow(space);
    EXPECT_EQ(crowding.appsDoingTheSameThing, 4);
    EXPECT_EQ(crowding.consideredFromSpace, 11);
    EXPECT_EQ(crowding.growing, 1);
    EXPECT_EQ(crowding.stalled, 1);
    EXPECT_EQ(crowding.yourPosition, 3); // behind 10.0 and 9.99
    EXPECT_TRUE(crowding.purposeJudged);
    EXPECT_EQ(crowding.verdict, space.verdict());
    ASSERT_EQ(crowding.rivals.size(), 5);
    const struct
    {
        // The last entry expects no label at all, as that app has no pace.
        std::optional<QString> momentum;
    } labels[] = {{"high"}, {"medium"}, {"medium"}, {"low"}, {std::nullopt}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(crowding.rivals[i].momentum, labels[i].momentum) << i;
    EXPECT_EQ(crowding.rivals[0].keywordsShared, 3);
    EXPECT_EQ(crowding.rivals[0].momentumBasis, QStringLiteral("sinceLaunch"));
    EXPECT_EQ(crowding.rivals[0].businessModel, QStringLiteral("Subscription"));
    // Without a momentum reading the rival has none of the three keys.
    const QJsonObject unmeasured = MCPRowCoding::encode(crowding.rivals[4]);
    for (const char *key : {"ratingsPerDay", "momentumBasis", "momentum"})
        EXPECT_FALSE(unmeasured.contains(QLatin1String(key))) << key;
}

TEST(MCPSpaceRowsTest, CountsFallBackToTheRivalsAndListsStopAtFifteen)
{
    // With no apps and no counts, both numbers fall back to 0, and without an own app there is no
    // position to write.
    SpaceIntelligence empty;
    const MCPCrowding none = crowdingRow(empty);
    EXPECT_EQ(none.appsDoingTheSameThing, 0);
    EXPECT_EQ(none.consideredFromSpace, 0);
    EXPECT_FALSE(none.purposeJudged); // absent counts as not judged
    EXPECT_FALSE(json(none).contains("yourPosition"));

    // Neither matched nor considered is set, so both counts come from the list. They must say 40,
    // the length before the cut, although only 15 rivals are written.
    SpaceIntelligence crowded;
    for (int i = 1; i <= 40; ++i)
        crowded.apps.append(app(i, 0.5, i));
    // The flag decides where a theme goes: Widgets and Sync can be built and become openings in
    // that order, while Crashes becomes the only grievance.
    crowded.themes = {Research::ComplaintTheme{QStringLiteral("Widgets"), 4, 2, true, {}},
                      Research::ComplaintTheme{QStringLiteral("Crashes"), 3, 2, false, {}},
                      Research::ComplaintTheme{QStringLiteral("Sync"), 2, 1, true, {}}};
    crowded.keywordCount = 6;
    const MCPSpace row = spaceRow(QStringLiteral("Mine"), crowded);
    EXPECT_EQ(row.app, QStringLiteral("Mine"));
    EXPECT_EQ(row.keywordsAggregated, 6);
    EXPECT_EQ(row.crowding.appsDoingTheSameThing, 40);
    EXPECT_EQ(row.crowding.consideredFromSpace, 40);
    ASSERT_EQ(row.crowding.rivals.size(), 15);
    ASSERT_EQ(row.whoOwnsThisSpace.size(), 15);
    // Id and appearances both equal i, so entry 14 having 15 for each shows that the first fifteen
    // were kept in their order.
    EXPECT_EQ(row.whoOwnsThisSpace[14].appId, 15);
    EXPECT_EQ(row.whoOwnsThisSpace[14].keywordsRankedIn, 15);
    EXPECT_FALSE(row.yourApp);
    ASSERT_EQ(row.openingsYouCouldBuild.size(), 2);
    EXPECT_EQ(row.openingsYouCouldBuild[1].title, QStringLiteral("Sync"));
    ASSERT_EQ(row.grievancesWithIncumbents.size(), 1);
    // No estimates were given, so the row leaves both empty instead of reporting 0.
    EXPECT_FALSE(row.estDailyDownloads);
    EXPECT_FALSE(row.estMonthlyRevenue);
}
