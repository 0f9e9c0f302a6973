#pragma once

#include "Assistant/AgentEntry.h"
#include "Assistant/AgentProviderTransport.h"
#include "Assistant/AgentTool.h"
#include "Assistant/AgentWire.h"

#include "Model/Analytics.h"
#include "Services/LLMTypes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Model {
class AppSettings;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Assistant {

class AgentAdsAccount;

// The assistant's one conversation for the life of the process. The transcript (`entries`, what
// the user sees) and the provider conversation (`wire`, what the provider sees) are kept apart.
// A turn streams a reply, runs the tools the model asks for one after another, sends their
// results back, and asks again, until the model answers without tools, the user stops it, an
// error ends it, or 24 rounds are used.
//
// Every turn carries a generation: once stopped (or replaced), a turn changes nothing more,
// however late its stream or tool comes back, and stop() leaves the wire valid for both providers
// (every call of the round answered once, right after its reply). Main thread only.
class AgentSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSession)

public:
    static constexpr int roundLimit = 24;

    struct Environment
    {
        // None: the system clock.
        std::function<QDateTime()> now;
        // None: the usage-event sender.
        std::function<void(const QString &event, const Model::AnalyticsProperties &properties)> capture;
        // Keywords whose download and revenue estimates are still loading (said in the prompt).
        std::function<int()> monetizationLoadsInFlight;
        // None: the provider's own transport with `transportOptions`.
        std::function<std::unique_ptr<AgentProviderTransport>(Services::LLMProvider)> transport;
        AgentProviderTransport::Options transportOptions;
    };

    AgentSession(Store::AppStore &store, AgentAdsAccount &ads, Model::AppSettings &settings, AgentToolProvider &tools,
                 Environment environment = {}, QObject *parent = nullptr);
    ~AgentSession() override;

    const QList<AgentEntry> &entries() const { return m_entries; }
    bool isRunning() const { return m_isRunning; }
    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open);
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // Raised by every change of the transcript, including changes inside an entry.
    qint64 revision() const { return m_revision; }
    const QList<AgentWireMessage> &wire() const { return m_wire; }
    std::optional<QString> wireEngine() const { return m_wireEngine; }
    QList<AgentToolCall> unansweredCalls() const { return m_unansweredCalls; }
    // Whether the panel shows its thinking row (nothing else in the transcript shows progress).
    bool isThinking() const;
    // The failure notice whose "Try again" runs its turn again: the latest failed turn's, while
    // nothing runs and nothing has been asked since. None otherwise.
    std::optional<QUuid> retryableNotice() const;

    // --- Entry points of the panel -------------------------------------------------------------
    // Starts a turn with this message; nothing when it is blank or a turn runs.
    void send(const QString &text);
    // Asks again for the latest failed turn: its failed round's rows and its notice go, and the
    // conversation is sent as the transcript now shows it. A changed provider or model first starts
    // a new conversation with that message, as send() does. Nothing when no failed turn waits.
    void retry();
    // Cancels the turn and settles everything it left open.
    void stop();
    // Stops, then empties the transcript and the wire.
    void newConversation();
    // Resumes the change waiting under that activity entry with approval or a decline; a decline
    // with nothing waiting discards the entry's held Apple Ads change.
    void approve(const QUuid &entryId);
    void decline(const QUuid &entryId);
    // Sends the Apple Ads change held on that activity entry, when the entry still awaits
    // approval and its change is still the pending one; records the outcome on the entry.
    QCoro::Task<> sendAdsChange(QUuid entryId);

    // --- In-place updates of one activity entry (nothing for an unknown id or another kind) -----
    void markAwaitingApproval(const QUuid &id, const AgentApprovalRequest &request);
    void setProgress(const QUuid &id, const QString &text);
    void completeActivity(const QUuid &id, const std::optional<QString> &detail,
                          const std::optional<AgentWidget> &widget);
    void finishActivity(const QUuid &id, const AgentActivityEntry::State &state);
    void setActivityState(const QUuid &id, const AgentActivityEntry::State &state);
    void markApproved(const QUuid &id);
    void markDeclined(const QUuid &id);
    void markDiscarded(const QUuid &id);
    void markApplied(const QUuid &id);
    void markSuperseded(const QUuid &id);

    // The newest activity entry of that call.
    std::optional<QUuid> activityID(const QString &callId) const;
    std::optional<QString> approvalSummary(const QUuid &entryId) const;

signals:
    void entriesChanged();
    void revisionChanged();
    void isRunningChanged();
    void isOpenChanged();
    void draftChanged();
    void wireChanged();
    void wireEngineChanged();
    void unansweredCallsChanged();

private:
    struct Turn;
    struct RetryPoint;
    struct ApprovalWait;
    struct ApprovalAwaiter;

    void startTurn(const QString &userText);
    QCoro::Task<> runTurn(std::shared_ptr<Turn> turn, std::shared_ptr<bool> alive);
    QCoro::Task<AgentToolResult> runToolCall(AgentToolCall call, std::shared_ptr<Turn> turn,
                                             std::shared_ptr<bool> alive);
    QCoro::Task<AgentToolResult> handleAdsProposal(AgentToolCall call, AgentToolOutput output,
                                                   std::shared_ptr<Turn> turn, std::shared_ptr<bool> alive);
    // Sends the pending change when it is `changeId`; records the outcome on the entry.
    QCoro::Task<std::optional<QString>> sendHeldChange(QUuid entryId, QUuid changeId);
    ApprovalAwaiter waitForApproval(const QString &callId);
    bool isCurrent(const std::shared_ptr<Turn> &turn, const std::shared_ptr<bool> &alive) const;
    void endTurn(const std::shared_ptr<Turn> &turn);

    // True when the wire was emptied for a new provider or model (with its notice).
    bool checkEngineSwitch();
    void appendUserMessage(const QString &text);
    void failTurn(Turn &turn, const QString &text);
    void appendEntry(AgentEntry entry);
    QUuid appendNotice(AgentNoticeEntry::Kind kind, const QString &text);
    void appendReplyText(Turn &turn, const QString &piece);
    void noteToolCallStarted(const QString &callId, const QString &name);
    void beginActivity(const QString &callId, const AgentTool &tool);
    void finishStreamingReplies();
    void failRunningActivities();
    // Running rows of calls the finished reply does not carry (an incomplete reply) become "Not run".
    void failUnreportedActivities(const QList<AgentToolCall> &calls);
    void answerUnansweredCalls(Turn &turn);
    void appendWire(AgentWireMessage message);
    template<class Change>
    void updateActivity(const QUuid &id, Change change);
    void bumpRevision();
    void setRunning(bool running);
    void setWireEngine(const std::optional<QString> &engine);
    void setUnansweredCalls(const QList<AgentToolCall> &calls);
    void resumeAllApprovals(bool value);
    QDateTime now() const;
    QString errorText(std::exception_ptr error, const QString &apiKey) const;
    std::unique_ptr<AgentProviderTransport> transportFor(Services::LLMProvider provider) const;

    Store::AppStore &m_store;
    AgentAdsAccount &m_ads;
    Model::AppSettings &m_settings;
    AgentToolProvider &m_tools;
    Environment m_environment;

    QList<AgentEntry> m_entries;
    bool m_isRunning = false;
    bool m_isOpen = false;
    QString m_draft;
    qint64 m_revision = 0;
    QList<AgentWireMessage> m_wire;
    std::optional<QString> m_wireEngine;
    std::shared_ptr<Turn> m_turn;
    std::shared_ptr<RetryPoint> m_retryPoint;
    QList<AgentToolCall> m_unansweredCalls;
    QHash<QUuid, std::shared_ptr<ApprovalWait>> m_approvals;
    // Cleared when the session goes, so suspended work that resumes afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Velmora::Assistant
