#pragma once

#include "AppleAdsTesting.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAStore.h"
#include "Support/HttpClient.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace Velmora::SearchAds::Testing {

// Everything a connection store keeps or shows about the connection: its values, the settings it
// wrote and the keyring item.
struct ASAStoreSnapshot
{
    ASACredentials credentials;
    bool enabled = false;
    ASAStore::ConnectionState state;
    QList<ASAOrg> orgs;
    std::optional<qint64> adAccountId;
    QList<std::optional<QString>> settings;
    std::optional<bool> enabledSetting;
    std::optional<QString> keyringItem;
    bool operator==(const ASAStoreSnapshot &) const = default;

    static ASAStoreSnapshot of(const ASAStore &store, const Model::UserDefaults &defaults, Support::SecretStore &secrets)
    {
        ASAStoreSnapshot s{store.credentials(), store.enabled(), store.state(), store.orgs(), store.adAccountId(),
                           {}, defaults.boolValue(ASAStore::enabledKey),
                           secrets.read(Model::Keychain::service, ASAStore::privateKeyAccount)};
        for (const QString &key : {ASAStore::clientIdKey, ASAStore::teamIdKey, ASAStore::keyIdKey, ASAStore::orgIdKey})
            s.settings.append(defaults.stringValue(key));
        return s;
    }
};

// A connection store on temporary settings, the in-memory keyring, scripted environment values,
// a fake Apple Ads server and a manual clock; usage events are kept.
class ASAStoreFixture : public ::testing::Test
{
protected:
    ASAStoreFixture()
    {
        Model::Keychain::setStore(secrets);
        defaults->setValue(AppleSearchAds::apiBaseKey, fake.server.baseUrl().toString());
        defaults->setValue(AppleSearchAds::authBaseKey, fake.server.baseUrl().toString());
    }
    ~ASAStoreFixture() override
    {
        store.reset();
        Model::Keychain::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ASAStoreEnvironment environment()
    {
        ASAStoreEnvironment env;
        env.defaults = defaults;
        env.clock = fake.clock;
        env.http = &http;
        env.environmentValue = [this](const QString &name) -> std::optional<QString> {
            if (const auto it = variables.constFind(name); it != variables.constEnd())
                return *it;
            return std::nullopt;
        };
        env.capture = [this](const QString &event, const Model::AnalyticsProperties &properties) {
            events.append({event, properties});
        };
        return env;
    }

    ASAStore &makeStore()
    {
        store.reset();
        store = std::make_unique<ASAStore>(environment());
        return *store;
    }

    // Complete credentials kept as the settings window keeps them, switched on.
    ASAStore &connectedStore(qint64 orgId = 7)
    {
        defaults->setValue(ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
        defaults->setValue(ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
        defaults->setValue(ASAStore::keyIdKey, QStringLiteral("key-1"));
        defaults->setValue(ASAStore::orgIdKey, orgId);
        QString error;
        secrets->write(Model::Keychain::service, ASAStore::privateKeyAccount, pem, &error);
        return makeStore();
    }

    QTemporaryDir dir;
    std::shared_ptr<Model::UserDefaults> defaults =
        Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    FakeAppleAds fake;
    Support::HttpClient http;
    QHash<QString, QString> variables;
    QList<std::pair<QString, Model::AnalyticsProperties>> events;
    QString pem = makePrivateKeyPem();
    std::unique_ptr<ASAStore> store;
};

} // namespace Velmora::SearchAds::Testing
