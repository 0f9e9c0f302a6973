#pragma once

#include "Assistant/AgentEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Views {

// What an activity row shows under its header line besides the widget.
enum class ActivityControls { none, approvalCard, adsButtons };

// The header's title: "Declined" for a declined call, else the call's own title.
QString activityTitle(const Assistant::AgentActivityEntry &activity);
// The one detail line: the failure, the progress while running (else the detail), or the detail.
std::optional<QString> activityDetailLine(const Assistant::AgentActivityEntry &activity);
// Whole seconds of a finished call that took at least 1.5 s ("12s"); none otherwise.
std::optional<QString> activityDurationText(const Assistant::AgentActivityEntry &activity);
// isAdsTool: a tool of that name exists and is an Apple Ads tool.
ActivityControls activityControls(const Assistant::AgentActivityEntry &activity, bool isAdsTool);

// Detail lines of a card: the first `limit` (ten on approval cards, eight on Apple Ads change
// cards), then "and N more" when there are more.
struct ApprovalDetailLines
{
    QStringList shown;
    std::optional<QString> more;
};
ApprovalDetailLines approvalDetailLines(const QStringList &details, qsizetype limit = 10);

} // namespace Velmora::Views
