/*
 * Decides which texts and controls an activity row shows, from the entry alone: the functions keep
 * no state and touch no widgets, so the same entry gives the same answer.
 */
#include "Views/Assistant/AgentActivityText.h"

namespace Velmora::Views {

using Assistant::AgentActivityEntry;
using Kind = AgentActivityEntry::State::Kind;

QString activityTitle(const AgentActivityEntry &activity)
{
    return activity.state.kind == Kind::declined ? QStringLiteral("Declined") : activity.title;
}

std::optional<QString> activityDetailLine(const AgentActivityEntry &activity)
{
    switch (activity.state.kind) {
    case Kind::failed:
        return activity.state.message;
    case Kind::running:
        return activity.progress ? activity.progress : activity.detail;
    case Kind::awaitingApproval:
    case Kind::done:
    case Kind::declined:
        return activity.detail;
    }
    return std::nullopt;
}

std::optional<QString> activityDurationText(const AgentActivityEntry &activity)
{
    if (!activity.finishedAt)
        return std::nullopt;
    const qint64 millis = activity.startedAt.msecsTo(*activity.finishedAt);
    // Measured in milliseconds, then cut to whole seconds: 1499 gives nothing, 1500 gives "1s" and
    // 12900 gives "12s".
    if (millis < 1500)
        return std::nullopt;
    return QString::number(millis / 1000) + u's';
}

ActivityControls activityControls(const AgentActivityEntry &activity, bool isAdsTool)
{
    if (activity.state.kind != Kind::awaitingApproval)
        return ActivityControls::none;
    // Tested before the approval, so an ads tool gets its own buttons even when the entry carries
    // an approval.
    if (isAdsTool)
        return ActivityControls::adsButtons;
    return activity.approval ? ActivityControls::approvalCard : ActivityControls::none;
}

ApprovalDetailLines approvalDetailLines(const QStringList &details, qsizetype limit)
{
    // mid() stops at the end of a short list. With 13 details and a limit of 10, ten are shown and
    // the rest become "and 3 more".
    ApprovalDetailLines lines{details.mid(0, limit), std::nullopt};
    if (details.size() > limit)
        lines.more = QStringLiteral("and %1 more").arg(details.size() - limit);
    return lines;
}

} // namespace Velmora::Views
