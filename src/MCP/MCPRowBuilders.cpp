/*
 * Turns model and service values into the rows that the tools answer with. Dates and several
 * figures that are not known become absent optionals here, so the encoder leaves their keys out.
 * `themeRow` builds its examples through `requestRow`, and both row kinds share `mcpDateString`
 * with the snapshot points.
 */
#include "MCP/MCPRowBuilders.h"

#include "Model/RankSnapshot.h"
#include "Services/ComplaintTheme.h"
#include "Services/FeatureRequest.h"

namespace Velmora::MCP {

namespace {

// A negative number stands for no figure; 0 is a real figure and is kept.
std::optional<qint64> figure(int value)
{
    return value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<QString> mcpDateString(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    // The quoted Z is literal text, so the conversion to UTC has to come first: 14:30 at +02:00
    // becomes 12:30:00Z.
    return date->toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString businessModelLabel(const QString &model)
{
    if (model == QStringLiteral("subscription"))
        return QStringLiteral("Subscription");
    if (model == QStringLiteral("freemium"))
        return QStringLiteral("One-time IAP");
    if (model == QStringLiteral("paid"))
        return QStringLiteral("Paid upfront");
    return QStringLiteral("Free");
}

MCPSnapshotPoint snapshotPoint(const Model::RankSnapshot &snapshot)
{
    MCPSnapshotPoint point;
    point.date = mcpDateString(snapshot.date());
    if (snapshot.position() >= 1)
        point.position = snapshot.position();
    point.demand = figure(snapshot.demand());
    point.popularity = figure(snapshot.popularity());
    point.difficulty = figure(snapshot.difficulty());
    point.competingApps = snapshot.rankedAppsTotal();
    return point;
}

MCPRequest requestRow(const Services::FeatureRequest &request)
{
    // The values are matched by position, so they must follow the order in which `MCPRequest`
    // declares its fields.
    return MCPRequest{request.text, request.appName, request.rating, mcpDateString(request.date), request.isComplaint};
}

MCPTheme themeRow(const Services::ComplaintTheme &theme)
{
    MCPTheme row{theme.title, theme.count, theme.appCount, theme.actionable, {}};
    // `first` requires a count no larger than the list, hence the minimum: six examples give four,
    // two give two.
    for (const Services::FeatureRequest &example : theme.examples.first(std::min<qsizetype>(4, theme.examples.size())))
        row.examples.append(requestRow(example));
    return row;
}

} // namespace Velmora::MCP
