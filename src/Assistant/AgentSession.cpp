#include "Assistant/AgentSession.h"

#include "Assistant/AgentAdsAccount.h"
#include "Assistant/AgentSSE.h"
#include "Assistant/AgentSystemPrompt.h"
#include "Assistant/AnthropicAgentTransport.h"
#include "Assistant/OpenAIAgentTransport.h"

#include "Model/AppSettings.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Model/WorkspaceError.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"
#include "Support/HttpTypes.h"

namespace Velmora::Assistant {

namespace {

const QString noKeyText =
    QStringLiteral("No API key is saved, so there is nothing to ask. Add one in Settings under Intelligence.");
const QString roundLimitText =
    QStringLiteral("Stopped after 24 rounds of tool calls. Ask again with a narrower question if it had not finished.");
const QString declinedText =
    QStringLiteral("The user declined this change. It was not made. Do not try it again unless they ask.");
const QString stoppedBeforeText = QStringLiteral("The user stopped this before it ran.");
const QString stoppedWhileText =
    QStringLiteral("The user stopped this while it was running, so it may not have finished.");
const QString awaitingUserJSON = QStringLiteral(
    "{\"applied\":false,\"awaitingUser\":true,\"message\":\"Shown to the user to confirm. It has NOT been sent to "
    "Apple. Do not report it as done.\"}");
const QString appliedJSON = QStringLiteral(
    "{\"applied\":true,\"message\":\"Sent to Apple and the account re-read. Say what changed and what it costs.\"}");
const QString supersededText = QStringLiteral("Superseded by a later change, so it was not sent");

QString engineKey(Services::LLMProvider provider, const QString &model)
{
    return Services::llmProviderRawValue(provider) + u'|' + model;
}

// The user-facing sentence of a network failure.
QString networkText(const Support::HttpError &error)
{
    switch (error.kind) {
    case Support::HttpError::Kind::timeout:
        return QStringLiteral("The request timed out.");
    case Support::HttpError::Kind::tooLarge:
        return QStringLiteral("The reply was larger than Velmora accepts.");
    case Support::HttpError::Kind::badUrl:
        return QStringLiteral("The provider's address is not a valid URL.");
    case Support::HttpError::Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Support::HttpError::Kind::transport:
        break;
    }
    QString text = error.detail.trimmed();
    if (text.isEmpty())
        return QStringLiteral("The network connection failed.");
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// The message of a failed tool: the error's own description.
QString toolErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Model::WorkspaceError &failure) {
        return failure.message;
    } catch (const AgentTransportError &failure) {
        return failure.message;
    } catch (const Support::HttpError &failure) {
        return networkText(failure);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("The tool failed.");
    }
}

// A reply with no content is never sent back: both providers refuse it.
bool isEmptyContent(const AgentJSON &content)
{
    return content.isNull() || (content.isArray() && content.toArray().isEmpty());
}

} // namespace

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

AgentSession::AgentSession(Store::AppStore &store, AgentAdsAccount &ads, Model::AppSettings &settings,
                           AgentToolProvider &tools, Environment environment, QObject *parent)
    : QObject(parent), m_store(store), m_ads(ads), m_settings(settings), m_tools(tools),
      m_environment(std::move(environment))
{
}

AgentSession::~AgentSession()
{
    *m_alive = false;
    if (auto turn = std::exchange(m_turn, nullptr))
        turn->cancel.cancel();
    resumeAllApprovals(false);
}

// --- Observed state ---------------------------------------------------------------------------------

void AgentSession::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

void AgentSession::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void AgentSession::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void AgentSession::setWireEngine(const std::optional<QString> &engine)
{
    if (m_wireEngine == engine)
        return;
    m_wireEngine = engine;
    emit wireEngineChanged();
}

void AgentSession::setUnansweredCalls(const QList<AgentToolCall> &calls)
{
    if (m_unansweredCalls == calls)
        return;
    m_unansweredCalls = calls;
    emit unansweredCallsChanged();
}

void AgentSession::bumpRevision()
{
    ++m_revision;
    emit revisionChanged();
}

bool AgentSession::isThinking() const
{
    if (!m_isRunning)
        return false;
    if (m_entries.isEmpty())
        return true;
    const AgentEntry &last = m_entries.last();
    if (const auto *reply = std::get_if<AgentReplyEntry>(&last))
        return !reply->isStreaming;
    if (const auto *activity = std::get_if<AgentActivityEntry>(&last))
        return activity->state.kind != AgentActivityEntry::State::Kind::running
               && activity->state.kind != AgentActivityEntry::State::Kind::awaitingApproval;
    return true; // a user entry or a notice
}

QDateTime AgentSession::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

// --- Entry points -----------------------------------------------------------------------------------

void AgentSession::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_isRunning)
        return;
    checkEngineSwitch();
    AgentUserEntry entry;
    entry.text = trimmed;
    if (Model::TrackedApp *app = m_store.selectedApp())
        entry.context = app->name() + QStringLiteral(" \u00B7 ") + m_store.country(*app).code.toUpper();
    appendEntry(entry);
    appendWire(AgentWireMessage::user(trimmed));
    setDraft(QString());
    startTurn();
}

void AgentSession::retry()
{
    if (m_isRunning)
        return;
    qsizetype lastUser = -1;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (std::holds_alternative<AgentUserEntry>(m_entries.at(i))) {
            lastUser = i;
            break;
        }
    }
    if (lastUser < 0)
        return;
    if (lastUser + 1 < m_entries.size()) {
        m_entries.remove(lastUser + 1, m_entries.size() - lastUser - 1);
        emit entriesChanged();
    }
    startTurn();
}

void AgentSession::stop()
{
    // The turn stops being current first, so nothing it does when it wakes changes anything.
    std::shared_ptr<Turn> turn = std::exchange(m_turn, nullptr);
    if (turn)
        turn->cancel.cancel();
    resumeAllApprovals(false);
    if (turn)
        answerUnansweredCalls(*turn);
    setUnansweredCalls({});
    finishStreamingReplies();
    bool changed = false;
    for (AgentEntry &entry : m_entries) {
        auto *activity = std::get_if<AgentActivityEntry>(&entry);
        if (!activity)
            continue;
        const auto kind = activity->state.kind;
        if (kind == AgentActivityEntry::State::Kind::running || kind == AgentActivityEntry::State::Kind::awaitingApproval) {
            activity->state = AgentActivityEntry::State::failed(QStringLiteral("Stopped"));
            activity->finishedAt = now();
            changed = true;
        }
    }
    if (changed)
        emit entriesChanged();
    setRunning(false);
    bumpRevision();
}

void AgentSession::newConversation()
{
    stop();
    m_entries.clear();
    emit entriesChanged();
    if (!m_wire.isEmpty()) {
        m_wire.clear();
        emit wireChanged();
    }
    setUnansweredCalls({});
    bumpRevision();
}

void AgentSession::approve(const QUuid &entryId)
{
    if (auto wait = m_approvals.take(entryId))
        wait->answer(true);
}

void AgentSession::decline(const QUuid &entryId)
{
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
    if (!request)
        return;
    markDiscarded(entryId);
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
    const std::optional<QUuid> changeId = activity->approval ? activity->approval->changeId : std::nullopt;
    if (!changeId) {
        markSuperseded(entryId);
        co_return;
    }
    co_await sendHeldChange(entryId, *changeId);
}

QCoro::Task<std::optional<QString>> AgentSession::sendHeldChange(QUuid entryId, QUuid changeId)
{
    if (m_ads.pendingChangeId() != changeId) {
        markSuperseded(entryId);
        co_return supersededText + u'.';
    }
    setActivityState(entryId, AgentActivityEntry::State::running());
    const auto alive = m_alive;
    const AgentAdsAccount::SendOutcome outcome = co_await m_ads.sendPending(changeId);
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

// --- The turn -----------------------------------------------------------------------------------------

bool AgentSession::isCurrent(const std::shared_ptr<Turn> &turn, const std::shared_ptr<bool> &alive) const
{
    return *alive && m_turn == turn;
}

void AgentSession::startTurn()
{
    auto turn = std::make_shared<Turn>();
    m_turn = turn;
    setRunning(true);
    // Runs until its first suspension here; the dropped task goes on by itself.
    runTurn(turn, m_alive);
}

void AgentSession::endTurn(const std::shared_ptr<Turn> &turn)
{
    if (m_turn != turn)
        return;
    m_turn.reset();
    setRunning(false);
}

std::unique_ptr<AgentProviderTransport> AgentSession::transportFor(Services::LLMProvider provider) const
{
    if (m_environment.transport)
        return m_environment.transport(provider);
    if (provider == Services::LLMProvider::openai)
        return std::make_unique<OpenAIAgentTransport>(m_environment.transportOptions);
    return std::make_unique<AnthropicAgentTransport>(m_environment.transportOptions);
}

QString AgentSession::errorText(std::exception_ptr error, const QString &apiKey) const
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const AgentTransportError &failure) {
        text = failure.message;
    } catch (const Support::HttpError &failure) {
        text = networkText(failure);
    } catch (const std::exception &failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
        text = QStringLiteral("The request failed.");
    }
    return AgentSSE::withoutSecret(text, apiKey);
}

QCoro::Task<> AgentSession::runTurn(std::shared_ptr<Turn> turn, std::shared_ptr<bool> alive)
{
    const bool aiEnabled =
        Model::UserDefaults::standard()->boolValue(QStringLiteral("settings.aiEnabled")).value_or(false);
    const Services::LLMProvider provider = Services::LLMService::provider();
    const std::optional<QString> key = Services::LLMService::apiKey(provider);
    if (!aiEnabled || !key || key->isEmpty()) {
        appendNotice(AgentNoticeEntry::Kind::failure, noKeyText);
        endTurn(turn);
        co_return;
    }
    turn->apiKey = *key;
    const QString model = Services::LLMService::model(provider);
    const std::unique_ptr<AgentProviderTransport> transport = transportFor(provider);
    setWireEngine(engineKey(provider, model));

    for (int round = 1;; ++round) {
        if (!isCurrent(turn, alive))
            co_return;
        const int loads = m_environment.monetizationLoadsInFlight ? m_environment.monetizationLoadsInFlight() : 0;
        const QString prompt =
            agentSystemPrompt(AgentScreen::read(m_store, m_ads.isConnected(), loads),
                              m_settings.assistantConfirmsChanges(), now().toLocalTime().date());
        turn->replyId.reset();

        const std::unique_ptr<AgentEventStream> stream =
            transport->stream(prompt, m_tools.allTools(), m_wire, *key, model, turn->cancel.token());
        std::optional<AgentStreamEvent> finished;
        std::exception_ptr failure;
        try {
            for (;;) {
                std::optional<AgentStreamEvent> event = co_await stream->next();
                if (!isCurrent(turn, alive))
                    co_return; // stopped: a cancelled round adds nothing
                if (!event)
                    break;
                switch (event->kind) {
                case AgentStreamEvent::Kind::text:
                    appendReplyText(*turn, event->text);
                    break;
                case AgentStreamEvent::Kind::toolCallStarted:
                    noteToolCallStarted(event->callId, event->name);
                    break;
                case AgentStreamEvent::Kind::finished:
                    finished = std::move(*event);
                    break;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isCurrent(turn, alive))
            co_return;
        finishStreamingReplies();
        if (failure) {
            // A failed round adds nothing to the wire, and none of its calls runs; retry resends.
            failRunningActivities();
            appendNotice(AgentNoticeEntry::Kind::failure, errorText(failure, *key));
            endTurn(turn);
            co_return;
        }
        if (finished && !isEmptyContent(finished->assistant))
            appendWire(AgentWireMessage::assistant(finished->assistant));
        const QList<AgentToolCall> calls = finished ? finished->calls : QList<AgentToolCall>();
        if (calls.isEmpty()) {
            endTurn(turn);
            co_return;
        }

        turn->calls = calls;
        turn->results = QList<std::optional<AgentToolResult>>(calls.size());
        setUnansweredCalls(calls);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (!isCurrent(turn, alive))
                co_return;
            turn->runningIndex = int(i);
            turn->toolStarted = false;
            AgentToolResult result = co_await runToolCall(calls.at(i), turn, alive);
            if (!isCurrent(turn, alive))
                co_return;
            turn->results[i] = std::move(result);
        }
        QList<AgentToolResult> results;
        for (const auto &result : std::as_const(turn->results))
            results.append(*result);
        turn->calls.clear();
        turn->results.clear();
        turn->runningIndex = -1;
        appendWire(AgentWireMessage::toolResults(results));
        setUnansweredCalls({});

        if (round == roundLimit) {
            appendNotice(AgentNoticeEntry::Kind::warning, roundLimitText);
            endTurn(turn);
            co_return;
        }
    }
}

void AgentSession::answerUnansweredCalls(Turn &turn)
{
    if (turn.calls.isEmpty())
        return;
    QList<AgentToolResult> results;
    for (qsizetype i = 0; i < turn.calls.size(); ++i) {
        const AgentToolCall &call = turn.calls.at(i);
        if (i < turn.results.size() && turn.results.at(i))
            results.append(*turn.results.at(i));
        else if (i == turn.runningIndex && turn.toolStarted)
            results.append({call.id, call.name, stoppedWhileText, false});
        else
            results.append({call.id, call.name, stoppedBeforeText, false});
    }
    turn.calls.clear();
    turn.results.clear();
    appendWire(AgentWireMessage::toolResults(results));
}

// --- One tool call ------------------------------------------------------------------------------------

AgentSession::ApprovalAwaiter AgentSession::waitForApproval(const QString &callId)
{
    auto wait = std::make_shared<ApprovalWait>();
    const auto entry = activityID(callId);
    if (!entry) {
        wait->answer(false);
        return {wait};
    }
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
    if (!tool) {
        const QString text = QStringLiteral("No such tool: ") + call.name + u'.';
        if (const auto entry = activityID(call.id))
            finishActivity(*entry, AgentActivityEntry::State::failed(text));
        co_return AgentToolResult{call.id, call.name, text, true};
    }
    beginActivity(call.id, *tool);

    if (tool->kind == AgentTool::Kind::act || tool->kind == AgentTool::Kind::ads) {
        const std::optional<AgentApprovalRequest> request = m_tools.preview(*tool, arguments);
        if (request && (m_settings.assistantConfirmsChanges() || request->isDestructive)) {
            if (const auto entry = activityID(call.id))
                markAwaitingApproval(*entry, *request);
            const bool approved = co_await waitForApproval(call.id);
            if (!isCurrent(turn, alive))
                co_return AgentToolResult{};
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
    std::exception_ptr failure;
    try {
        output = co_await m_tools.run(*tool, arguments, progress);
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
    const Model::AnalyticsProperties properties{{QStringLiteral("tool"), call.name}};
    if (m_environment.capture)
        m_environment.capture(QStringLiteral("assistant_tool"), properties);
    else
        Model::capture(QStringLiteral("assistant_tool"), properties);
    if (tool->kind == AgentTool::Kind::ads && output.approval)
        co_return co_await handleAdsProposal(call, output, turn, alive);
    co_return AgentToolResult{call.id, call.name, output.json.jsonText(), false};
}

QCoro::Task<AgentToolResult> AgentSession::handleAdsProposal(AgentToolCall call, AgentToolOutput output,
                                                             std::shared_ptr<Turn> turn, std::shared_ptr<bool> alive)
{
    const QString answer = output.json.jsonText();
    const auto entry = activityID(call.id);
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
    const AgentJSON error = AgentJSON::object({{QStringLiteral("applied"), false}, {QStringLiteral("error"), *notSent}});
    co_return AgentToolResult{call.id, call.name, error.jsonText(), true};
}

// --- Transcript ---------------------------------------------------------------------------------------

void AgentSession::appendEntry(AgentEntry entry)
{
    m_entries.append(std::move(entry));
    emit entriesChanged();
    bumpRevision();
}

void AgentSession::appendNotice(AgentNoticeEntry::Kind kind, const QString &text)
{
    AgentNoticeEntry notice;
    notice.kind = kind;
    notice.text = text;
    appendEntry(notice);
}

void AgentSession::appendWire(AgentWireMessage message)
{
    m_wire.append(std::move(message));
    emit wireChanged();
}

void AgentSession::checkEngineSwitch()
{
    const Services::LLMProvider provider = Services::LLMService::provider();
    const QString key = engineKey(provider, Services::LLMService::model(provider));
    if (!m_wireEngine || *m_wireEngine == key || m_wire.isEmpty())
        return;
    m_wire.clear();
    emit wireChanged();
    appendNotice(AgentNoticeEntry::Kind::info,
                 QStringLiteral("Switched to ")
                     + (provider == Services::LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Claude"))
                     + QStringLiteral(", so this starts a new conversation. Everything above is still here to read."));
}

void AgentSession::appendReplyText(Turn &turn, const QString &piece)
{
    if (turn.replyId) {
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (entryId(m_entries.at(i)) != *turn.replyId)
                continue;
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
    if (activityID(callId))
        return;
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
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        auto *reply = std::get_if<AgentReplyEntry>(&m_entries[i]);
        if (!reply)
            continue;
        if (!reply->isStreaming)
            break;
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

std::optional<QUuid> AgentSession::activityID(const QString &callId) const
{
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
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.progress.reset();
        entry.state = state;
        entry.finishedAt = now();
    });
}

void AgentSession::setActivityState(const QUuid &id, const AgentActivityEntry::State &state)
{
    updateActivity(id, [&](AgentActivityEntry &entry) { entry.state = state; });
}

void AgentSession::markApproved(const QUuid &id)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::running();
        entry.approval.reset();
    });
}

void AgentSession::markDeclined(const QUuid &id)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::declined();
        entry.finishedAt = now();
    });
}

void AgentSession::markDiscarded(const QUuid &id)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::declined();
        entry.approval.reset();
    });
}

void AgentSession::markApplied(const QUuid &id)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::done();
        entry.approval.reset();
        entry.finishedAt = now();
    });
}

void AgentSession::markSuperseded(const QUuid &id)
{
    updateActivity(id, [&](AgentActivityEntry &entry) {
        entry.state = AgentActivityEntry::State::failed(supersededText);
        entry.approval.reset();
    });
}

} // namespace Velmora::Assistant
