/*
 * Runs the assistant's conversation as turns: each sends the history to a provider, shows the
 * reply as it streams, runs the tool calls it asks for, and repeats with their results until a
 * reply has no calls, the round limit is reached, or the turn fails or is stopped. m_entries is
 * what the user sees and m_wire is what the provider is sent; the two are cleared separately.
 * m_turn marks the turn that may still change them, so runTurn() checks isCurrent() after every
 * await. A failure leaves a retry point for retry().
 */
#include "Assistant/AgentSession.h"

#include "Assistant/AgentAdsAccount.h"
#include "Assistant/AgentSSE.h"
#include "Assistant/AgentSessionParts.h"
#include "Assistant/AgentSystemPrompt.h"
#include "Assistant/AnthropicAgentTransport.h"
#include "Assistant/OpenAIAgentTransport.h"

#include "Model/AppSettings.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"

namespace Velmora::Assistant {

namespace {

const QString noKeyText =
    QStringLiteral("No API key is saved, so there is nothing to ask. Add one in Settings under Intelligence.");
// The number is written into the text, so a change to roundLimit needs a change here too.
const QString roundLimitText =
    QStringLiteral("Stopped after 24 rounds of tool calls. Ask again with a narrower question if it had not finished.");
// This text and the next go to the provider as the results of calls that a stop cut off.
const QString stoppedBeforeText = QStringLiteral("The user stopped this before it ran.");
const QString stoppedWhileText =
    QStringLiteral("The user stopped this while it was running, so it may not have finished.");

// Joins provider and model, so a change of either one counts as a new engine.
QString engineKey(Services::LLMProvider provider, const QString &model)
{
    return Services::llmProviderRawValue(provider) + u'|' + model;
}

// A reply with no content is never sent back: both providers refuse it.
bool isEmptyContent(const AgentJSON &content)
{
    return content.isNull() || (content.isArray() && content.toArray().isEmpty());
}

} // namespace

namespace detail {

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
        // Only this kind uses the error's own detail, tidied below: " connection reset " becomes
        // "connection reset."
        break;
    }
    QString text = error.detail.trimmed();
    if (text.isEmpty())
        return QStringLiteral("The network connection failed.");
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

} // namespace detail


AgentSession::AgentSession(Store::AppStore &store, AgentAdsAccount &ads, Model::AppSettings &settings,
                           AgentToolProvider &tools, Environment environment, QObject *parent)
    : QObject(parent), m_store(store), m_ads(ads), m_settings(settings), m_tools(tools),
      m_environment(std::move(environment))
{
}

// The flag drops before the cancel and the approvals, since either can wake a suspended turn. The
// turn holds its own share of the flag and must find it false.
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
    // Unlike the setters above, this signals on every call.
    ++m_revision;
    emit revisionChanged();
}

// True while a turn runs and the last entry shows no progress of its own, for example after a tool
// has finished and before the next reply begins. A streaming reply, a running tool or a pending
// approval makes it false.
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
    // Must come before the message is appended: a switch clears the wire and would take the new
    // message with it.
    checkEngineSwitch();
    appendUserMessage(trimmed);
    setDraft(QString());
    startTurn(trimmed);
}

void AgentSession::appendUserMessage(const QString &text)
{
    AgentUserEntry entry;
    entry.text = text;
    // The context is fixed when the message is sent, for example "Notes · US" for an app named
    // Notes and the country code "us". With no app selected it stays unset.
    if (Model::TrackedApp *app = m_store.selectedApp())
        entry.context = app->name() + QStringLiteral(" \u00B7 ") + m_store.country(*app).code.toUpper();
    appendEntry(entry);
    appendWire(AgentWireMessage::user(text));
}

std::optional<QUuid> AgentSession::retryableNotice() const
{
    if (m_isRunning || !m_retryPoint)
        return std::nullopt;
    return m_retryPoint->notice;
}

void AgentSession::retry()
{
    if (m_isRunning || !m_retryPoint)
        return;
    // Taking the point out makes each retry single-use; a further failure sets a new one.
    const RetryPoint point = *std::exchange(m_retryPoint, nullptr);
    const auto indexOf = [this](const QUuid &id) -> qsizetype {
        // Searches from the end, where the failed round's rows are.
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (entryId(m_entries.at(i)) == id)
                return i;
        }
        return -1;
    };
    const qsizetype notice = indexOf(point.notice);
    if (notice < 0)
        return;
    // The failed round's own rows and its notice go; what came before stays, as the wire has it.
    const qsizetype from = point.anchor ? indexOf(*point.anchor) + 1 : 0;
    // With the user's message at 0, a partial reply at 1 and the notice at 2, an anchor on the
    // message gives from = 1, and two rows go.
    if (from <= notice) {
        m_entries.remove(from, notice - from + 1);
        emit entriesChanged();
    }
    // The wire speaks the failed turn's provider: for another one it starts again from the message.
    if (checkEngineSwitch())
        appendUserMessage(point.userText);
    // Without a switch the wire needs no new message: it still ends with the user's text or the
    // last good round's tool results.
    startTurn(point.userText);
}

void AgentSession::stop()
{
    // The turn stops being current first, so nothing it does when it wakes changes anything.
    std::shared_ptr<Turn> turn = std::exchange(m_turn, nullptr);
    if (turn)
        turn->cancel.cancel();
    // By now m_turn is empty, so a turn woken from an approval finds it is no longer current and
    // returns.
    resumeAllApprovals(false);
    // Tool calls already on the wire need a result each, or the provider would refuse the next
    // request.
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
        // Finished and failed activities keep their state; only those still open are marked as
        // stopped.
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
    // Goes first so that no turn can add to the cleared lists. It may itself append tool results
    // to the wire, which the clearing below then removes.
    stop();
    m_entries.clear();
    emit entriesChanged();
    if (!m_wire.isEmpty()) {
        m_wire.clear();
        emit wireChanged();
    }
    setUnansweredCalls({});
    m_retryPoint.reset();
    bumpRevision();
}

// --- The turn -----------------------------------------------------------------------------------------

bool AgentSession::isCurrent(const std::shared_ptr<Turn> &turn, const std::shared_ptr<bool> &alive) const
{
    // Compares identity, so a turn stopped and followed by a new one is not taken for it. The flag
    // is tested first, so m_turn is not read once the session is gone.
    return *alive && m_turn == turn;
}

void AgentSession::startTurn(const QString &userText)
{
    auto turn = std::make_shared<Turn>();
    turn->userText = userText;
    // Anchors on the last row, normally the user's message, so a failure before the first round
    // leaves that message in place on retry.
    if (!m_entries.isEmpty())
        turn->roundAnchor = entryId(m_entries.last());
    m_retryPoint.reset();
    m_turn = turn;
    // Both are set before runTurn(), which may finish without suspending, as it does when no key
    // is saved. Set afterwards, they would leave an ended turn marked as running.
    setRunning(true);
    // Runs until its first suspension here; the dropped task goes on by itself.
    runTurn(turn, m_alive);
}

void AgentSession::endTurn(const std::shared_ptr<Turn> &turn)
{
    // A turn that has been replaced must not end its successor.
    if (m_turn != turn)
        return;
    m_turn.reset();
    setRunning(false);
}

std::unique_ptr<AgentProviderTransport> AgentSession::transportFor(Services::LLMProvider provider) const
{
    // A transport supplied by the environment takes precedence over the built-in ones.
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
        // Rethrowing lets the catch clauses sort the stored exception by type. The specific ones
        // come before std::exception, which would otherwise be able to catch them first.
        std::rethrow_exception(error);
    } catch (const AgentTransportError &failure) {
        text = failure.message;
    } catch (const Support::HttpError &failure) {
        text = detail::networkText(failure);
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
    // Assistance switched off and a missing key end the same way. It goes through failTurn(), so
    // the user can add a key and retry.
    if (!aiEnabled || !key || key->isEmpty()) {
        failTurn(*turn, noKeyText);
        endTurn(turn);
        co_return;
    }
    turn->apiKey = *key;
    const QString model = Services::LLMService::model(provider);
    const std::unique_ptr<AgentProviderTransport> transport = transportFor(provider);
    // Records whom the wire now speaks to; checkEngineSwitch() compares against this later.
    // Provider, key and model are read once, so a settings change takes effect with the next turn.
    setWireEngine(engineKey(provider, model));

    for (int round = 1;; ++round) {
        if (!isCurrent(turn, alive))
            co_return;
        const int loads = m_environment.monetizationLoadsInFlight ? m_environment.monetizationLoadsInFlight() : 0;
        // Built anew each round, so that the prompt reflects what the previous round's tools
        // changed.
        const QString prompt =
            agentSystemPrompt(AgentScreen::read(m_store, m_ads.isConnected(), loads),
                              m_settings.assistantConfirmsChanges(), now().toLocalTime().date());
        turn->replyId.reset();
        // Moves the anchor up to the end of the last good round, so a retry removes only the
        // failed round's rows and keeps earlier replies and tool activity.
        turn->roundAnchor = m_entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entryId(m_entries.last()));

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
                    // Only kept for now. If the stream fails after this event, the whole round is
                    // still discarded.
                    finished = std::move(*event);
                    break;
                }
            }
        } catch (...) {
            // Handled after the check below, because a stopped turn may also wake with an
            // exception, and that must not show as a failure.
            failure = std::current_exception();
        }
        if (!isCurrent(turn, alive))
            co_return;
        finishStreamingReplies();
        if (failure) {
            // A failed round adds nothing to the wire, and none of its calls runs; retry resends.
            failRunningActivities();
            failTurn(*turn, errorText(failure, *key));
            endTurn(turn);
            co_return;
        }
        if (finished && !isEmptyContent(finished->assistant))
            appendWire(AgentWireMessage::assistant(finished->assistant));
        // Without a finished event there are no calls, and the turn ends below.
        const QList<AgentToolCall> calls = finished ? finished->calls : QList<AgentToolCall>();
        // A reply that ended short (OpenAI's incomplete response) runs none of the calls it began.
        failUnreportedActivities(calls);
        if (calls.isEmpty()) {
            endTurn(turn);
            co_return;
        }

        // Kept on the turn, not in local variables, so that stop() can answer the calls while this
        // coroutine is suspended. An empty slot in results means the call has no result yet.
        turn->calls = calls;
        turn->results = QList<std::optional<AgentToolResult>>(calls.size());
        setUnansweredCalls(calls);
        // Calls run one after another, in the order the provider gave them.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (!isCurrent(turn, alive))
                co_return;
            turn->runningIndex = int(i);
            turn->toolStarted = false;
            AgentToolResult result = co_await runToolCall(calls.at(i), turn, alive);
            // stop() has by then answered the calls and emptied turn->results, so storing into it
            // would be out of range.
            if (!isCurrent(turn, alive))
                co_return;
            turn->results[i] = std::move(result);
        }
        QList<AgentToolResult> results;
        // Every slot is filled here, since the loop above either completes or returns.
        for (const auto &result : std::as_const(turn->results))
            results.append(*result);
        // Emptied before the results go on the wire, so a later stop() finds nothing pending and
        // does not answer the same calls twice.
        turn->calls.clear();
        turn->results.clear();
        turn->runningIndex = -1;
        appendWire(AgentWireMessage::toolResults(results));
        setUnansweredCalls({});

        // Tested after the results are on the wire, so the last round's tools still run and the
        // history is complete for the user's next message.
        if (round == roundLimit) {
            appendNotice(AgentNoticeEntry::Kind::warning, roundLimitText);
            endTurn(turn);
            co_return;
        }
    }
}

// Gives each pending call exactly one result, in call order. With calls A, B and C stopped while
// B's tool runs, A keeps its real result, B gets the text saying it may not have finished, and C
// the text saying it never ran.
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

void AgentSession::failTurn(Turn &turn, const QString &text)
{
    const QUuid notice = appendNotice(AgentNoticeEntry::Kind::failure, text);
    // Ties the notice to the anchor and the user's text, which is all retry() needs to remove the
    // failed rows and start over.
    m_retryPoint = std::make_shared<RetryPoint>(RetryPoint{notice, turn.roundAnchor, turn.userText});
}

bool AgentSession::checkEngineSwitch()
{
    const Services::LLMProvider provider = Services::LLMService::provider();
    const QString key = engineKey(provider, Services::LLMService::model(provider));
    // An empty wire has nothing to lose, so a change of engine then passes without a notice.
    if (!m_wireEngine || *m_wireEngine == key || m_wire.isEmpty())
        return false;
    // Only the wire is cleared; the visible entries stay. m_wireEngine keeps its old value until
    // the next turn with a key sets it.
    m_wire.clear();
    emit wireChanged();
    appendNotice(AgentNoticeEntry::Kind::info,
                 QStringLiteral("Switched to ")
                     + (provider == Services::LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Claude"))
                     + QStringLiteral(", so this starts a new conversation. Everything above is still here to read."));
    // Tells retry() that the user's message went with the wire and must be added again.
    return true;
}

} // namespace Velmora::Assistant
