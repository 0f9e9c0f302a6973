#pragma once

#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAValues.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <initializer_list>
#include <optional>

namespace Velmora::SearchAds {

class ASAStore;

// 30-day totals of one campaign.
struct ASACampaignPerf
{
    qint64 impressions = 0;
    qint64 taps = 0;
    qint64 installs = 0;
    double spend = 0; // in the account's currency

    bool operator==(const ASACampaignPerf &) const = default;
};

// How a send ended: sent, refused by Apple Ads or the network (with the text shown), or not sent at
// all (that change was no longer the pending one, another send was running, or the account is not
// set up).
struct ASASendOutcome
{
    enum class Result { sent, failed, notSent };
    Result result = Result::notSent;
    QString errorText; // of `failed`

    static ASASendOutcome sent() { return {Result::sent, {}}; }
    static ASASendOutcome failed(QString text) { return {Result::failed, std::move(text)}; }
    static ASASendOutcome notSent() { return {Result::notSent, {}}; }
    bool operator==(const ASASendOutcome &) const = default;
};

// The user's campaigns, ad groups, keywords and excluded terms read level by level, 30-day totals
// per campaign, and the one change that waits for the user's confirmation: proposed here, sent from
// here once confirmed, after which the level it touched is read again. Main thread only.
class ASACampaignStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASACampaignStore)

public:
    static inline const QString noAccountText =
        QStringLiteral("No Apple Ads account is reachable with these credentials.");
    // Told when the account changes under a change that waits for confirmation.
    static inline const QString droppedForAccountText =
        QStringLiteral("The Apple Ads account changed, so the change waiting for confirmation was dropped: %1.");

    // The per-id levels read on demand.
    enum class Level { adGroups, keywords, negatives };

    explicit ASACampaignStore(ASAStore &asa, QObject *parent = nullptr);
    ~ASACampaignStore() override;

    ASAStore &asa() const { return m_asa; }

    QList<ASACampaign> campaigns() const { return m_campaigns; }
    // By campaign id; a campaign without an entry has not been read.
    QHash<qint64, QList<ASAAdGroup>> adGroups() const { return m_adGroups; }
    // By ad group id.
    QHash<qint64, QList<ASAKeyword>> keywords() const { return m_keywords; }
    // By campaign id.
    QHash<qint64, QList<ASANegativeKeyword>> negatives() const { return m_negatives; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> loadError() const { return m_loadError; }
    // By campaign id.
    QHash<qint64, ASACampaignPerf> performance() const { return m_performance; }
    std::optional<ASAChange> pending() const { return m_pending; }
    bool isSending() const { return m_isSending; }
    std::optional<QString> sendError() const { return m_sendError; }
    std::optional<QString> lastApplied() const { return m_lastApplied; }
    // One line per change sent, newest first: short time, two spaces, summary.
    QStringList log() const { return m_log; }
    // A sentence for the user about what the store did on its own (a pending change dropped because
    // the account changed); none once dismissed or when another change is proposed.
    std::optional<QString> notice() const { return m_notice; }
    void dismissNotice();
    // A read of that level for the id is under way for the current account.
    bool isReading(Level level, qint64 id) const;

    // Reads never throw: a failure leaves its text in loadError.
    QCoro::Task<> loadCampaigns();
    QCoro::Task<> loadAdGroups(qint64 campaignId);
    QCoro::Task<> loadNegativeKeywords(qint64 campaignId);
    QCoro::Task<> loadKeywords(qint64 adGroupId);
    QCoro::Task<> loadPerformance();
    // Forgets every read, then reads the campaign list again.
    QCoro::Task<> reload();
    // Empties what a sent change of that kind touched, so it is read again.
    QCoro::Task<> rereadAfter(ASAChange::Kind kind);

    // Puts the change up for confirmation, replacing any pending one; none changes nothing.
    void propose(const std::optional<ASAChange> &change);
    void discardPending();
    // Sends the pending change if it is the one with `id` and no send is running; returns after the
    // touched level was read again. Approvals name the change by id, so a replaced proposal is never
    // sent in its place.
    QCoro::Task<ASASendOutcome> sendPending(QUuid id);

    // The text shown for a failure: an API refusal's own text (else "Apple Ads returned <status>."),
    // any other error's description.
    static QString failureText(const std::exception &error);

signals:
    void campaignsChanged();
    void adGroupsChanged();
    void keywordsChanged();
    void negativesChanged();
    void performanceChanged();
    // isLoading or loadError changed.
    void loadingChanged();
    // pending, isSending or sendError changed.
    void pendingChanged();
    // lastApplied and log changed.
    void appliedChanged();
    void noticeChanged();
    // A per-id read began or ended.
    void readingChanged();

private:
    // What each read belongs to: a read stores its answer only while its table's generation is the
    // one it began under (reload, a re-read and an account change move them on).
    struct Generations
    {
        quint64 campaigns = 0;
        quint64 adGroups = 0;
        quint64 keywords = 0;
        quint64 negatives = 0;
        quint64 performance = 0;
    };

    // Complete credentials with an organisation, and (unless `needsAccount` is false) a known ad account.
    bool gateOpen(bool needsAccount) const;
    void accountChanged();
    void setCampaigns(const QList<ASACampaign> &campaigns);
    void clearAdGroups();
    void clearKeywords();
    void clearNegatives();
    void setLoading(bool loading);
    void setLoadError(const std::optional<QString> &error);
    void setSending(bool sending);
    void setNotice(const std::optional<QString> &notice);
    // Forgets the reads under way of the levels whose tables were just emptied.
    void forgetReading(std::initializer_list<Level> levels);
    // Awaits a per-id query and files its rows under the id (or its failure's text in loadError),
    // unless the table was emptied meanwhile.
    template<class Value>
    QCoro::Task<> readLevel(QHash<qint64, QList<Value>> *table, const quint64 *generation, Level level, qint64 id,
                            QCoro::Task<QList<Value>> query, void (ASACampaignStore::*changed)());

    ASAStore &m_asa;
    QList<ASACampaign> m_campaigns;
    QHash<qint64, QList<ASAAdGroup>> m_adGroups;
    QHash<qint64, QList<ASAKeyword>> m_keywords;
    QHash<qint64, QList<ASANegativeKeyword>> m_negatives;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    QHash<qint64, ASACampaignPerf> m_performance;
    std::optional<ASAChange> m_pending;
    bool m_isSending = false;
    std::optional<QString> m_sendError;
    std::optional<QString> m_lastApplied;
    QStringList m_log;
    std::optional<QString> m_notice;
    Generations m_generations;
    // The change being sent, if any.
    std::optional<QUuid> m_sendingId;
    // Reads under way per id, one table per level.
    std::array<QHash<qint64, int>, 3> m_reading;
};

} // namespace Velmora::SearchAds
