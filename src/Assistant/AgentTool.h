#pragma once

#include "Assistant/AgentEntry.h"
#include "Assistant/AgentJSON.h"
#include "Assistant/AgentWidget.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Velmora::Assistant {

// One tool offered to the model.
struct AgentTool
{
    // read: looks things up; research: slow live work; act: changes the workspace or the window;
    // ads: proposes an Apple Ads change.
    enum class Kind { read = 0, research = 1, act = 2, ads = 3 };

    QString name;
    // The title of the call's activity row while it runs.
    QString activity;
    // Sent to the model word for word.
    QString description;
    // The JSON Schema object of the arguments.
    AgentJSON schema;
    Kind kind = Kind::read;
};

// What a tool hands back: the answer for the model, a line and an optional widget for the panel,
// and for an Apple Ads proposal the change held for the user.
struct AgentToolOutput
{
    AgentJSON json;
    QString detail;
    std::optional<AgentWidget> widget;
    std::optional<AgentApprovalRequest> approval;
};

// The tools the session offers and runs. The tool kit implements it; main thread only.
class AgentToolProvider
{
public:
    using Progress = std::function<void(const QString &text)>;

    virtual ~AgentToolProvider() = default;

    // Every tool, in the order offered to the model.
    virtual QList<AgentTool> allTools() const = 0;
    // The tool of exactly that name, or none.
    virtual std::optional<AgentTool> tool(const QString &name) const = 0;
    // The change preview of an act tool's call, or none.
    virtual std::optional<AgentApprovalRequest> preview(const AgentTool &tool, const AgentJSON::Object &arguments) = 0;
    // Runs one call after any approval; throws an error whose message becomes the tool's error result.
    // `target` is what the call's preview resolved (the approval card's app and keywords): the call
    // acts on that rather than resolving its arguments again. `cancel` fires when the conversation
    // stops the call; long research stops reporting progress then.
    virtual QCoro::Task<AgentToolOutput> run(AgentTool tool, AgentJSON::Object arguments, Progress progress,
                                             std::optional<AgentToolTarget> target, Support::CancelToken cancel) = 0;
};

} // namespace Velmora::Assistant
