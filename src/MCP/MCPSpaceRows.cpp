/*
 * Converts a space analysis into the rows that the MCP tools return. spaceRow() builds the whole
 * answer, using spaceAppRow() for the listed apps and the own app, and crowdingRow() for the
 * competition part, which in turn lists rivals through rivalRow(). The functions only read the
 * analysis and keep no state.
 */
#include "MCP/MCPSpaceRows.h"

#include "MCP/MCPRowBuilders.h"
#include "Research/SpaceIntelligence.h"

namespace Velmora::MCP {

namespace {

// Caps both the app list and the rival list; the counts in the crowding row are not cut to it.
constexpr qsizetype listedApps = 15;

MCPRival rivalRow(const Research::SpaceApp &app)
{
    const Research::AppMonetization &row = app.monetization;
    MCPRival rival;
    rival.appId = row.appId;
    rival.name = row.name;
    rival.businessModel = Research::monetizationModelText(row.model);
    rival.price = row.priceLabel;
    rival.keywordsShared = app.appearances;
    rival.estMonthlyRevenue = row.estMonthlyRevenue;
    // Without momentum data the pace, its basis and the level are all left at their defaults, so
    // an unmeasured app is not reported as "low".
    if (row.momentum) {
        const double pace = row.momentum->ratingsPerDay;
        rival.ratingsPerDay = pace;
        // The rates are tested from the highest down, and a pace exactly on a threshold belongs to
        // the upper level.
        rival.momentumBasis = row.momentum->basis == Research::AppMomentum::Basis::sinceLaunch
                                  ? QStringLiteral("sinceLaunch")
                                  : QStringLiteral("measured");
        // A pace that compares with nothing reads as low, as it counts among the stalled.
        if (pace >= Research::SpaceIntelligence::growingRate)
            rival.momentum = QStringLiteral("high");
        else if (pace >= Research::SpaceIntelligence::dormantRate)
            rival.momentum = QStringLiteral("medium");
        else
            rival.momentum = QStringLiteral("low");
    }
    return rival;
}

} // namespace

MCPSpaceApp spaceAppRow(const Research::SpaceApp &app)
{
    const Research::AppMonetization &row = app.monetization;
    return MCPSpaceApp{row.appId,     row.name,        Research::monetizationModelText(row.model),
                       row.priceLabel, row.rating,     row.ratingCount,
                       app.appearances, row.estMonthlyRevenue};
}

MCPCrowding crowdingRow(const Research::SpaceIntelligence &space)
{
    MCPCrowding crowding;
    // Without a judged count, the number of apps in the space stands in for it.
    crowding.appsDoingTheSameThing = space.matched.value_or(space.apps.size());
    // Falls back to the figure above: 12 matched with nothing considered gives 12 for both, and
    // with neither known a space of 20 apps gives 20 for both, though 15 rivals are listed.
    crowding.consideredFromSpace = space.considered.value_or(crowding.appsDoingTheSameThing);
    crowding.growing = space.growingApps().size();
    crowding.stalled = space.dormantApps().size();
    crowding.yourPosition = space.ownMomentumRank();
    crowding.purposeJudged = space.purposeJudged.value_or(false);
    crowding.verdict = space.verdict();
    // mid() returns the whole list when it holds fewer than 15 apps, and keeps the order of the
    // analysis.
    for (const Research::SpaceApp &app : space.apps.mid(0, listedApps))
        crowding.rivals.append(rivalRow(app));
    return crowding;
}

MCPSpace spaceRow(const QString &appName, const Research::SpaceIntelligence &space)
{
    MCPSpace row;
    row.app = appName;
    row.keywordsAggregated = space.keywordCount;
    row.estDailyDownloads = space.estimatedDailyDownloads();
    row.estMonthlyRevenue = space.estimatedMonthlyRevenue();
    // Each theme lands in exactly one of two lists: actionable ones among the openings, the rest
    // among the grievances.
    for (const Research::ComplaintTheme &theme : space.themes)
        (theme.actionable ? row.openingsYouCouldBuild : row.grievancesWithIncumbents).append(themeRow(theme));
    for (const Research::SpaceApp &app : space.apps.mid(0, listedApps))
        row.whoOwnsThisSpace.append(spaceAppRow(app));
    // yourApp stays untouched when the analysis has no own app.
    if (space.ownApp)
        row.yourApp = spaceAppRow(*space.ownApp);
    row.crowding = crowdingRow(space);
    return row;
}

} // namespace Velmora::MCP
