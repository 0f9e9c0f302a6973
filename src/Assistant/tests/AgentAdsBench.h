#pragma once

// The session with the real Apple Ads stores on a fake Apple Ads server, and one ads tool whose
// proposals all carry the same summary (shared by the session's and the panel's tests).

#include "AgentSessionSupport.h"
#include "AppleAdsTesting.h"

#include "Assistant/AgentCampaignAccount.h"
#include "Model/Keychain.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>

namespace Velmora::Assistant::Testing {

using SearchAds::ASACampaign;
using SearchAds::ASACampaignStore;
using SearchAds::ASAChange;
using SearchAds::ASAStore;

inline const QString campaignPath = QStringLiteral("/v1/campaigns/1");
inline const ASACampaign brand{1, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {}, 20.0, QStringLiteral("USD"), 10};
inline const QString appliedText = QStringLiteral("Applied to Apple Search Ads.");

// The session with the real Apple Ads stores, connected to organisation 7's account 101 on a fake
// Apple Ads server. Its one ads tool proposes changes to campaign "Brand" that all carry the same
// summary: first pausing it, then a new daily cap.
class AgentAdsBench : public SessionBench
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

        tools.add(QStringLiteral("propose_ad_change"), ScriptedTools::Script::answering(AgentTool::Kind::ads, [this](const AgentJSON::Object &) {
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

} // namespace Velmora::Assistant::Testing
