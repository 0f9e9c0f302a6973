/*
 * Checks how the account object behind the assistant's cards sends, refuses or drops a proposed
 * change to a campaign. Proposals are made through a scripted turn, after which the tests press or
 * decline single rows and look at three places: the requests on the fake server, the state of the
 * row, and the change pending in the campaign store. The rule running through them is that a row
 * acts only on the change with its own id. A change that could not be sent stays pending.
 */
#include "AgentAdsBench.h"

namespace Velmora::Assistant::Testing {
namespace {

using State = AgentActivityEntry::State;

class AgentCampaignAccountTest : public AgentAdsBench
{
};

// The store keeps one pending change, so the second proposal replaces the first. Pressing the
// older row fails that row without touching the newer change.
TEST_F(AgentCampaignAccountTest, OfTwoProposalsWithOneSummaryOnlyTheLatestIsSent)
{
    AgentSession &agent = proposeInOneTurn(2);
    ASSERT_EQ(proposed.size(), 2);
    ASSERT_EQ(proposed.at(0).summary, proposed.at(1).summary);
    EXPECT_EQ(account->pendingChangeId(), proposed.at(1).id);

    QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p1"))));
    EXPECT_EQ(puts(), 0) << "the first row sends nothing";
    EXPECT_EQ(activity(QStringLiteral("p1"))->state,
              State::failed(QStringLiteral("Superseded by a later change, so it was not sent")));
    EXPECT_EQ(campaigns->pending()->id, proposed.at(1).id);

    QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p2"))));
    // This must hold before the search below, whose result is dereferenced without a check for the
    // end of the list.
    ASSERT_EQ(puts(), 1);
    const QList<Support::RecordedRequest> requests = fake.apiRequests();
    const auto put = std::find_if(requests.cbegin(), requests.cend(),
                                  [](const Support::RecordedRequest &request) { return request.method == "PUT"; });
    EXPECT_EQ(SearchAds::Testing::parsedBody(*put), proposed.at(1).request.body) << "the new cap, not the pause";
    EXPECT_EQ(activity(QStringLiteral("p2"))->state, State::done());
    EXPECT_EQ(noticeTexts(), QStringList{appliedText});
    EXPECT_FALSE(campaigns->pending());
    EXPECT_EQ(campaigns->log().size(), 1);
}

TEST_F(AgentCampaignAccountTest, ADoublePressSendsOnce)
{
    AgentSession &agent = proposeInOneTurn(1);
    // Neither call is waited for, so the second press comes while the first send is still under
    // way.
    agent.sendAdsChange(row(QStringLiteral("p1")));
    agent.sendAdsChange(row(QStringLiteral("p1")));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::running());
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("p1"))->state == State::done(); }));
    ASSERT_TRUE(waitUntil([&] { return !campaigns->isSending(); }));
    // A third press, on a row already done, must send nothing either. Running the queued events
    // gives a stray request the chance to show up before the count.
    agent.sendAdsChange(row(QStringLiteral("p1")));
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 1);
    EXPECT_EQ(noticeTexts(), QStringList{appliedText});
}

// Declining compares change ids: the first row's change is no longer the pending one, so the
// second row's change survives until its own row is declined.
TEST_F(AgentCampaignAccountTest, DecliningARowDropsTheStoresChangeOnlyWhenItIsThatRowsOwn)
{
    AgentSession &agent = proposeInOneTurn(2);
    agent.decline(row(QStringLiteral("p1")));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::declined());
    EXPECT_EQ(campaigns->pending()->id, proposed.at(1).id);
    agent.decline(row(QStringLiteral("p2")));
    EXPECT_FALSE(campaigns->pending());
    EXPECT_EQ(puts(), 0);
}

TEST_F(AgentCampaignAccountTest, AnAccountNotReadYetIsLookedUpBeforeTheSend)
{
    const struct
    {
        QList<std::pair<qint64, qint64>> accounts;
        int puts;
        State row;
    } cases[] = {
        {{{101, 7}}, 1, State::done()},
        {{}, 0, State::failed(AgentCampaignAccount::noAccountText)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.puts);
        // The session goes first because makeStores() replaces the stores it was built on. The
        // fresh stores count as connected but hold no account id yet, which is the state under
        // test.
        session.reset();
        replies.clear();
        proposed.clear();
        fake.server.clearRequests();
        fake.routeAccounts(c.accounts);
        makeStores();
        ASSERT_TRUE(account->isConnected());
        ASSERT_FALSE(asa->adAccountId());
        AgentSession &agent = proposeInOneTurn(1);
        QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p1"))));
        ASSERT_TRUE(waitUntil([&] { return !campaigns->isSending(); }));
        EXPECT_EQ(puts(), c.puts);
        EXPECT_EQ(activity(QStringLiteral("p1"))->state, c.row);
        if (c.puts > 0) {
            // The id found by the lookup is already in the header of the last request, so the send
            // did not go out without its account.
            EXPECT_EQ(fake.apiRequests().last().header("X-AP-Context"), "adAccountId=101");
        } else {
            EXPECT_EQ(campaigns->pending()->id, proposed.first().id);
        }
    }
}

TEST_F(AgentCampaignAccountTest, NotConnectedSendsNothingAndKeepsTheChange)
{
    AgentSession &agent = proposeInOneTurn(1);
    // The connection is checked again and fails: the remembered account would still take requests.
    fake.routeJson("GET", QStringLiteral("/v1/acls"), QJsonObject(), 503);
    // The 503 is routed before connecting again, so this check is the one that fails.
    Support::syncWait(asa->connect());
    ASSERT_EQ(asa->state().kind, ASAStore::ConnectionState::Kind::failed);
    EXPECT_FALSE(account->isConnected());

    QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p1"))));
    EXPECT_EQ(puts(), 0);
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::failed(AgentCampaignAccount::notConnectedText));
    EXPECT_FALSE(noticeTexts().contains(appliedText));
    EXPECT_EQ(campaigns->pending()->id, proposed.first().id);
}

TEST_F(AgentCampaignAccountTest, WithConfirmationsOffAFailingSendIsAnErrorTheModelReads)
{
    settings->setAssistantConfirmsChanges(false);
    fake.server.route("PUT", campaignPath,
                      Support::FakeReply::json(R"({"error":{"errors":[{"field":"status","message":"Campaign is deleted"}]}})", 400));
    const QString why = QStringLiteral("status: Campaign is deleted");
    proposeInOneTurn(1);
    EXPECT_EQ(puts(), 1);
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first().isError);
    EXPECT_EQ(AgentJSON::parse(results.first().content),
              AgentJSON::object({{QStringLiteral("applied"), false}, {QStringLiteral("error"), why}}));
    // The failure is also flagged in the request sent back to the model, where the tool result is
    // the first block of the last message.
    const AgentJSON lastMessage = bodies(path()).last()[QStringLiteral("messages")].toArray().last();
    EXPECT_EQ(lastMessage[QStringLiteral("content")].toArray().first()[QStringLiteral("is_error")], AgentJSON(true));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::failed(why));
    EXPECT_FALSE(noticeTexts().contains(appliedText));
    // The refused change stays pending with its error beside it, and the log gains no entry, since
    // it records only what was applied.
    EXPECT_EQ(campaigns->pending()->id, proposed.first().id);
    EXPECT_EQ(campaigns->sendError(), why);
    EXPECT_TRUE(campaigns->log().isEmpty());
}

} // namespace
} // namespace Velmora::Assistant::Testing
