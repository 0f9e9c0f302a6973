#pragma once

// The parts of AgentSession its three source files share; not for use outside them.

#include "Assistant/AgentSession.h"

#include "Support/CancelToken.h"
#include "Support/HttpTypes.h"

#include <coroutine>

namespace Velmora::Assistant::detail {

inline const QString supersededText = QStringLiteral("Superseded by a later change, so it was not sent");

// The user-facing sentence of a network failure.
QString networkText(const Support::HttpError &error);

} // namespace Velmora::Assistant::detail

namespace Velmora::Assistant {

struct AgentSession::Turn
{
    Support::CancelSource cancel;
    QString apiKey;
    // The reply entry this round's text goes into.
    std::optional<QUuid> replyId;
    // The round's calls while their results are not yet in the wire, with the results so far.
    QList<AgentToolCall> calls;
    QList<std::optional<AgentToolResult>> results;
    int runningIndex = -1;
    bool toolStarted = false;
    // The user's message that started the turn, and the last entry before the current round's
    // own rows (none: the transcript was empty), where a retry of a failed round starts again.
    QString userText;
    std::optional<QUuid> roundAnchor;
};

// Where "Try again" picks up a failed turn: the rows after `anchor` up to the failure `notice`
// belong to the failed round and go; `userText` is the message asked again after a switch.
struct AgentSession::RetryPoint
{
    QUuid notice;
    std::optional<QUuid> anchor;
    QString userText;
};

// A call suspended until the user answers; resumed exactly once.
struct AgentSession::ApprovalWait
{
    std::coroutine_handle<> waiter;
    bool value = false;
    bool answered = false;

    void answer(bool approved)
    {
        if (answered)
            return;
        answered = true;
        value = approved;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

struct AgentSession::ApprovalAwaiter
{
    std::shared_ptr<ApprovalWait> wait;
    bool await_ready() const noexcept { return wait->answered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
    bool await_resume() const noexcept { return wait->value; }
};

} // namespace Velmora::Assistant
