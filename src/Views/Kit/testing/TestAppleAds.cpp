#include "Views/Kit/testing/TestAppleAds.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAStore.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/testing/InMemorySecretStore.h"

namespace Velmora::Views::Testing {

TestAppleAds::TestAppleAds(bool enabled, bool complete)
    : m_secrets(std::make_shared<Support::InMemorySecretStore>())
{
    Model::Keychain::setStore(m_secrets);
    std::shared_ptr<Model::UserDefaults> defaults =
        Model::UserDefaults::fromFile(m_dir.filePath(QStringLiteral("settings.ini")));
    const QString closedPort = QStringLiteral("http://127.0.0.1:9");
    defaults->setValue(SearchAds::AppleSearchAds::apiBaseKey, closedPort);
    defaults->setValue(SearchAds::AppleSearchAds::authBaseKey, closedPort);
    defaults->setValue(SearchAds::ASAStore::enabledKey, enabled);
    defaults->setValue(SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
    defaults->setValue(SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
    if (complete)
        defaults->setValue(SearchAds::ASAStore::keyIdKey, QStringLiteral("key-1"));
    defaults->setValue(SearchAds::ASAStore::orgIdKey, 7);
    QString error;
    m_secrets->write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount,
                     QStringLiteral("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n"), &error);

    SearchAds::ASAStoreEnvironment environment;
    environment.defaults = defaults;
    environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    environment.environmentValue = [](const QString &) { return std::optional<QString>(); };
    m_store = std::make_unique<SearchAds::ASAStore>(std::move(environment));
}

TestAppleAds::~TestAppleAds()
{
    m_store.reset();
    Model::Keychain::setStore(nullptr);
}

} // namespace Velmora::Views::Testing
