#include "AgentSessionSupport.h"
#include "AppleAdsTesting.h"

#include "Assistant/AgentCampaignAccount.h"
#include "Model/Keychain.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>

namespace Velmora::Assistant::Testing {
namespace {

using SearchAds::ASACampaign;
using SearchAds::ASACampaignStore;
using SearchAds::ASAChange;
using SearchAds::ASAStore;
using State = AgentActivityEntry::State;
using Script = ScriptedTools::Script;

const QString campaignPath = QStringLiteral("/v1/campaigns/1");
const ASACampaign brand{1, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {}, 20.0, QStringLiteral("USD"), 10};
const QString appliedText = QStringLiteral("Applied to Apple Search Ads.");

// The session with the real Apple Ads stores, connected to organisation 7's account 101 on a fake
// Apple Ads server. Its one ads tool proposes changes to campaign "Brand" that all carry the same
// summary: first pausing it, then a new daily cap.
class AgentCampaignAccountTest : public SessionBench
{
protected:
    void SetUp() override
    {
        SessionBench::SetUp();
        serveProvider(QStringLiteral("anthropic"));
        defaults()->setValue(SearchAds::AppleSearchAds::apiBaseKey, fake.server.baseUrl().toString());
        defaults()->setValue(SearchAds::AppleSearchAds::authBaseKey, fake.server.baseUrl().toString());
        defaults()->setValue(ASAStore::enabledKey, true);
        defaults()->setValue(ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
        defaults()->setValue(ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
        defaults()->setValue(ASAStore::keyIdKey, QStringLiteral("key-1"));
        defaults()->setValue(ASAStore::orgIdKey, 7);
        QString error;
        ASSERT_TRUE(secrets->write(Model::Keychain::service, ASAStore::privateKeyAccount,
                                   SearchAds::Testing::makePrivateKeyPem(), &error));
        fake.routeAccounts({{101, 7}});
        fake.routeRows(QStringLiteral("/v1/campaigns/query"), QJsonArray{SearchAds::Testing::campaignRow(1, {})});
        fake.server.route("PUT", campaignPath, Support::FakeReply::json(R"({"data":{}})"));

        makeStores();
        Support::syncWait(asa->connect());
        ASSERT_EQ(asa->state(), ASAStore::ConnectionState::connected());

        tools.add(QStringLiteral("propose_ad_change"), Script::answering(AgentTool::Kind::ads, [this](const AgentJSON::Object &) {
                      const ASAChange change =
                          proposed.isEmpty()
                              ? *ASAChange::updateCampaign(brand, QStringLiteral("USD"), std::nullopt, std::nullopt,
                                                           QStringLiteral("PAUSED")).change
                              : *ASAChange::updateCampaign(brand, QStringLiteral("USD"), 500, 20, std::nullopt).change;
                      campaigns->propose(change);
                      proposed.append(change);
                      return AgentToolOutput{AgentJSON::object({{QStringLiteral("summary"), change.summary}}),
                                             change.details.join(QStringLiteral(" · ")), {},
                                             AgentApprovalRequest{change.summary, change.details, false, change.id}};
                  }));
    }

    // The stores as the application builds them at start-up: switched on with complete
    // credentials, so connected, but the ad account not read yet.
    void makeStores()
    {
        account.reset();
        campaigns.reset();
        SearchAds::ASAStoreEnvironment environment;
        environment.defaults = defaults();
        environment.clock = fake.clock;
        environment.http = &http;
        environment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        asa = std::make_unique<ASAStore>(environment);
        campaigns = std::make_unique<ASACampaignStore>(*asa);
        account = std::make_unique<AgentCampaignAccount>(*campaigns);
    }

    void TearDown() override
    {
        SessionBench::TearDown();
        account.reset();
        campaigns.reset();
        asa.reset();
    }

    // One turn in which the model proposes `count` changes, one per round, then answers.
    AgentSession &proposeInOneTurn(int count)
    {
        for (int i = 1; i <= count; ++i)
            reply(QString(), {{QStringLiteral("p%1").arg(i), QStringLiteral("propose_ad_change")}});
        reply(QStringLiteral("Shown."));
        AgentSession &agent = makeSession(*account);
        agent.send(QStringLiteral("Pause Brand"));
        EXPECT_TRUE(finished());
        EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
        return agent;
    }

    QUuid row(const QString &callId) const { return activity(callId)->id; }
    int puts() const { return fake.server.requestCount("PUT", campaignPath); }

    SearchAds::Testing::FakeAppleAds fake;
    std::unique_ptr<ASAStore> asa;
    std::unique_ptr<ASACampaignStore> campaigns;
    std::unique_ptr<AgentCampaignAccount> account;
    QList<ASAChange> proposed;
};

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
    agent.sendAdsChange(row(QStringLiteral("p1")));
    agent.sendAdsChange(row(QStringLiteral("p1")));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::running());
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("p1"))->state == State::done(); }));
    ASSERT_TRUE(waitUntil([&] { return !campaigns->isSending(); }));
    agent.sendAdsChange(row(QStringLiteral("p1")));
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 1);
    EXPECT_EQ(noticeTexts(), QStringList{appliedText});
}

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
    const AgentJSON lastMessage = bodies(path()).last()[QStringLiteral("messages")].toArray().last();
    EXPECT_EQ(lastMessage[QStringLiteral("content")].toArray().first()[QStringLiteral("is_error")], AgentJSON(true));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::failed(why));
    EXPECT_FALSE(noticeTexts().contains(appliedText));
    EXPECT_EQ(campaigns->pending()->id, proposed.first().id);
    EXPECT_EQ(campaigns->sendError(), why);
    EXPECT_TRUE(campaigns->log().isEmpty());
}

} // namespace
} // namespace Velmora::Assistant::Testing
