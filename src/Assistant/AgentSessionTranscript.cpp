/*
 * Edits the transcript rows in m_entries and announces the changes through entriesChanged and the
 * revision. Streamed text gathers in a reply entry, while a tool call gets an activity row that
 * the approval and tool code later moves between running, awaiting approval, done, failed and
 * declined. Those moves go through updateActivity, which finds the row by entry id; activityID
 * gives that id for a provider's call id. appendWire is apart from all this: it extends the
 * provider conversation and touches no row.
 */
#include "Assistant/AgentSession.h"

#include "Assistant/AgentSessionParts.h"

#include <algorithm>

namespace Velmora::Assistant {

// --- Transcript ---------------------------------------------------------------------------------------

void AgentSession::appendEntry(AgentEntry entry)
{
    m_entries.append(std::move(entry));
    emit entriesChanged();
    bumpRevision();
}

QUuid AgentSession::appendNotice(AgentNoticeEntry::Kind kind, const QString &text)
{
    AgentNoticeEntry notice;
    notice.kind = kind;
    notice.text = text;
    const QUuid id = notice.id;
    appendEntry(notice);
    return id;
}

void AgentSession::appendWire(AgentWireMessage message)
{
    m_wire.append(std::move(message));
    emit wireChanged();
}

void AgentSession::appendReplyText(Turn &turn, const QString &piece)
{
    // The first piece creates the entry and stores its id in the turn; later pieces are added to
    // it, so "Hel" and "lo" end as one entry "Hello". If that entry has been removed, a new one is
    // started.
    if (turn.replyId) {
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (entryId(m_entries.at(i)) != *turn.replyId)
                continue;
            // Indexed with [] because at() gives only const access; the search above uses at() so
            // it doesn't detach the shared list.
            if (auto *reply = std::get_if<AgentReplyEntry>(&m_entries[i])) {
                reply->markdown += piece;
                emit entriesChanged();
                bumpRevision();
                return;
            }
            break;
        }
    }
    AgentReplyEntry reply;
    reply.markdown = piece;
    turn.replyId = reply.id;
    appendEntry(reply);
}

void AgentSession::noteToolCallStarted(const QString &callId, const QString &name)
{
    // One row per call id: a repeated announcement of the same call adds nothing.
    if (activityID(callId))
        return;
    // A name that matches no tool still gets a row, titled "Working", which runToolCall later
    // marks as failed.
    const std::optional<AgentTool> tool = m_tools.tool(name);
    AgentActivityEntry entry;
    entry.callId = callId;
    entry.tool = name;
    entry.title = tool ? tool->activity : QStringLiteral("Working");
    entry.startedAt = now();
    appendEntry(entry);
}

void AgentSession::beginActivity(const QString &callId, const AgentTool &tool)
{
    // Adds a row only when noteToolCallStarted has not already made one for this call.
    if (activityID(callId))
        return;
    AgentActivityEntry entry;
    entry.callId = callId;
    entry.tool = tool.name;
    entry.title = tool.activity;
    entry.startedAt = now();
    appendEntry(entry);
}

void AgentSession::finishStreamingReplies()
{
    // Walks back over activity rows and notices to the streaming replies and stops at the first
    // settled reply. Going backwards, removeAt(i) shifts only entries already visited.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        auto *reply = std::get_if<AgentReplyEntry>(&m_entries[i]);
        if (!reply)
            continue;
        if (!reply->isStreaming)
            break;
        // A reply of nothing but whitespace, such as "\n" before a tool call, is dropped instead
        // of leaving an empty row.
        if (reply->markdown.trimmed().isEmpty())
            m_entries.removeAt(i);
        else
            reply->isStreaming = false;
        emit entriesChanged();
        bumpRevision();
    }
}

void AgentSession::failRunningActivities()
{
    bool changed = false;
    for (AgentEntry &entry : m_entries) {
        auto *activity = std::get_if<AgentActivityEntry>(&entry);
        // Rows awaiting approval are left alone, so a held Apple Ads change can still be answered
        // afterwards.
        if (activity && activity->state.kind == AgentActivityEntry::State::Kind::running) {
            activity->state = AgentActivityEntry::State::failed(QStringLiteral("Not run"));
            activity->finishedAt = now();
            changed = true;
        }
    }
    if (changed)
        emit entriesChanged();
    bumpRevision();
}

void AgentSession::failUnreportedActivities(const QList<AgentToolCall> &calls)
{
    bool changed = false;
    for (AgentEntry &entry : m_entries) {
        auto *activity = std::get_if<AgentActivityEntry>(&entry);
        if (!activity || activity->state.kind != AgentActivityEntry::State::Kind::running)
            continue;
        // With running rows "a" and "b" and a reply that carries only call "a", row "b" becomes
        // "Not run" and "a" stays running for its tool.
        const bool reported = std::any_of(calls.cbegin(), calls.cend(),
                                          [&](const AgentToolCall &call) { return call.id == activity->callId; });
        if (reported)
            continue;
        activity->state = AgentActivityEntry::State::failed(QStringLiteral("Not run"));
        activity->finishedAt = now();
        changed = true;
    }
    if (!changed)
        return;
    emit entriesChanged();
    bumpRevision();
}

std::optional<QUuid> AgentSession::activityID(const QString &callId) const
{
    // Searched from the end, so if two rows share a call id the newer one is found.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const auto *activity = std::get_if<AgentActivityEntry>(&m_entries.at(i));
        if (activity && activity->callId == callId)
            return activity->id;
    }
    return std::nullopt;
}

std::optional<QString> AgentSession::approvalSummary(const QUuid &id) const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (entryId(m_entries.at(i)) != id)
            continue;
        const auto *activity = std::get_if<AgentActivityEntry>(&m_entries.at(i));
        if (activity && activity->approval)
            return activity->approval->summary;
        return std::nullopt;
    }
    return std::nullopt;
}

// Applies the whole change before signalling once, so listeners never see a row with half its
// fields set. An unknown id or another kind of entry raises no signal. The definition is visible
// only in this source file, so other files must go through the named methods below.
template<class Change>
void AgentSession::updateActivity(const QUuid &id, Change change)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (entryId(m_entries.at(i)) != id)
            continue;
        auto *activity = std::get_if<AgentActivityEntry>(&m_entries[i]);
        if (!activity)
            return;
        change(*activity);
        emit entriesChanged();
        bumpRevision();
        return;
    }
}

void AgentSession::markAwaitingApproval(const QUuid &id, const AgentApprovalRequest &request)
{
    // The request stays on the row because approvalSummary, decline() and sendAdsChange read it
    // from there.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.approval = request;
        entry.state = AgentActivityEntry::State::awaitingApproval();
    });
}

void AgentSession::setProgress(const QUuid &id, const QString &text)
{
    updateActivity(id, [&](AgentActivityEntry &entry) { entry.progress = text; });
}

void AgentSession::completeActivity(const QUuid &id, const std::optional<QString> &detail,
                                    const std::optional<AgentWidget> &widget)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.progress.reset();
        entry.detail = detail;
        entry.widget = widget;
        entry.finishedAt = now();
        entry.state = AgentActivityEntry::State::done();
    });
}

void AgentSession::finishActivity(const QUuid &id, const AgentActivityEntry::State &state)
{
    // Ends a row with the state given, here a failure, and leaves detail and widget untouched,
    // unlike completeActivity.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.progress.reset();
        entry.state = state;
        entry.finishedAt = now();
    });
}

void AgentSession::setActivityState(const QUuid &id, const AgentActivityEntry::State &state)
{
    // Changes the state alone. sendHeldChange relies on this to show a send as running while the
    // row keeps its request.
    updateActivity(id, [&](AgentActivityEntry &entry) { entry.state = state; });
}

void AgentSession::markApproved(const QUuid &id)
{
    // The request is cleared because it has been answered; the row runs on as an ordinary tool
    // call.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::running();
        entry.approval.reset();
    });
}

void AgentSession::markDeclined(const QUuid &id)
{
    // The request is kept, so approvalSummary still tells what was declined.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::declined();
        entry.finishedAt = now();
    });
}

void AgentSession::markDiscarded(const QUuid &id)
{
    // Clearing the request makes a second decline() stop early. finishedAt stays as it is, since
    // the proposing call had already finished.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::declined();
        entry.approval.reset();
    });
}

void AgentSession::markApplied(const QUuid &id)
{
    // finishedAt moves to the time of the send: a change proposed at 10:00 and sent at 10:05 shows
    // 10:05.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::done();
        entry.approval.reset();
        entry.finishedAt = now();
    });
}

void AgentSession::markSuperseded(const QUuid &id)
{
    // With the state failed and the request gone, neither sendAdsChange nor decline() acts on this
    // row again.
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::failed(detail::supersededText);
        entry.approval.reset();
    });
}

} // namespace Velmora::Assistant
