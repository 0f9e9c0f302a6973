#pragma once

#include "Assistant/AgentAdsAccount.h"

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Assistant {

// The user's Apple Ads account as the campaign store holds it: connected when Apple Ads is on,
// connected and its credentials complete; the change waiting for the user is the store's pending
// one. A send goes through the store, which sends only the change with that id and only while no
// other send runs; when nothing is sent the outcome says why. Main thread only.
class AgentCampaignAccount final : public AgentAdsAccount
{
public:
    static inline const QString notConnectedText =
        QStringLiteral("Apple Search Ads is not connected, so the change was not sent.");
    static inline const QString supersededText =
        QStringLiteral("Superseded by a later change, so it was not sent.");
    static inline const QString busyText =
        QStringLiteral("Another change is being sent to Apple Search Ads, so this one was not sent. Try again when it has finished.");
    static inline const QString noAccountText =
        QStringLiteral("No Apple Ads account is reachable with these credentials, so the change was not sent.");

    explicit AgentCampaignAccount(SearchAds::ASACampaignStore &campaigns);

    bool isConnected() const override;
    std::optional<QUuid> pendingChangeId() const override;
    QCoro::Task<SendOutcome> sendPending(QUuid changeId) override;
    void discardPending() override;

private:
    // Why that change cannot be sent now, or nothing when it can.
    std::optional<QString> refusal(const QUuid &changeId) const;

    SearchAds::ASACampaignStore &m_campaigns;
};

} // namespace Velmora::Assistant
