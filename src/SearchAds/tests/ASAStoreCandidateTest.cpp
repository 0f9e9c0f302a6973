#include "ASAStoreFixture.h"

#include "SearchAds/ASASigningKey.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;
using State = ASAStore::ConnectionState;

namespace {

using Snapshot = ASAStoreSnapshot;

class ASAStoreCandidateTest : public ASAStoreFixture
{
protected:
    Snapshot snapshot() { return Snapshot::of(*store, *defaults, *secrets); }

    ASACredentials candidate()
    {
        const ASAKeyPair pair = generateKeyPair();
        rememberSecret(pair.privateKeyPEM.trimmed());
        return ASACredentials{QStringLiteral(" SEARCHADS.client-2 "), QStringLiteral("SEARCHADS.team-2"),
                              QStringLiteral("key-2\n"), pair.privateKeyPEM, store ? store->orgId() : 0};
    }
};

} // namespace

TEST_F(ASAStoreCandidateTest, FailedCandidatesLeaveAWorkingConnectionAsItWas)
{
    fake.routeAccounts({{101, 7}, {102, 9}});
    ASAStore &asa = connectedStore(9);
    syncWait(asa.connect());
    ASSERT_EQ(asa.state(), State::connected());
    const Snapshot before = snapshot();
    int changes = 0;
    for (auto signal : {&ASAStore::credentialsChanged, &ASAStore::enabledChanged, &ASAStore::stateChanged,
                        &ASAStore::orgsChanged, &ASAStore::accountChanged, &ASAStore::adAccountIdChanged})
        QObject::connect(&asa, signal, &asa, [&changes] { ++changes; });

    ASACredentials incomplete = candidate();
    incomplete.keyId = QStringLiteral("  ");
    const ASAStore::CandidateCheck missing = syncWait(asa.tryCredentials(incomplete));
    EXPECT_EQ(missing.failure, ASAStore::fillEveryFieldText);
    EXPECT_EQ(asa.adoptCredentials(missing), ASAStore::fillEveryFieldText);

    fake.routeAccounts({});
    const ASAStore::CandidateCheck noAccount = syncWait(asa.tryCredentials(candidate()));
    EXPECT_EQ(noAccount.failure, ASAStore::noAccountText);

    fake.server.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(R"({"error":"invalid_client"})", 401));
    const ASAStore::CandidateCheck refused = syncWait(asa.tryCredentials(candidate()));
    EXPECT_EQ(refused.failure, QStringLiteral(R"(Authorization failed: {"error":"invalid_client"})"));
    EXPECT_EQ(asa.adoptCredentials(refused), refused.failure);

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(ASAStoreCandidateTest, AKeyringRefusalFailsTheAdoptionAndChangesNothing)
{
    fake.routeAccounts({{101, 7}});
    ASAStore &asa = connectedStore(7);
    syncWait(asa.connect());
    const Snapshot before = snapshot();
    fake.routeAccounts({{301, 12}});
    const ASAStore::CandidateCheck check = syncWait(asa.tryCredentials(candidate()));
    ASSERT_FALSE(check.failure);

    secrets->setFailWrites(true, QStringLiteral("status 2: The collection is locked"));
    EXPECT_EQ(asa.adoptCredentials(check),
              QStringLiteral("The private key could not be saved in the keyring (status 2: The collection is locked). "
                             "Nothing was changed."));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(asa.keyringError());
}

TEST_F(ASAStoreCandidateTest, OnlyASuccessfulAdoptionKeepsKeyIdsAndSwitchTogether)
{
    ASAStore &asa = makeStore();
    ASSERT_FALSE(asa.enabled());
    fake.routeAccounts({{301, 12}, {302, 14}});
    const ASACredentials next = candidate();
    const ASAStore::CandidateCheck check = syncWait(asa.tryCredentials(next));
    ASSERT_FALSE(check.failure);
    EXPECT_EQ(check.orgs.size(), 2);
    EXPECT_EQ(check.adAccountId, 301) << "no organisation chosen: the first";
    EXPECT_EQ(secrets->writeCount(), 0);
    EXPECT_FALSE(defaults->contains(ASAStore::clientIdKey));
    EXPECT_FALSE(asa.enabled());
    EXPECT_EQ(asa.state(), State::disconnected());

    QList<State> states;
    QObject::connect(&asa, &ASAStore::stateChanged, &asa, [&] { states.append(asa.state()); });
    EXPECT_EQ(asa.adoptCredentials(check), std::nullopt);
    EXPECT_EQ(states, QList<State>({State::connected()}));
    EXPECT_EQ(asa.credentials(), (ASACredentials{QStringLiteral("SEARCHADS.client-2"), QStringLiteral("SEARCHADS.team-2"),
                                                 QStringLiteral("key-2"), next.privateKeyPEM.trimmed(), 12}));
    EXPECT_TRUE(asa.enabled());
    EXPECT_EQ(asa.orgs(), check.orgs);
    EXPECT_EQ(asa.adAccountId(), 301);
    EXPECT_EQ(defaults->stringValue(ASAStore::clientIdKey), QStringLiteral("SEARCHADS.client-2"));
    EXPECT_EQ(defaults->stringValue(ASAStore::keyIdKey), QStringLiteral("key-2"));
    EXPECT_EQ(defaults->intValue(ASAStore::orgIdKey), 12);
    EXPECT_EQ(defaults->boolValue(ASAStore::enabledKey), true);
    EXPECT_EQ(secrets->read(Model::Keychain::service, ASAStore::privateKeyAccount), next.privateKeyPEM.trimmed());

    // A restart reads the adopted connection back.
    const ASACredentials adopted = asa.credentials();
    ASAStore &restarted = makeStore();
    EXPECT_EQ(restarted.credentials(), adopted);
    EXPECT_EQ(restarted.state(), State::connected());
}

TEST_F(ASAStoreCandidateTest, ATryOutlivesItsStore)
{
    fake.routeAccounts({{101, 7}});
    makeStore();
    QCoro::Task<ASAStore::CandidateCheck> trying = store->tryCredentials(candidate());
    store.reset();
    const ASAStore::CandidateCheck check = syncWait(std::move(trying));
    EXPECT_FALSE(check.failure);
    EXPECT_EQ(secrets->writeCount(), 0);
}
