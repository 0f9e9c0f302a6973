/*
 * Reads a user's Apple Ads campaigns, their ad groups, keywords and excluded terms, and sends the
 * one change the user has confirmed. Each read notes its table's generation before it waits and
 * drops its answer if that number has moved since, so whoever empties the per-id tables moves
 * their generations on first. loadCampaigns looks up the ad account; the other reads and
 * sendPending need it known already. A change goes from propose through sendPending to
 * rereadAfter, which empties the tables it touched so that the next load fetches them again.
 */
#include "SearchAds/ASACampaignStore.h"

#include "SearchAds/ASAError.h"
#include "SearchAds/ASAStore.h"
#include "Support/Clock.h"

#include <QLocale>
#include <QPointer>

namespace Velmora::SearchAds {

namespace {

// ASACampaignPerf is described as 30-day totals, so a new value here has to be carried over there.
constexpr int performanceDays = 30;

} // namespace

ASACampaignStore::ASACampaignStore(ASAStore &asa, QObject *parent) : QObject(parent), m_asa(asa)
{
    connect(&m_asa, &ASAStore::accountChanged, this, &ASACampaignStore::accountChanged);
}

ASACampaignStore::~ASACampaignStore() = default;

// An ASAError of a kind other than http goes on to describeFailure like any other exception. A
// refusal with status 503 and an empty body gives "Apple Ads returned 503."
QString ASACampaignStore::failureText(const std::exception &error)
{
    if (const auto *asa = dynamic_cast<const ASAError *>(&error); asa && asa->kind() == ASAError::Kind::http) {
        if (!asa->body().isEmpty())
            return asa->body();
        return QStringLiteral("Apple Ads returned %1.").arg(asa->status());
    }
    return describeFailure(error);
}

bool ASACampaignStore::gateOpen(bool needsAccount) const
{
    // An orgId of zero or below counts as not set. loadCampaigns passes false because it resolves
    // the ad account itself; the other callers dereference adAccountId and need it present.
    const ASACredentials credentials = m_asa.credentials();
    if (!credentials.isComplete() || credentials.orgId <= 0)
        return false;
    return !needsAccount || m_asa.adAccountId().has_value();
}

// The generations move before anything is emptied: a slot that starts a read when one of the
// clears signals then begins under the new number, and its answer is kept.
void ASACampaignStore::accountChanged()
{
    // What was read for the old account, and a change meant for it, no longer hold.
    ++m_generations.campaigns;
    ++m_generations.adGroups;
    ++m_generations.keywords;
    ++m_generations.negatives;
    ++m_generations.performance;
    setCampaigns({});
    clearAdGroups();
    clearKeywords();
    clearNegatives();
    if (!m_performance.isEmpty()) {
        m_performance.clear();
        emit performanceChanged();
    }
    forgetReading({Level::adGroups, Level::keywords, Level::negatives});
    // A campaign load under way now returns early without touching the loading flag, so the flag
    // is lowered here.
    setLoading(false);
    setLoadError(std::nullopt);
    // A change on its way keeps going to the account it was confirmed for; one still waiting is
    // dropped, and the user is told.
    const std::optional<QString> dropped =
        m_pending && m_pending->id != m_sendingId ? std::optional<QString>(m_pending->summary) : std::nullopt;
    // The summary was copied above because this resets m_pending. With no send running m_sendingId
    // is empty and differs from any id, so a pending change counts as waiting.
    discardPending();
    if (dropped)
        setNotice(droppedForAccountText.arg(*dropped));
}

bool ASACampaignStore::isReading(Level level, qint64 id) const
{
    return m_reading[size_t(level)].value(id) > 0;
}

// Reads under way do not lower these counts later, since they stop at the generation test; callers
// therefore move the generations on first. One signal covers all the levels given, and none is
// sent if nothing was being read.
void ASACampaignStore::forgetReading(std::initializer_list<Level> levels)
{
    bool changed = false;
    for (const Level level : levels) {
        QHash<qint64, int> &reading = m_reading[size_t(level)];
        changed = changed || !reading.isEmpty();
        reading.clear();
    }
    if (changed)
        emit readingChanged();
}

QCoro::Task<> ASACampaignStore::loadCampaigns()
{
    if (!gateOpen(false))
        co_return;
    // Taken before the setters below emit, so a slot that moves the generation on already makes
    // this load stale.
    const quint64 generation = m_generations.campaigns;
    setCampaigns({});
    setLoading(true);
    // The coroutine can outlive the store, so self is tested after each wait before a member is
    // touched.
    QPointer<ASACampaignStore> self(this);
    const std::optional<qint64> account = co_await m_asa.resolveAdAccount();
    if (!self || generation != m_generations.campaigns)
        co_return;
    if (!account) {
        setLoadError(noAccountText);
        setLoading(false);
        co_return;
    }
    const AppleSearchAds client = m_asa.client();
    std::optional<QList<ASACampaign>> campaigns;
    std::optional<QString> failure;
    try {
        campaigns = co_await client.queryCampaigns(m_asa.credentials(), *account);
    } catch (const std::exception &error) {
        // failureText is static, so it can run before self is tested.
        failure = failureText(error);
    }
    if (!self || generation != m_generations.campaigns)
        co_return;
    if (campaigns) {
        // Rows and error are settled before loading ends, so a slot that sees it end finds the
        // final result.
        setCampaigns(*campaigns);
        setLoadError(std::nullopt);
    } else {
        setLoadError(failure);
    }
    setLoading(false);
}

template<class Value>
QCoro::Task<> ASACampaignStore::readLevel(QHash<qint64, QList<Value>> *table, const quint64 *generation, Level level,
                                          qint64 id, QCoro::Task<QList<Value>> query,
                                          void (ASACampaignStore::*changed)())
{
    const quint64 started = *generation;
    // A count rather than a flag, because a second load of the same id can start before the first
    // has filed its rows: the count goes 1, 2, 1, 0 and isReading stays true until both have
    // ended.
    ++m_reading[size_t(level)][id];
    emit readingChanged();
    QPointer<ASACampaignStore> self(this);
    std::optional<QList<Value>> rows;
    std::optional<QString> failure;
    try {
        rows = co_await std::move(query);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // generation points into the store, so it is read only once self is known to be alive. A stale
    // read leaves the count alone, as forgetReading has already dropped it.
    if (!self || started != *generation)
        co_return;
    // The answer lands before the read is over, so a screen never sees neither.
    if (rows) {
        // An empty answer is filed too, which marks the id as read.
        table->insert(id, *rows);
        emit(this->*changed)();
    } else {
        // The id gets no entry, so the next load for it asks again. A later success here does not
        // clear loadError; a loaded campaign list or an account change does.
        setLoadError(failure);
    }
    QHash<qint64, int> &reading = m_reading[size_t(level)];
    // Dropping the id at zero lets forgetReading take an empty hash to mean that no read is under
    // way.
    if (--reading[id] <= 0)
        reading.remove(id);
    emit readingChanged();
}

// The query goes in already started rather than as a callback: GCC 12 destroys a lambda handed
// to a coroutine inside a co_await twice.
QCoro::Task<> ASACampaignStore::loadAdGroups(qint64 campaignId)
{
    // An entry, even one without rows, means this campaign was read. The gate also makes the
    // dereference of adAccountId below valid.
    if (!gateOpen(true) || m_adGroups.contains(campaignId))
        co_return;
    co_await readLevel(&m_adGroups, &m_generations.adGroups, Level::adGroups, campaignId,
                       m_asa.client().queryAdGroups(m_asa.credentials(), *m_asa.adAccountId(), campaignId),
                       &ASACampaignStore::adGroupsChanged);
}

QCoro::Task<> ASACampaignStore::loadNegativeKeywords(qint64 campaignId)
{
    if (!gateOpen(true) || m_negatives.contains(campaignId))
        co_return;
    co_await readLevel(&m_negatives, &m_generations.negatives, Level::negatives, campaignId,
                       m_asa.client().queryNegativeKeywords(m_asa.credentials(), *m_asa.adAccountId(), campaignId),
                       &ASACampaignStore::negativesChanged);
}

QCoro::Task<> ASACampaignStore::loadKeywords(qint64 adGroupId)
{
    if (!gateOpen(true) || m_keywords.contains(adGroupId))
        co_return;
    co_await readLevel(&m_keywords, &m_generations.keywords, Level::keywords, adGroupId,
                       m_asa.client().queryKeywords(m_asa.credentials(), *m_asa.adAccountId(), adGroupId),
                       &ASACampaignStore::keywordsChanged);
}

QCoro::Task<> ASACampaignStore::loadPerformance()
{
    if (!m_performance.isEmpty() || !gateOpen(true))
        co_return;
    const quint64 generation = m_generations.performance;
    const AppleAdsPlatform platform = m_asa.platform();
    const QDateTime end = m_asa.client().clock().now();
    // Adding days in local time keeps the time of day: from 14:00 today back to 14:00 thirty days
    // ago, even across a clock change.
    const QDateTime start = end.toLocalTime().addDays(-performanceDays);
    QPointer<ASACampaignStore> self(this);
    QList<ASASearchTermRow> rows;
    try {
        rows = co_await platform.searchTermReport(m_asa.credentials(), *m_asa.adAccountId(), std::nullopt, start, end);
    } catch (const std::exception &) {
        // The totals are extra: without them the screens show the campaigns alone, and the next
        // call reads again.
        co_return;
    }
    if (!self || generation != m_generations.performance)
        co_return;
    QHash<qint64, ASACampaignPerf> totals;
    // Several rows can share a campaign: two rows of campaign 12 with 3 and 4 taps give it 7. The
    // first access to an id starts it at zeros.
    for (const ASASearchTermRow &row : std::as_const(rows)) {
        ASACampaignPerf &sum = totals[row.campaignId];
        sum.impressions += row.impressions;
        sum.taps += row.taps;
        sum.installs += row.installs;
        sum.spend += row.spend;
    }
    // A listed campaign without rows gets zeros, which tells it apart from one whose totals were
    // not read.
    for (const ASACampaign &campaign : std::as_const(m_campaigns)) {
        if (!totals.contains(campaign.id))
            totals.insert(campaign.id, ASACampaignPerf{});
    }
    if (totals == m_performance)
        co_return;
    m_performance = totals;
    emit performanceChanged();
}

// The pending change, its error and the log are left alone. loadCampaigns empties the campaign
// list itself.
QCoro::Task<> ASACampaignStore::reload()
{
    ++m_generations.adGroups;
    ++m_generations.keywords;
    ++m_generations.negatives;
    ++m_generations.performance;
    ++m_generations.campaigns;
    forgetReading({Level::adGroups, Level::keywords, Level::negatives});
    clearAdGroups();
    clearKeywords();
    clearNegatives();
    if (!m_performance.isEmpty()) {
        m_performance.clear();
        emit performanceChanged();
    }
    co_await loadCampaigns();
}

// Outside the campaign kinds nothing is queried here; rows come back when a load function is next
// called for the id. The performance totals are kept for every kind.
QCoro::Task<> ASACampaignStore::rereadAfter(ASAChange::Kind kind)
{
    switch (kind) {
    case ASAChange::Kind::createCampaign:
    case ASAChange::Kind::updateCampaign:
    case ASAChange::Kind::deleteCampaign:
        ++m_generations.adGroups;
        ++m_generations.keywords;
        ++m_generations.negatives;
        ++m_generations.campaigns;
        forgetReading({Level::adGroups, Level::keywords, Level::negatives});
        // The list goes first: a screen that reads a chosen campaign's levels again as they empty
        // waits for the campaign to be listed again (a deleted one never is).
        setCampaigns({});
        clearAdGroups();
        clearKeywords();
        clearNegatives();
        co_await loadCampaigns();
        break;
    case ASAChange::Kind::createAdGroup:
    case ASAChange::Kind::updateAdGroup:
        // Keywords stay, as they are filed by ad group id and a new or edited group does not
        // change that.
        ++m_generations.adGroups;
        forgetReading({Level::adGroups});
        clearAdGroups();
        break;
    case ASAChange::Kind::deleteAdGroup:
        ++m_generations.adGroups;
        // The group's keywords went with it, so their lists are emptied as well.
        ++m_generations.keywords;
        forgetReading({Level::adGroups, Level::keywords});
        clearAdGroups();
        clearKeywords();
        break;
    case ASAChange::Kind::addKeywords:
    case ASAChange::Kind::updateKeyword:
    case ASAChange::Kind::deleteKeyword:
        ++m_generations.keywords;
        forgetReading({Level::keywords});
        clearKeywords();
        break;
    case ASAChange::Kind::addNegativeKeywords:
        ++m_generations.negatives;
        forgetReading({Level::negatives});
        clearNegatives();
        break;
    }
}

void ASACampaignStore::propose(const std::optional<ASAChange> &change)
{
    if (!change)
        return;
    // Reset before the signal, so listeners do not see the old change's error beside the new
    // change.
    m_sendError.reset();
    m_pending = change;
    emit pendingChanged();
    setNotice(std::nullopt);
}

void ASACampaignStore::dismissNotice()
{
    setNotice(std::nullopt);
}

void ASACampaignStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void ASACampaignStore::discardPending()
{
    // A send already under way keeps isSending until it ends: it cannot be called back, and no
    // second send may start meanwhile.
    if (!m_pending && !m_sendError)
        return;
    m_pending.reset();
    m_sendError.reset();
    emit pendingChanged();
}

QCoro::Task<ASASendOutcome> ASACampaignStore::sendPending(QUuid id)
{
    if (m_isSending || !m_pending || m_pending->id != id)
        co_return ASASendOutcome::notSent();
    // Copied, because m_pending may be replaced or dropped during the waits below.
    const ASAChange change = *m_pending;
    if (!gateOpen(true))
        co_return ASASendOutcome::notSent();
    const AppleSearchAds client = m_asa.client();
    const ASACredentials credentials = m_asa.credentials();
    const qint64 account = *m_asa.adAccountId();
    QPointer<ASACampaignStore> self(this);
    // Set before setSending emits and before the wait, so accountChanged can tell a change being
    // sent from one still waiting.
    m_sendingId = change.id;
    setSending(true);
    std::optional<QString> failure;
    try {
        co_await client.send(change, credentials, account);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // The send has ended whatever became of the store, so the caller still gets its outcome.
    if (!self)
        co_return failure ? ASASendOutcome::failed(*failure) : ASASendOutcome::sent();
    // Only the change that was sent is settled: one proposed meanwhile stays pending, untouched.
    const bool stillPending = m_pending && m_pending->id == change.id;
    m_sendingId.reset();
    if (failure) {
        if (stillPending) {
            // The change stays pending beside its error and can be sent again under the same id.
            m_sendError = failure;
            emit pendingChanged();
        }
        setSending(false);
        co_return ASASendOutcome::failed(*failure);
    }
    const QString time = QLocale().toString(client.clock().now().toLocalTime().time(), QLocale::ShortFormat);
    m_log.prepend(time + QStringLiteral("  ") + change.summary);
    m_lastApplied = change.summary;
    emit appliedChanged();
    if (stillPending) {
        m_pending.reset();
        m_sendError.reset();
        emit pendingChanged();
    }
    // isSending holds until this returns, so no second send starts while the campaign list is
    // being read again.
    co_await rereadAfter(change.kind);
    if (!self)
        co_return ASASendOutcome::sent();
    setSending(false);
    co_return ASASendOutcome::sent();
}

void ASACampaignStore::setCampaigns(const QList<ASACampaign> &campaigns)
{
    // Equal content sends no signal, so emptying an empty list is silent.
    if (m_campaigns == campaigns)
        return;
    m_campaigns = campaigns;
    emit campaignsChanged();
}

void ASACampaignStore::clearAdGroups()
{
    if (m_adGroups.isEmpty())
        return;
    m_adGroups.clear();
    emit adGroupsChanged();
}

void ASACampaignStore::clearKeywords()
{
    if (m_keywords.isEmpty())
        return;
    m_keywords.clear();
    emit keywordsChanged();
}

void ASACampaignStore::clearNegatives()
{
    if (m_negatives.isEmpty())
        return;
    m_negatives.clear();
    emit negativesChanged();
}

void ASACampaignStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged();
}

void ASACampaignStore::setLoadError(const std::optional<QString> &error)
{
    if (m_loadError == error)
        return;
    m_loadError = error;
    emit loadingChanged();
}

void ASACampaignStore::setSending(bool sending)
{
    if (m_isSending == sending)
        return;
    m_isSending = sending;
    emit pendingChanged();
}

} // namespace Velmora::SearchAds
