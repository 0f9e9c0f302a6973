/*
 * Tries a set of Apple Ads credentials before the store takes them over. tryCredentials asks which
 * ad accounts they reach and returns the outcome as a value, leaving the store as it is;
 * adoptCredentials turns a successful outcome into saved settings, members and signals. Between
 * the two, only the CandidateCheck carries data, and its failure field decides whether adoption
 * goes ahead.
 */
#include "SearchAds/ASAStore.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAError.h"

#include <QLoggingCategory>

namespace Velmora::SearchAds {

Q_DECLARE_LOGGING_CATEGORY(lcSearchAds)

QCoro::Task<ASAStore::CandidateCheck> ASAStore::tryCredentials(ASACredentials candidate) const
{
    CandidateCheck check;
    // Trimming comes before the completeness test, so a field of nothing but spaces counts as
    // empty and no request is sent.
    check.credentials = ASACredentials{candidate.clientId.trimmed(), candidate.teamId.trimmed(),
                                       candidate.keyId.trimmed(), candidate.privateKeyPEM.trimmed(), candidate.orgId};
    if (!check.credentials.isComplete()) {
        check.failure = fillEveryFieldText;
        co_return check;
    }
    // Only values are used past this point: the store may be gone when the answer comes.
    const AppleAdsPlatform platform = m_platform;
    const ASACredentials credentials = check.credentials;
    QList<ASAAdAccount> accounts;
    try {
        auto reading = platform.adAccounts(credentials);
        accounts = co_await reading;
    } catch (const std::exception &error) {
        check.failure = describeFailure(error);
        qCWarning(lcSearchAds).noquote() << "Trying new Apple Ads credentials failed:" << *check.failure;
        co_return check;
    }
    const ASAAdAccount *picked = accountFor(accounts, check.credentials.orgId);
    if (!picked) {
        check.failure = noAccountText;
        co_return check;
    }
    check.orgs = orgsOf(accounts);
    check.adAccountId = picked->adAccountId;
    // The organisation comes from the matched account, not from the candidate; this is the one
    // adoptCredentials saves.
    check.orgId = picked->orgId;
    co_return check;
}

std::optional<QString> ASAStore::adoptCredentials(const CandidateCheck &check)
{
    if (check.failure)
        return check.failure;
    const ASACredentials &next = check.credentials;
    QString reason;
    // The key goes first because this write can be refused: returning here leaves the settings and
    // members as they were.
    if (!Model::Keychain::write(next.privateKeyPEM, privateKeyAccount, &reason))
        return keyringRefusedText.arg(reason);

    // Taken before the members change, so that adopting the same values again emits no
    // credentialsChanged and skips forgetAccount.
    const ASACredentials before = credentials();
    Model::UserDefaults &defaults = *m_environment.defaults;
    defaults.setValue(clientIdKey, next.clientId);
    defaults.setValue(teamIdKey, next.teamId);
    defaults.setValue(keyIdKey, next.keyId);
    defaults.setValue(orgIdKey, check.orgId);
    m_clientId = next.clientId;
    m_teamId = next.teamId;
    m_keyId = next.keyId;
    m_privateKeyPEM = next.privateKeyPEM;
    m_orgId = check.orgId;
    setKeyringError(std::nullopt);
    if (credentials() != before) {
        emit credentialsChanged();
        forgetAccount();
    }
    if (!m_enabled) {
        defaults.setValue(enabledKey, true);
        m_enabled = true;
        emit enabledChanged();
    }
    setOrgs(check.orgs);
    adoptAccount(check.adAccountId);
    setState(ConnectionState::connected());
    return std::nullopt;
}

} // namespace Velmora::SearchAds
