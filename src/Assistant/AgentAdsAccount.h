#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <optional>

namespace Velmora::Assistant {

// What the assistant needs of the Apple Ads account: whether its tools can reach it, and the one
// change the campaign store holds for the user. Changes are matched by id, never by summary.
// Main thread only.
class AgentAdsAccount
{
public:
    struct SendOutcome
    {
        enum class Kind { sent, failed, notSent };
        Kind kind = Kind::notSent;
        // Why it failed or was not sent, as a sentence for the user.
        QString message;
    };

    virtual ~AgentAdsAccount() = default;

    // Apple Ads is switched on, connected, and its trimmed credentials are complete.
    virtual bool isConnected() const = 0;
    // The id of the change waiting to be confirmed, or none.
    virtual std::optional<QUuid> pendingChangeId() const = 0;
    // Sends the pending change when it is still the one with this id and no send is running.
    virtual QCoro::Task<SendOutcome> sendPending(QUuid changeId) = 0;
    // Drops the pending change unsent.
    virtual void discardPending() = 0;
};

} // namespace Velmora::Assistant
