/*
 * Answers a tool call with an error naming the tool, which reaches the caller on awaiting the
 * task.
 */
#include "Assistant/AgentTool.h"

#include "Model/WorkspaceError.h"

namespace Velmora::Assistant {

QCoro::Task<AgentToolOutput> EmptyAgentToolProvider::run(AgentTool tool, AgentJSON::Object, Progress)
{
    throw Model::WorkspaceError(QStringLiteral("Unknown tool: ") + tool.name);
    // Never reached, but a co_return is what makes this function a coroutine, so the throw is
    // stored in the task.
    co_return AgentToolOutput{};
}

} // namespace Velmora::Assistant
