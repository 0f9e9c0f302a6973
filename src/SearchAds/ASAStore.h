#pragma once

#include "Model/Analytics.h"
#include "SearchAds/AppleAdsPlatform.h"
#include "SearchAds/AppleSearchAds.h"
#include "SearchAds/ASAValues.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Store/AppleAdsSignals.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Model {
class UserDefaults;
}
namespace Velmora::Support {
class Clock;
class HttpClient;
}

namespace Velmora::SearchAds {

// What the connection store uses besides the keyring; every member left empty takes the
// application's own: the standard user defaults, the system clock, the shared HTTP client, the
// process environment and `.env` file, and the usage-event sender.
struct ASAStoreEnvironment
{
    std::shared_ptr<Model::UserDefaults> defaults;
    std::shared_ptr<Support::Clock> clock;
    Support::HttpClient *http = nullptr;
    std::function<std::optional<QString>(const QString &name)> environmentValue;
    std::function<void(const QString &event, const Model::AnalyticsProperties &properties)> capture;
};

// The user's connection to their Apple Search Ads account: the credentials and where each is kept
// (the private key only in the keyring), the on/off switch, the connection state that gates every
// Apple Ads feature, the organisations, the ad account requests act for, and per-storefront caches
// of performance, keyword signals and search popularity. Main thread only; every observed member
// has a change signal, emitted only when its value really changed.
class ASAStore final : public QObject, public Store::AppleAdsSignals
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAStore)

public:
    struct ConnectionState
    {
        enum class Kind { failed, disconnected, connecting, connected };
        Kind kind = Kind::disconnected;
        QString message; // of `failed`, for the user

        static ConnectionState failed(QString message) { return {Kind::failed, std::move(message)}; }
        static ConnectionState disconnected() { return {Kind::disconnected, {}}; }
        static ConnectionState connecting() { return {Kind::connecting, {}}; }
        static ConnectionState connected() { return {Kind::connected, {}}; }
        bool operator==(const ConnectionState &) const = default;
    };

    struct PerfCache
    {
        QDateTime date;
        SearchAdsPerformance value;
    };
    struct PopularityCache
    {
        QDateTime date;
        QHash<QString, int> popularity;
    };
    struct SignalCache
    {
        QDateTime date;
        QHash<QString, Services::AppleAdsKeywordSignal> signalsByTerm; // "signals" is a Qt keyword
    };

    static inline const QString enabledKey = QStringLiteral("asa.enabled");
    static inline const QString clientIdKey = QStringLiteral("asa.clientId");
    static inline const QString teamIdKey = QStringLiteral("asa.teamId");
    static inline const QString keyIdKey = QStringLiteral("asa.keyId");
    static inline const QString orgIdKey = QStringLiteral("asa.orgId");
    static inline const QString privateKeyAccount = QStringLiteral("asa.privateKey");

    static constexpr qint64 performanceMaxAge = 21600;  // 6 hours
    static constexpr qint64 signalsMaxAge = 43200;      // 12 hours
    static constexpr qint64 popularityMaxAge = 43200;   // 12 hours
    static constexpr qint64 popularityRetryAfter = 600; // after a failed popularity read

    static inline const QString turnOnFirstText = QStringLiteral("Turn on Apple Search Ads in Settings first.");
    static inline const QString fillEveryFieldText = QStringLiteral("Fill in every field, including the private key.");
    static inline const QString noAccountText = QStringLiteral("These credentials reach no Apple Ads account.");

    // Reads the settings, the keyring and, for what is not kept, the environment; makes no request.
    explicit ASAStore(ASAStoreEnvironment environment = {}, QObject *parent = nullptr);
    ~ASAStore() override;

    // --- Settings -----------------------------------------------------------------------------
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The fields as the user typed them; each assignment is stored at once.
    QString clientId() const { return m_clientId; }
    void setClientId(const QString &clientId);
    QString teamId() const { return m_teamId; }
    void setTeamId(const QString &teamId);
    QString keyId() const { return m_keyId; }
    void setKeyId(const QString &keyId);
    qint64 orgId() const { return m_orgId; }
    void setOrgId(qint64 orgId);
    QString privateKeyPEM() const { return m_privateKeyPEM; }
    // Kept in the keyring only. When the keyring refuses it, the key stays for this session and
    // keyringError says why.
    void setPrivateKeyPEM(const QString &pem);
    std::optional<QString> keyringError() const { return m_keyringError; }

    // The fields with their texts trimmed: what every request uses.
    ASACredentials credentials() const;

    // --- Connection ---------------------------------------------------------------------------
    QList<ASAOrg> orgs() const { return m_orgs; }
    ConnectionState state() const { return m_state; }
    std::optional<qint64> adAccountId() const { return m_adAccountId; }

    // Reads the ad accounts the credentials reach and picks the chosen organisation's (the first
    // account when none matches, and the organisation then becomes that account's). The outcome is
    // the state.
    QCoro::Task<> connect();
    // What trying credentials that are not the stored ones found.
    struct CandidateCheck
    {
        ASACredentials credentials; // trimmed
        QList<ASAOrg> orgs;
        std::optional<qint64> adAccountId;
        qint64 orgId = 0; // the organisation requests would act for
        std::optional<QString> failure; // for the user; none when the credentials reach an account
    };
    // Tries new credentials (the set-up wizard's key and ids) as connect() would and stores nothing:
    // the stored credentials, switch, organisation, connection and caches stay as they are. Never throws.
    QCoro::Task<CandidateCheck> tryCredentials(ASACredentials candidate) const;
    // Keeps what a successful check found, all together: the private key in the keyring first (a
    // refusal changes nothing and says why), then the ids, the organisation, the switch (on), the
    // organisations and the account; the store is then connected. Returns none on success, else why
    // nothing was kept.
    std::optional<QString> adoptCredentials(const CandidateCheck &check);
    static inline const QString keyringRefusedText =
        QStringLiteral("The private key could not be saved in the keyring (%1). Nothing was changed.");

    // Forgets the credentials (settings and keyring), the organisations, the ad account and the
    // caches, and switches the integration off.
    void disconnect();
    // The remembered ad account, else the one picked as connect() picks it. Never throws.
    QCoro::Task<std::optional<qint64>> resolveAdAccount();

    // The Apple Ads client these credentials talk through (for the campaign store and the screens).
    const AppleSearchAds &client() const { return m_client; }
    const AppleAdsPlatform &platform() const { return m_platform; }

    // --- Signals and caches, per storefront (upper-cased codes) ---------------------------------
    // The account's 30-day search-term figures in the storefront; none without data. Never throws.
    QCoro::Task<std::optional<SearchAdsPerformance>> performance(QString countryCode, bool force = false);
    // AppleAdsSignals
    QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> keywordSignals(QString countryCode,
                                                                               bool force) override;
    QCoro::Task<QHash<QString, int>> searchPopularity(QString countryCode) override;
    QStringList cachedKeywordSignals(const QString &countryCode, int limit) const override;
    // Apple's popularity by term; after a failed read the last good figures (else none) are served
    // and Apple is asked again only after ten minutes, unless forced. Never throws.
    QCoro::Task<QHash<QString, int>> searchPopularity(QString countryCode, bool force);

    QHash<QString, PerfCache> performanceByCountry() const { return m_performanceByCountry; }
    QHash<QString, SignalCache> keywordSignalsByCountry() const { return m_keywordSignalsByCountry; }
    QHash<QString, PopularityCache> popularityByCountry() const { return m_popularityByCountry; }

signals:
    void enabledChanged();
    // clientId, teamId, keyId, orgId or privateKeyPEM changed.
    void credentialsChanged();
    void orgsChanged();
    void stateChanged();
    void adAccountIdChanged();
    void keyringErrorChanged();
    // One of the three caches changed.
    void cachesChanged();
    // The account requests act for may be another now (a credential or the organisation changed,
    // or the connection was removed): what was read for the old one no longer holds.
    void accountChanged();

private:
    struct TermTotals
    {
        qint64 impressions = 0;
        qint64 taps = 0;
        qint64 installs = 0;
        double spend = 0;
    };
    struct SearchTermTotals
    {
        QHash<QString, TermTotals> terms;
        QList<ASACampaign> serving;
    };

    bool gateOpen() const;
    bool isFresh(const QDateTime &date, qint64 maxAgeSeconds) const;
    void setState(const ConnectionState &state);
    void setAdAccountId(std::optional<qint64> id);
    void setOrgs(const QList<ASAOrg> &orgs);
    void storeOrgId(qint64 orgId);
    void setKeyringError(const std::optional<QString> &error);
    void clearCaches();
    // After an edit: a change of the credentials requests use forgets the account and its data.
    void credentialsEdited(const ASACredentials &before);
    void forgetAccount();
    // Takes the account found by an account read. When it is not the one whose reads are held, those
    // reads (here and in the campaign store) belong to another account: they are forgotten as after
    // an edit, so that no request pairs the old account's ids with the new one's context.
    void adoptAccount(std::optional<qint64> id);
    // connect()'s choice among the accounts; sets the organisation when the chosen one is not reachable.
    std::optional<qint64> pickAccount(const QList<ASAAdAccount> &accounts);
    // The account of organisation `orgId`, else the first; none of an empty list.
    static const ASAAdAccount *accountFor(const QList<ASAAdAccount> &accounts, qint64 orgId);
    static QList<ASAOrg> orgsOf(const QList<ASAAdAccount> &accounts);
    // resolveAdAccount() that reports a failed account read instead of dropping it.
    QCoro::Task<std::optional<qint64>> resolveAccount(bool reportFailure);
    // The 30-day report of the serving campaigns summed per normalised term.
    QCoro::Task<SearchTermTotals> readSearchTermTotals(QString key);
    void capture(const QString &event, const Model::AnalyticsProperties &properties) const;

    ASAStoreEnvironment m_environment;
    AppleSearchAds m_client;
    AppleAdsPlatform m_platform;

    bool m_enabled = false;
    QString m_clientId;
    QString m_teamId;
    QString m_keyId;
    qint64 m_orgId = 0;
    QString m_privateKeyPEM;
    std::optional<QString> m_keyringError;
    QList<ASAOrg> m_orgs;
    ConnectionState m_state;
    QHash<QString, SignalCache> m_keywordSignalsByCountry;
    QHash<QString, PopularityCache> m_popularityByCountry;
    std::optional<qint64> m_adAccountId;
    QHash<QString, PerfCache> m_performanceByCountry;
    // When a popularity read last failed, per storefront (cleared by a success).
    QHash<QString, QDateTime> m_popularityFailedAt;
    // Raised whenever the account may change, so reads begun before store nothing.
    quint64 m_accountGeneration = 0;
    // The account the reads held since the last accountChanged were made for; kept while
    // adAccountId is forgotten by a switch-off, so that another account found later is noticed.
    std::optional<qint64> m_readAccount;
};

} // namespace Velmora::SearchAds
