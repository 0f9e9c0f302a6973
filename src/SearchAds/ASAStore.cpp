#include "SearchAds/ASAStore.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAError.h"
#include "SearchAds/ASANumbers.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

namespace Velmora::SearchAds {

Q_LOGGING_CATEGORY(lcSearchAds, "velmora.searchads")

namespace {

ASAStoreEnvironment completed(ASAStoreEnvironment environment)
{
    if (!environment.defaults)
        environment.defaults = Model::UserDefaults::standard();
    if (!environment.clock)
        environment.clock = Support::Clock::system();
    if (!environment.http)
        environment.http = &Support::HttpClient::shared();
    if (!environment.environmentValue)
        environment.environmentValue = [](const QString &name) { return Services::LocalEnvironment::value(name); };
    if (!environment.capture)
        environment.capture = [](const QString &event, const Model::AnalyticsProperties &properties) {
            Model::capture(event, properties);
        };
    return environment;
}

AppleSearchAds makeClient(const ASAStoreEnvironment &environment)
{
    std::shared_ptr<Model::UserDefaults> defaults = environment.defaults;
    return AppleSearchAds([defaults] { return AppleSearchAds::configuredEndpoints(*defaults); }, environment.clock,
                          *environment.http);
}

// The whole file as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<QString> readKeyFile(QString path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ASAStore::ASAStore(ASAStoreEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(completed(std::move(environment)))
    , m_client(makeClient(m_environment))
    , m_platform(m_client)
{
    const Model::UserDefaults &defaults = *m_environment.defaults;
    const auto storedOrEnvironment = [&](const QString &key, const char *name) {
        if (const auto stored = defaults.stringValue(key))
            return *stored;
        return m_environment.environmentValue(QLatin1String(name)).value_or(QString());
    };
    m_clientId = storedOrEnvironment(clientIdKey, "APPLE_ADS_CLIENT_ID");
    m_teamId = storedOrEnvironment(teamIdKey, "APPLE_ADS_TEAM_ID");
    m_keyId = storedOrEnvironment(keyIdKey, "APPLE_ADS_KEY_ID");
    m_orgId = defaults.intValue(orgIdKey).value_or(0);
    if (m_orgId == 0) {
        if (const auto fromEnvironment = m_environment.environmentValue(QStringLiteral("APPLE_ADS_ORG_ID")))
            m_orgId = readDecimalInteger(*fromEnvironment).value_or(0);
    }
    if (const auto stored = Model::Keychain::read(privateKeyAccount)) {
        m_privateKeyPEM = *stored;
    } else if (const auto path = m_environment.environmentValue(QStringLiteral("APPLE_ADS_PRIVATE_KEY_PATH"))) {
        m_privateKeyPEM = readKeyFile(*path).value_or(QString());
    }
    m_enabled = defaults.boolValue(enabledKey).value_or(credentials().isComplete());
    if (m_enabled && credentials().isComplete())
        m_state = ConnectionState::connected();
}

ASAStore::~ASAStore() = default;

ASACredentials ASAStore::credentials() const
{
    return ASACredentials{m_clientId.trimmed(), m_teamId.trimmed(), m_keyId.trimmed(), m_privateKeyPEM.trimmed(),
                          m_orgId};
}

bool ASAStore::gateOpen() const
{
    return m_enabled && m_state.kind == ConnectionState::Kind::connected && credentials().isComplete();
}

void ASAStore::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_environment.defaults->setValue(enabledKey, enabled);
    m_enabled = enabled;
    emit enabledChanged();
    if (enabled) {
        setState(credentials().isComplete() ? ConnectionState::connected() : ConnectionState::disconnected());
        return;
    }
    setState(ConnectionState::disconnected());
    setOrgs({});
    setAdAccountId(std::nullopt);
    clearCaches();
}

void ASAStore::setClientId(const QString &clientId)
{
    const ASACredentials before = credentials();
    m_environment.defaults->setValue(clientIdKey, clientId);
    if (m_clientId == clientId)
        return;
    m_clientId = clientId;
    emit credentialsChanged();
    credentialsEdited(before);
}

void ASAStore::setTeamId(const QString &teamId)
{
    const ASACredentials before = credentials();
    m_environment.defaults->setValue(teamIdKey, teamId);
    if (m_teamId == teamId)
        return;
    m_teamId = teamId;
    emit credentialsChanged();
    credentialsEdited(before);
}

void ASAStore::setKeyId(const QString &keyId)
{
    const ASACredentials before = credentials();
    m_environment.defaults->setValue(keyIdKey, keyId);
    if (m_keyId == keyId)
        return;
    m_keyId = keyId;
    emit credentialsChanged();
    credentialsEdited(before);
}

void ASAStore::setOrgId(qint64 orgId)
{
    const ASACredentials before = credentials();
    storeOrgId(orgId);
    credentialsEdited(before);
}

void ASAStore::storeOrgId(qint64 orgId)
{
    m_environment.defaults->setValue(orgIdKey, orgId);
    if (m_orgId == orgId)
        return;
    m_orgId = orgId;
    emit credentialsChanged();
}

void ASAStore::setPrivateKeyPEM(const QString &pem)
{
    const ASACredentials before = credentials();
    QString reason;
    if (Model::Keychain::write(pem, privateKeyAccount, &reason))
        setKeyringError(std::nullopt);
    else
        setKeyringError(QStringLiteral("The private key could not be saved in the keyring (%1). It is kept until "
                                       "Velmora quits.")
                            .arg(reason));
    if (m_privateKeyPEM != pem) {
        m_privateKeyPEM = pem;
        emit credentialsChanged();
    }
    credentialsEdited(before);
}

void ASAStore::credentialsEdited(const ASACredentials &before)
{
    if (credentials() != before)
        forgetAccount();
}

void ASAStore::forgetAccount()
{
    ++m_accountGeneration;
    m_readAccount.reset();
    setAdAccountId(std::nullopt);
    clearCaches();
    emit accountChanged();
}

void ASAStore::adoptAccount(std::optional<qint64> id)
{
    const bool another = id && m_readAccount && *id != *m_readAccount;
    if (id)
        m_readAccount = id;
    setAdAccountId(id);
    if (!another)
        return;
    // The new account is in place before anyone hears of the change, so what reads again reads it.
    ++m_accountGeneration;
    clearCaches();
    emit accountChanged();
}

void ASAStore::setState(const ConnectionState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void ASAStore::setAdAccountId(std::optional<qint64> id)
{
    if (m_adAccountId == id)
        return;
    m_adAccountId = id;
    emit adAccountIdChanged();
}

void ASAStore::setOrgs(const QList<ASAOrg> &orgs)
{
    if (m_orgs == orgs)
        return;
    m_orgs = orgs;
    emit orgsChanged();
}

void ASAStore::setKeyringError(const std::optional<QString> &error)
{
    if (m_keyringError == error)
        return;
    m_keyringError = error;
    emit keyringErrorChanged();
}

void ASAStore::clearCaches()
{
    m_popularityFailedAt.clear();
    if (m_keywordSignalsByCountry.isEmpty() && m_popularityByCountry.isEmpty() && m_performanceByCountry.isEmpty())
        return;
    m_keywordSignalsByCountry.clear();
    m_popularityByCountry.clear();
    m_performanceByCountry.clear();
    emit cachesChanged();
}

const ASAAdAccount *ASAStore::accountFor(const QList<ASAAdAccount> &accounts, qint64 orgId)
{
    for (const ASAAdAccount &account : accounts) {
        if (account.orgId == orgId)
            return &account;
    }
    return accounts.isEmpty() ? nullptr : &accounts.front();
}

QList<ASAOrg> ASAStore::orgsOf(const QList<ASAAdAccount> &accounts)
{
    QList<ASAOrg> orgs;
    for (const ASAAdAccount &account : accounts)
        orgs.append(ASAOrg{account.orgId, account.name, account.currency});
    return orgs;
}

std::optional<qint64> ASAStore::pickAccount(const QList<ASAAdAccount> &accounts)
{
    const ASAAdAccount *picked = accountFor(accounts, m_orgId);
    if (!picked)
        return std::nullopt;
    // An organisation the credentials do not reach would leave requests acting for another one's
    // account under its name; it becomes the picked account's.
    if (picked->orgId != m_orgId)
        storeOrgId(picked->orgId);
    return picked->adAccountId;
}

QCoro::Task<> ASAStore::connect()
{
    if (!m_enabled) {
        setState(ConnectionState::failed(turnOnFirstText));
        co_return;
    }
    if (!credentials().isComplete()) {
        setState(ConnectionState::failed(fillEveryFieldText));
        co_return;
    }
    setState(ConnectionState::connecting());
    QPointer<ASAStore> self(this);
    const quint64 generation = m_accountGeneration;
    const AppleAdsPlatform platform = m_platform;
    QList<ASAAdAccount> accounts;
    std::optional<QString> failure;
    try {
        accounts = co_await platform.adAccounts(credentials());
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    if (generation != m_accountGeneration) {
        // The credentials changed meanwhile: this answer was about the old ones.
        if (m_state.kind == ConnectionState::Kind::connecting)
            setState(m_enabled && credentials().isComplete() ? ConnectionState::connected()
                                                             : ConnectionState::disconnected());
        co_return;
    }
    if (failure) {
        qCWarning(lcSearchAds).noquote() << "Apple Ads connection failed:" << *failure;
        setState(ConnectionState::failed(*failure));
        co_return;
    }
    if (accounts.isEmpty()) {
        setState(ConnectionState::failed(noAccountText));
        co_return;
    }
    setOrgs(orgsOf(accounts));
    adoptAccount(pickAccount(accounts));
    setState(ConnectionState::connected());
}

void ASAStore::disconnect()
{
    Model::Keychain::deleteItem(privateKeyAccount);
    Model::UserDefaults &defaults = *m_environment.defaults;
    for (const QString &key : {clientIdKey, teamIdKey, keyIdKey, orgIdKey})
        defaults.remove(key);
    const bool hadCredentials = !m_clientId.isEmpty() || !m_teamId.isEmpty() || !m_keyId.isEmpty()
                                || !m_privateKeyPEM.isEmpty() || m_orgId != 0;
    m_clientId.clear();
    m_teamId.clear();
    m_keyId.clear();
    m_privateKeyPEM.clear();
    m_orgId = 0;
    if (hadCredentials)
        emit credentialsChanged();
    setKeyringError(std::nullopt);
    setOrgs({});
    forgetAccount();
    setEnabled(false);
    setState(ConnectionState::disconnected());
}

QCoro::Task<std::optional<qint64>> ASAStore::resolveAdAccount()
{
    return resolveAccount(false);
}

QCoro::Task<std::optional<qint64>> ASAStore::resolveAccount(bool reportFailure)
{
    if (m_adAccountId)
        co_return m_adAccountId;
    if (!credentials().isComplete())
        co_return std::nullopt;
    QPointer<ASAStore> self(this);
    const quint64 generation = m_accountGeneration;
    const AppleAdsPlatform platform = m_platform;
    QList<ASAAdAccount> accounts;
    try {
        accounts = co_await platform.adAccounts(credentials());
    } catch (const std::exception &error) {
        if (!self)
            co_return std::nullopt;
        if (generation == m_accountGeneration)
            setAdAccountId(std::nullopt);
        if (reportFailure)
            throw;
        qCWarning(lcSearchAds).noquote() << "Apple Ads account read failed:" << describeFailure(error);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // An answer about credentials that have changed since does not name this account.
    if (generation != m_accountGeneration)
        co_return m_adAccountId;
    adoptAccount(pickAccount(accounts));
    co_return m_adAccountId;
}

void ASAStore::capture(const QString &event, const Model::AnalyticsProperties &properties) const
{
    m_environment.capture(event, properties);
}

} // namespace Velmora::SearchAds
