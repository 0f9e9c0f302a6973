/*
 * Answers each send request with notSent and a fixed explanation, ignoring the id and contacting
 * no service.
 */
#include "Assistant/AgentAdsAccount.h"

namespace Velmora::Assistant {

QCoro::Task<AgentAdsAccount::SendOutcome> NoAgentAdsAccount::sendPending(QUuid)
{
    co_return SendOutcome{SendOutcome::Kind::notSent,
                          QStringLiteral("Apple Search Ads is not connected, so the change was not sent.")};
}

} // namespace Velmora::Assistant
