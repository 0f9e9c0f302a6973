#pragma once

// The real Apple Ads connection store, with its keyring in memory, talking to a fake Apple Ads
// server on 127.0.0.1, inside every store of a workspace; usage events are kept.

#include "ASAStoreFixture.h"

#include "SearchAds/ASAStore.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace Velmora::Views::Testing {

class ASASetupFixture : public Store::Testing::StoreFixture
{
protected:
    using Snapshot = SearchAds::Testing::ASAStoreSnapshot;

    static inline const QString clientId = QStringLiteral("SEARCHADS.aaaaaaaa-1111-2222-3333-444444444444");
    static inline const QString teamId = QStringLiteral("SEARCHADS.bbbbbbbb-5555-6666-7777-888888888888");
    static inline const QString keyId = QStringLiteral("cccccccc-9999-aaaa-bbbb-cccccccccccc");

    ASASetupFixture()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Motion::setEnabled(false);
        Model::Keychain::setStore(secrets);
        defaults->setValue(SearchAds::AppleSearchAds::apiBaseKey, ads.server.baseUrl().toString());
        defaults->setValue(SearchAds::AppleSearchAds::authBaseKey, ads.server.baseUrl().toString());
    }
    ~ASASetupFixture() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows.append(widget);
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        m_stores.reset();
        asa.reset();
        Model::Keychain::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The connection store as the application makes it at launch from what is kept.
    SearchAds::ASAStore &makeConnection()
    {
        m_stores.reset();
        SearchAds::ASAStoreEnvironment env;
        env.defaults = defaults;
        env.clock = ads.clock;
        env.http = &http;
        env.environmentValue = [](const QString &) -> std::optional<QString> { return std::nullopt; };
        env.capture = [this](const QString &event, const Model::AnalyticsProperties &properties) {
            events.append({event, properties});
        };
        asa = std::make_unique<SearchAds::ASAStore>(env);
        return *asa;
    }

    // A connection that works: organisation 7's account 101 with a key of its own, connected.
    SearchAds::ASAStore &workingConnection()
    {
        defaults->setValue(SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.working-client"));
        defaults->setValue(SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.working-team"));
        defaults->setValue(SearchAds::ASAStore::keyIdKey, QStringLiteral("working-key"));
        defaults->setValue(SearchAds::ASAStore::orgIdKey, 7);
        QString error;
        secrets->write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount, workingPem, &error);
        ads.routeAccounts({{101, 7}});
        SearchAds::ASAStore &made = makeConnection();
        Support::syncWait(made.connect());
        return made;
    }

    // Every store of the workspace around the connection made last (a fresh one when none was).
    Store::Workspace &stores()
    {
        if (!asa)
            makeConnection();
        if (!store)
            makeStore();
        if (!m_stores)
            m_stores = std::make_unique<TestWorkspace>(*store, TestWorkspace::Parts{nullptr, nullptr, asa.get(), nullptr,
                                                                                   defaults});
        return m_stores->workspace();
    }

    Snapshot snapshot() { return Snapshot::of(*asa, *defaults, *secrets); }

    QString appleBlock() const
    {
        return QStringLiteral("Client ID\n%1\nTeam ID\n%2\nKey ID\n%3\n").arg(clientId, teamId, keyId);
    }

    SearchAds::Testing::FakeAppleAds ads;
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    QString workingPem = SearchAds::Testing::makePrivateKeyPem();
    std::unique_ptr<SearchAds::ASAStore> asa;

private:
    std::unique_ptr<TestWorkspace> m_stores;
};

} // namespace Velmora::Views::Testing
