#include "ASAStoreFixture.h"

#include "Support/testing/SyncWait.h"

#include <QDir>
#include <QFile>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;
using State = ASAStore::ConnectionState;

namespace {

class ASAStoreTest : public ASAStoreFixture
{
protected:
    QString writeKeyFile(const QString &name, const QByteArray &content)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    void environmentCredentials()
    {
        variables.insert(QStringLiteral("APPLE_ADS_CLIENT_ID"), QStringLiteral("env-client"));
        variables.insert(QStringLiteral("APPLE_ADS_TEAM_ID"), QStringLiteral("env-team"));
        variables.insert(QStringLiteral("APPLE_ADS_KEY_ID"), QStringLiteral("env-key"));
        variables.insert(QStringLiteral("APPLE_ADS_PRIVATE_KEY_PATH"), writeKeyFile(QStringLiteral("key.pem"), pem.toUtf8()));
    }
};

} // namespace

TEST_F(ASAStoreTest, CreationTakesSettingsThenTheEnvironmentAndRequestsNothing)
{
    environmentCredentials();
    variables.insert(QStringLiteral("APPLE_ADS_ORG_ID"), QStringLiteral("42"));
    ASAStore &fromEnvironment = makeStore();
    EXPECT_EQ(fromEnvironment.credentials(),
              (ASACredentials{QStringLiteral("env-client"), QStringLiteral("env-team"), QStringLiteral("env-key"),
                              pem.trimmed(), 42}));
    EXPECT_TRUE(fromEnvironment.enabled()) << "complete credentials switch it on when nothing is stored";
    EXPECT_EQ(fromEnvironment.state(), State::connected());
    EXPECT_FALSE(fromEnvironment.adAccountId());
    EXPECT_TRUE(fake.server.requests().isEmpty());
    for (const QString &key : {ASAStore::enabledKey, ASAStore::clientIdKey, ASAStore::orgIdKey})
        EXPECT_FALSE(defaults->contains(key)) << key.toStdString();
    EXPECT_EQ(secrets->count(), 0);

    // Stored values win, an empty text included; an organisation of 0 still asks the environment.
    defaults->setValue(ASAStore::clientIdKey, QString());
    defaults->setValue(ASAStore::orgIdKey, 0);
    variables.insert(QStringLiteral("APPLE_ADS_ORG_ID"), QStringLiteral("4x2"));
    ASAStore &stored = makeStore();
    EXPECT_TRUE(stored.clientId().isEmpty());
    EXPECT_EQ(stored.orgId(), 0);
    EXPECT_FALSE(stored.enabled());
    EXPECT_EQ(stored.state(), State::disconnected());

    // The keyring's key goes before the file; a switch stored off stays off.
    defaults->setValue(ASAStore::clientIdKey, QStringLiteral("stored-client"));
    defaults->setValue(ASAStore::enabledKey, false);
    const QString keyringKey = makePrivateKeyPem(KeyForm::sec1);
    QString error;
    secrets->write(Model::Keychain::service, ASAStore::privateKeyAccount, keyringKey, &error);
    ASAStore &switchedOff = makeStore();
    EXPECT_EQ(switchedOff.privateKeyPEM(), keyringKey);
    EXPECT_FALSE(switchedOff.enabled());
    EXPECT_EQ(switchedOff.state(), State::disconnected());
}

TEST_F(ASAStoreTest, KeyFileIsReadWholeFromAHomeRelativePathAndUnreadableFilesCountAsNoKey)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    writeKeyFile(QStringLiteral("home-key.pem"), pem.toUtf8());
    const struct {
        const char *path;
        QString key;
    } cases[] = {
        {"~/home-key.pem", pem},
        {"~/missing.pem", QString()},
        {"~/not-text.pem", QString()},
    };
    writeKeyFile(QStringLiteral("not-text.pem"), QByteArray("\xff\xfe\xfd"));
    for (const auto &c : cases) {
        variables.insert(QStringLiteral("APPLE_ADS_PRIVATE_KEY_PATH"), QString::fromUtf8(c.path));
        EXPECT_EQ(makeStore().privateKeyPEM(), c.key) << c.path;
    }
    qputenv("HOME", home);
}

TEST_F(ASAStoreTest, FieldsAreStoredOnEveryAssignmentAndTrimmedOnlyInTheCredentials)
{
    ASAStore &asa = makeStore();
    asa.setClientId(QStringLiteral("client "));
    asa.setTeamId(QStringLiteral("\tteam"));
    asa.setKeyId(QStringLiteral("   "));
    asa.setOrgId(9);
    asa.setPrivateKeyPEM(pem);
    EXPECT_EQ(defaults->stringValue(ASAStore::clientIdKey), QStringLiteral("client "));
    EXPECT_EQ(defaults->intValue(ASAStore::orgIdKey), 9);
    EXPECT_EQ(secrets->read(Model::Keychain::service, ASAStore::privateKeyAccount), pem);
    EXPECT_EQ(asa.credentials().clientId, QStringLiteral("client"));
    EXPECT_EQ(asa.credentials().teamId, QStringLiteral("team"));
    EXPECT_FALSE(asa.credentials().isComplete()) << "a field of spaces is empty";

    defaults->remove(ASAStore::clientIdKey);
    const int keyringWrites = secrets->writeCount();
    asa.setClientId(QStringLiteral("client "));
    asa.setPrivateKeyPEM(pem);
    EXPECT_TRUE(defaults->contains(ASAStore::clientIdKey)) << "the same value is stored again";
    EXPECT_EQ(secrets->writeCount(), keyringWrites + 1);
}

TEST_F(ASAStoreTest, SwitchingOffClearsTheConnectionAndSwitchingOnTrustsCompleteCredentials)
{
    fake.routeAccounts({{101, 7}});
    ASAStore &asa = connectedStore();
    syncWait(asa.connect());
    ASSERT_EQ(asa.adAccountId(), 101);

    int stateChanges = 0;
    QObject::connect(&asa, &ASAStore::stateChanged, &asa, [&stateChanges] { ++stateChanges; });
    asa.setEnabled(true);
    EXPECT_FALSE(defaults->contains(ASAStore::enabledKey)) << "the current value stores nothing";
    EXPECT_EQ(stateChanges, 0);

    asa.setEnabled(false);
    EXPECT_EQ(defaults->boolValue(ASAStore::enabledKey), false);
    EXPECT_EQ(asa.state(), State::disconnected());
    EXPECT_TRUE(asa.orgs().isEmpty());
    EXPECT_FALSE(asa.adAccountId());
    EXPECT_EQ(asa.clientId(), QStringLiteral("SEARCHADS.client-1")) << "the credentials stay";

    asa.setEnabled(true);
    EXPECT_EQ(asa.state(), State::connected());
    EXPECT_TRUE(asa.orgs().isEmpty());
    EXPECT_FALSE(asa.adAccountId());
    EXPECT_EQ(fake.apiRequests().size(), 1) << "switching makes no request";
}

TEST_F(ASAStoreTest, ConnectPicksTheChosenOrganisationsAccount)
{
    const struct {
        const char *name;
        qint64 orgId;
        QList<std::pair<qint64, qint64>> accounts;
        qint64 account;
        qint64 orgAfter;
    } cases[] = {
        {"none chosen", 0, {{101, 7}, {102, 9}}, 101, 7},
        {"chose 9", 9, {{101, 7}, {102, 9}}, 102, 9},
        {"chose 5, which they do not reach", 5, {{101, 7}, {102, 9}}, 101, 7},
        {"two accounts of one organisation", 9, {{201, 9}, {202, 9}}, 201, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.routeAccounts(c.accounts);
        ASAStore &asa = connectedStore(c.orgId);
        QList<State> states;
        QObject::connect(&asa, &ASAStore::stateChanged, &asa, [&] { states.append(asa.state()); });
        syncWait(asa.connect());
        EXPECT_EQ(states, QList<State>({State::connecting(), State::connected()}));
        EXPECT_EQ(asa.adAccountId(), c.account);
        EXPECT_EQ(asa.orgId(), c.orgAfter);
        EXPECT_EQ(defaults->intValue(ASAStore::orgIdKey), c.orgAfter);
        EXPECT_EQ(asa.orgs().size(), c.accounts.size());
        EXPECT_EQ(asa.orgs().front(), (ASAOrg{c.accounts.front().second,
                                              QStringLiteral("Account %1").arg(c.accounts.front().first),
                                              c.accounts.front().second == 9 ? QStringLiteral("EUR") : QStringLiteral("USD")}));
    }
}

TEST_F(ASAStoreTest, ConnectFailuresSayWhy)
{
    ASAStore &asa = makeStore();
    syncWait(asa.connect());
    EXPECT_EQ(asa.state(), State::failed(QStringLiteral("Turn on Apple Search Ads in Settings first.")));
    asa.setEnabled(true);
    syncWait(asa.connect());
    EXPECT_EQ(asa.state(), State::failed(QStringLiteral("Fill in every field, including the private key.")));
    EXPECT_TRUE(fake.server.requests().isEmpty());

    ASAStore &complete = connectedStore();
    fake.routeAccounts({});
    syncWait(complete.connect());
    EXPECT_EQ(complete.state(), State::failed(QStringLiteral("These credentials reach no Apple Ads account.")));

    fake.server.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(R"({"error":"invalid_client"})", 401));
    syncWait(complete.connect());
    EXPECT_EQ(complete.state(), State::failed(QStringLiteral(R"(Authorization failed: {"error":"invalid_client"})")));

    complete.setPrivateKeyPEM(QStringLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"));
    syncWait(complete.connect());
    EXPECT_EQ(complete.state(),
              State::failed(QStringLiteral("The private key could not be read. Paste the full PEM contents.")));
}

TEST_F(ASAStoreTest, DisconnectForgetsEverythingKeptAndTheNextStartReadsTheEnvironmentAgain)
{
    fake.routeAccounts({{101, 7}});
    ASAStore &asa = connectedStore();
    syncWait(asa.connect());
    int accountChanges = 0;
    QObject::connect(&asa, &ASAStore::accountChanged, &asa, [&accountChanges] { ++accountChanges; });
    asa.disconnect();
    EXPECT_EQ(accountChanges, 1);
    EXPECT_EQ(secrets->count(), 0);
    for (const QString &key : {ASAStore::clientIdKey, ASAStore::teamIdKey, ASAStore::keyIdKey, ASAStore::orgIdKey})
        EXPECT_FALSE(defaults->contains(key)) << key.toStdString();
    EXPECT_EQ(defaults->boolValue(ASAStore::enabledKey), false);
    EXPECT_EQ(asa.credentials(), ASACredentials{});
    EXPECT_EQ(asa.state(), State::disconnected());
    EXPECT_TRUE(asa.orgs().isEmpty());
    EXPECT_FALSE(asa.adAccountId());

    environmentCredentials();
    ASAStore &restarted = makeStore();
    EXPECT_EQ(restarted.clientId(), QStringLiteral("env-client"));
    EXPECT_FALSE(restarted.enabled()) << "the stored switch decides";
    defaults->remove(ASAStore::enabledKey);
    ASAStore &fresh = makeStore();
    EXPECT_TRUE(fresh.enabled()) << "never stored: on exactly when the environment completes the credentials";

    // Already off: nothing is stored for the switch.
    fresh.setEnabled(false);
    defaults->remove(ASAStore::enabledKey);
    fresh.disconnect();
    EXPECT_FALSE(defaults->contains(ASAStore::enabledKey));
    EXPECT_EQ(fresh.state(), State::disconnected());
}

TEST_F(ASAStoreTest, AfterARestartTheChosenOrganisationsAccountIsResolved)
{
    fake.routeAccounts({{101, 7}, {102, 9}});
    ASAStore &asa = connectedStore(9);
    EXPECT_EQ(asa.state(), State::connected());
    EXPECT_EQ(syncWait(asa.resolveAdAccount()), 102);
    EXPECT_EQ(syncWait(asa.resolveAdAccount()), 102);
    EXPECT_EQ(fake.apiRequests().size(), 1) << "a known account is not read again";

    ASAStore &unreachable = connectedStore(5);
    EXPECT_EQ(syncWait(unreachable.resolveAdAccount()), 101);
    EXPECT_EQ(unreachable.orgId(), 7);

    fake.server.route("GET", QStringLiteral("/v1/acls"), FakeReply::json("{}", 500));
    ASAStore &failing = connectedStore(9);
    EXPECT_FALSE(syncWait(failing.resolveAdAccount()));
    EXPECT_FALSE(failing.adAccountId());
}

TEST_F(ASAStoreTest, AnotherOrganisationOrCredentialForgetsTheAccountButTheSameOneDoesNot)
{
    fake.routeAccounts({{101, 7}, {102, 9}});
    ASAStore &asa = connectedStore(7);
    int accountChanges = 0;
    QObject::connect(&asa, &ASAStore::accountChanged, &asa, [&accountChanges] { ++accountChanges; });
    const auto connected = [&] {
        syncWait(asa.connect());
        EXPECT_TRUE(asa.adAccountId());
    };

    connected();
    asa.setOrgId(7);
    asa.setClientId(QStringLiteral("SEARCHADS.client-1 "));
    EXPECT_EQ(asa.adAccountId(), 101) << "the credentials requests use are unchanged";
    EXPECT_EQ(accountChanges, 0);

    asa.setOrgId(9);
    EXPECT_FALSE(asa.adAccountId());
    connected();
    EXPECT_EQ(asa.adAccountId(), 102);
    asa.setKeyId(QStringLiteral("key-2"));
    EXPECT_FALSE(asa.adAccountId());
    connected();
    asa.setPrivateKeyPEM(makePrivateKeyPem());
    EXPECT_FALSE(asa.adAccountId());
    EXPECT_EQ(accountChanges, 3);
    EXPECT_EQ(asa.state(), State::connected()) << "editing does not change the state";
}

TEST_F(ASAStoreTest, AnAccountReadBegunBeforeACredentialChangeStoresNothing)
{
    fake.routeAccounts({{101, 7}});
    ASAStore &asa = connectedStore(7);
    auto resolving = asa.resolveAdAccount();
    asa.setTeamId(QStringLiteral("another-team"));
    syncWait(std::move(resolving));
    EXPECT_FALSE(asa.adAccountId());

    auto connecting = asa.connect();
    asa.setOrgId(9);
    syncWait(std::move(connecting));
    EXPECT_FALSE(asa.adAccountId());
    EXPECT_TRUE(asa.orgs().isEmpty());
    EXPECT_EQ(asa.orgId(), 9);
    EXPECT_EQ(asa.state(), State::connected()) << "not left connecting";
}

TEST_F(ASAStoreTest, AKeyTheKeyringRefusesStaysForTheSessionWithTheReason)
{
    ASAStore &asa = makeStore();
    secrets->setFailWrites(true, QStringLiteral("status 2: The collection is locked"));
    asa.setPrivateKeyPEM(pem);
    EXPECT_EQ(asa.privateKeyPEM(), pem);
    ASSERT_TRUE(asa.keyringError());
    EXPECT_EQ(*asa.keyringError(), QStringLiteral("The private key could not be saved in the keyring (status 2: The "
                                                  "collection is locked). It is kept until Velmora quits."));
    EXPECT_FALSE(asa.keyringError()->contains(pem.split(u'\n').at(1)));

    secrets->setFailWrites(false);
    asa.setPrivateKeyPEM(pem);
    EXPECT_FALSE(asa.keyringError());
    EXPECT_EQ(secrets->read(Model::Keychain::service, ASAStore::privateKeyAccount), pem);
}
