/*
 * Guards the way from an approved change to Apple Search Ads. refusal gathers the reasons against
 * sending, and sendPending asks it before starting, again after looking up the ad account, and
 * once more to explain a send the store turned down. Nothing is cached here: each answer is read
 * from the campaign store at that moment.
 */
#include "Assistant/AgentCampaignAccount.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"

#include <QPointer>

namespace Velmora::Assistant {

AgentCampaignAccount::AgentCampaignAccount(SearchAds::ASACampaignStore &campaigns) : m_campaigns(campaigns) {}

bool AgentCampaignAccount::isConnected() const
{
    const SearchAds::ASAStore &asa = m_campaigns.asa();
    return asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected
           && asa.credentials().isComplete();
}

std::optional<QUuid> AgentCampaignAccount::pendingChangeId() const
{
    if (const std::optional<SearchAds::ASAChange> pending = m_campaigns.pending())
        return pending->id;
    return std::nullopt;
}

void AgentCampaignAccount::discardPending()
{
    m_campaigns.discardPending();
}

std::optional<QString> AgentCampaignAccount::refusal(const QUuid &changeId) const
{
    if (!isConnected())
        return notConnectedText;
    // With nothing pending the optional is empty and unequal to any id, so that case also counts
    // as superseded.
    if (pendingChangeId() != changeId)
        return supersededText;
    if (m_campaigns.isSending())
        return busyText;
    return std::nullopt;
}

QCoro::Task<AgentAdsAccount::SendOutcome> AgentCampaignAccount::sendPending(QUuid changeId)
{
    using Kind = SendOutcome::Kind;
    if (const std::optional<QString> reason = refusal(changeId))
        co_return SendOutcome{Kind::notSent, *reason};
    SearchAds::ASAStore &asa = m_campaigns.asa();
    // The store may be destroyed during a wait, leaving m_campaigns dangling; this pointer then
    // turns null and is tested before the store is used again.
    QPointer<SearchAds::ASACampaignStore> campaigns(&m_campaigns);
    if (!asa.adAccountId()) {
        // Connected before any read named the account: find it as a read would.
        const std::optional<qint64> account = co_await asa.resolveAdAccount();
        if (!campaigns)
            co_return SendOutcome{Kind::notSent, notConnectedText};
        if (!account)
            co_return SendOutcome{Kind::notSent, noAccountText};
        // The wait gave time for a disconnect, a newer change or another send, so the first check
        // no longer holds.
        if (const std::optional<QString> reason = refusal(changeId))
            co_return SendOutcome{Kind::notSent, *reason};
    }
    const SearchAds::ASASendOutcome outcome = co_await m_campaigns.sendPending(changeId);
    switch (outcome.result) {
    case SearchAds::ASASendOutcome::Result::sent:
        co_return SendOutcome{Kind::sent, {}};
    case SearchAds::ASASendOutcome::Result::failed:
        co_return SendOutcome{Kind::failed, outcome.errorText};
    case SearchAds::ASASendOutcome::Result::notSent:
        break;
    }
    // The store refused after all: say why as far as it can still be told.
    if (!campaigns)
        co_return SendOutcome{Kind::notSent, notConnectedText};
    // If no reason applies any more, the missing account is given as the fallback.
    co_return SendOutcome{Kind::notSent, refusal(changeId).value_or(noAccountText)};
}

} // namespace Velmora::Assistant
