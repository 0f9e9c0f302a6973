/*
 * Carries one tool call of a turn from lookup to its result, and takes the user's answer to
 * changes that need approval. runToolCall previews a change, suspends in waitForApproval when the
 * user must confirm it, runs the tool, and passes an Apple Ads proposal on to handleAdsProposal.
 * approve() and decline() resume a suspended call through m_approvals, keyed by activity entry id.
 * An Apple Ads change is instead held by the account after its call has finished, so no coroutine
 * waits for it: sendAdsChange sends it, decline() drops it. Work that resumes in runToolCall must
 * pass isCurrent before it touches a row.
 */
#include "Assistant/AgentSession.h"

#include "Assistant/AgentAdsAccount.h"
#include "Assistant/AgentSessionParts.h"

#include "Model/AppSettings.h"
#include "Model/WorkspaceError.h"

namespace Velmora::Assistant {

namespace {

const QString declinedText =
    QStringLiteral("The user declined this change. It was not made. Do not try it again unless they ask.");
// This and appliedJSON go on a line of their own after the tool's JSON, so the model reads the
// proposal first and then what became of it.
const QString awaitingUserJSON = QStringLiteral(
    "{\"applied\":false,\"awaitingUser\":true,\"message\":\"Shown to the user to confirm. It has NOT been sent to "
    "Apple. Do not report it as done.\"}");
const QString appliedJSON = QStringLiteral(
    "{\"applied\":true,\"message\":\"Sent to Apple and the account re-read. Say what changed and what it costs.\"}");

// The message of a failed tool: the error's own description.
QString toolErrorText(std::exception_ptr error)
{
    // An exception_ptr can only be examined by rethrowing it. Handlers are tried in order, so the
    // general std::exception stands after the three specific types and would hide any of them
    // derived from it if moved up.
    try {
        std::rethrow_exception(error);
    } catch (const Model::WorkspaceError &failure) {
        return failure.message;
    } catch (const AgentTransportError &failure) {
        return failure.message;
    } catch (const Support::HttpError &failure) {
        return detail::networkText(failure);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("The tool failed.");
    }
}

} // namespace

void AgentSession::approve(const QUuid &entryId)
{
    // Taken out of the map before answering, because answer() runs the suspended call at once,
    // inside this function. A second press finds no wait and does nothing.
    if (auto wait = m_approvals.take(entryId))
        wait->answer(true);
}

void AgentSession::decline(const QUuid &entryId)
{
    // The resumed runToolCall marks the row declined itself, so nothing is left to do here.
    if (auto wait = m_approvals.take(entryId)) {
        wait->answer(false);
        return;
    }
    // A held Apple Ads change: its call has finished, nothing waits.
    std::optional<AgentApprovalRequest> request;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (Assistant::entryId(m_entries.at(i)) != entryId)
            continue;
        if (const auto *activity = std::get_if<AgentActivityEntry>(&m_entries.at(i)))
            request = activity->approval;
        break;
    }
    // Applied, superseded and discarded rows have had their approval cleared, so a late decline
    // leaves them as they are.
    if (!request)
        return;
    markDiscarded(entryId);
    // The account may by now hold a newer proposal. Comparing ids keeps a decline on an old row
    // from discarding that one.
    if (request->changeId && m_ads.pendingChangeId() == request->changeId)
        m_ads.discardPending();
}

QCoro::Task<> AgentSession::sendAdsChange(QUuid entryId)
{
    if (m_approvals.contains(entryId))
        co_return; // a workspace change waiting for approve or decline
    const AgentActivityEntry *activity = nullptr;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (Assistant::entryId(m_entries.at(i)) == entryId) {
            activity = std::get_if<AgentActivityEntry>(&m_entries.at(i));
            break;
        }
    }
    // Only a row still waiting for the user sends: a second press finds it running or finished.
    if (!activity || activity->state.kind != AgentActivityEntry::State::Kind::awaitingApproval)
        co_return;
    // Copied out because the activity pointer leads into m_entries, which the calls below modify.
    const std::optional<QUuid> changeId = activity->approval ? activity->approval->changeId : std::nullopt;
    if (!changeId) {
        markSuperseded(entryId);
        co_return;
    }
    co_await sendHeldChange(entryId, *changeId);
}

QCoro::Task<std::optional<QString>> AgentSession::sendHeldChange(QUuid entryId, QUuid changeId)
{
    // Returns no value when the change was sent, otherwise the reason it was not. The id is
    // compared first, so an approval of one change can never send another.
    if (m_ads.pendingChangeId() != changeId) {
        markSuperseded(entryId);
        co_return detail::supersededText + u'.';
    }
    // Set before suspending: sendAdsChange accepts only rows awaiting approval, so a second press
    // during the send is ignored.
    setActivityState(entryId, AgentActivityEntry::State::running());
    const auto alive = m_alive;
    const AgentAdsAccount::SendOutcome outcome = co_await m_ads.sendPending(changeId);
    // The local copy of the flag outlives the session, whose members can't be read once it is
    // gone. The turn isn't checked, since a send from the panel belongs to none.
    if (!*alive)
        co_return outcome.message;
    if (outcome.kind == AgentAdsAccount::SendOutcome::Kind::sent) {
        markApplied(entryId);
        appendNotice(AgentNoticeEntry::Kind::info, QStringLiteral("Applied to Apple Search Ads."));
        co_return std::nullopt;
    }
    const QString reason = outcome.message.isEmpty()
                               ? QStringLiteral("The change was not sent to Apple Search Ads.")
                               : outcome.message;
    setActivityState(entryId, AgentActivityEntry::State::failed(reason));
    co_return reason;
}

// --- One tool call ------------------------------------------------------------------------------------

AgentSession::ApprovalAwaiter AgentSession::waitForApproval(const QString &callId)
{
    auto wait = std::make_shared<ApprovalWait>();
    const auto entry = activityID(callId);
    if (!entry) {
        // Without a row the user has nothing to answer. Answering now makes await_ready() true, so
        // the caller goes on as declined without suspending.
        wait->answer(false);
        return {wait};
    }
    // An older wait on the same row is released as declined; overwriting it would leave its
    // coroutine suspended for good.
    if (auto previous = m_approvals.take(*entry))
        previous->answer(false);
    m_approvals.insert(*entry, wait);
    return {wait};
}

void AgentSession::resumeAllApprovals(bool value)
{
    // Taken out first: a resumed call may register or answer others.
    const auto waits = std::exchange(m_approvals, {});
    for (const auto &wait : waits)
        wait->answer(value);
}

QCoro::Task<AgentToolResult> AgentSession::runToolCall(AgentToolCall call, std::shared_ptr<Turn> turn,
                                                       std::shared_ptr<bool> alive)
{
    const AgentJSON::Object arguments = call.arguments.isObject() ? call.arguments.toObject() : AgentJSON::Object();
    const std::optional<AgentTool> tool = m_tools.tool(call.name);
    // An unknown tool still yields a result, so the model's call gets an answer.
    if (!tool) {
        const QString text = QStringLiteral("No such tool: ") + call.name + u'.';
        if (const auto entry = activityID(call.id))
            finishActivity(*entry, AgentActivityEntry::State::failed(text));
        co_return AgentToolResult{call.id, call.name, text, true};
    }
    beginActivity(call.id, *tool);

    // The change runs on what its preview resolved, so what the user approved is what is done.
    std::optional<AgentToolTarget> target;
    if (tool->kind == AgentTool::Kind::act || tool->kind == AgentTool::Kind::ads) {
        const std::optional<AgentApprovalRequest> request = m_tools.preview(*tool, arguments);
        if (request)
            target = request->target;
        // A destructive change asks even when confirmations are switched off. Other changes then
        // run straight away, still on the target the preview resolved.
        if (request && (m_settings.assistantConfirmsChanges() || request->isDestructive)) {
            if (const auto entry = activityID(call.id))
                markAwaitingApproval(*entry, *request);
            const bool approved = co_await waitForApproval(call.id);
            // Checked before the answer is read, so a wait released after the turn ended isn't
            // recorded as the user's decline. The empty result here and below means only that the
            // turn is no longer current.
            if (!isCurrent(turn, alive))
                co_return AgentToolResult{};
            // Looked up again, since the transcript may have changed during the wait.
            const auto entry = activityID(call.id);
            if (!approved) {
                if (entry)
                    markDeclined(*entry);
                co_return AgentToolResult{call.id, call.name, declinedText, false};
            }
            if (entry)
                markApproved(*entry);
        }
    }

    turn->toolStarted = true;
    const QString callId = call.id;
    auto progress = [this, turn, alive, callId](const QString &text) {
        if (!isCurrent(turn, alive))
            return;
        if (const auto entry = activityID(callId))
            setProgress(*entry, text);
    };
    AgentToolOutput output;
    // The failure is kept aside so that one isCurrent check covers both outcomes before the row is
    // changed.
    std::exception_ptr failure;
    try {
        auto running = m_tools.run(*tool, arguments, progress, target, turn->cancel.token());
        output = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(turn, alive))
        co_return AgentToolResult{};
    const auto entry = activityID(call.id);
    if (failure) {
        const QString message = toolErrorText(failure);
        if (entry)
            finishActivity(*entry, AgentActivityEntry::State::failed(message));
        co_return AgentToolResult{call.id, call.name, message, true};
    }
    if (entry)
        completeActivity(*entry, output.detail.isEmpty() ? std::nullopt : std::optional<QString>(output.detail),
                         output.widget);
    // Reached only by tools that ran without an error; unknown, declined and failed calls are not
    // counted.
    const Model::AnalyticsProperties properties{{QStringLiteral("tool"), call.name}};
    if (m_environment.capture)
        m_environment.capture(QStringLiteral("assistant_tool"), properties);
    else
        Model::capture(QStringLiteral("assistant_tool"), properties);
    // completeActivity has just marked the row done. handleAdsProposal opens it again, as awaiting
    // approval or as running while the change is sent.
    if (tool->kind == AgentTool::Kind::ads && output.approval)
        co_return co_await handleAdsProposal(call, output, turn, alive);
    co_return AgentToolResult{call.id, call.name, output.json.jsonText(), false};
}

QCoro::Task<AgentToolResult> AgentSession::handleAdsProposal(AgentToolCall call, AgentToolOutput output,
                                                             std::shared_ptr<Turn> turn, std::shared_ptr<bool> alive)
{
    const QString answer = output.json.jsonText();
    const auto entry = activityID(call.id);
    // Returns without waiting, so the turn goes on while the change is held. The user's later
    // press arrives through sendAdsChange or decline().
    if (m_settings.assistantConfirmsChanges()) {
        if (entry)
            markAwaitingApproval(*entry, *output.approval);
        co_return AgentToolResult{call.id, call.name, answer + u'\n' + awaitingUserJSON, false};
    }
    if (!entry || !output.approval->changeId)
        co_return AgentToolResult{call.id, call.name, answer, false};
    const std::optional<QString> notSent = co_await sendHeldChange(*entry, *output.approval->changeId);
    if (!isCurrent(turn, alive))
        co_return AgentToolResult{};
    if (!notSent)
        co_return AgentToolResult{call.id, call.name, answer + u'\n' + appliedJSON, false};
    // A failed send replaces the proposal's JSON entirely, so the model isn't shown a proposal
    // beside the error.
    const AgentJSON error = AgentJSON::object({{QStringLiteral("applied"), false}, {QStringLiteral("error"), *notSent}});
    co_return AgentToolResult{call.id, call.name, error.jsonText(), true};
}

} // namespace Velmora::Assistant
