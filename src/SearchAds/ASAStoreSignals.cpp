/*
 * Turns Apple Ads answers into figures per storefront: term performance, keyword exposure scores
 * and search popularity. The three reads follow one path: check the gate, serve a fresh cache
 * entry unless forced, wait for Apple, then store the result, emit cachesChanged and return it.
 * Performance and signals share readSearchTermTotals but keep separate caches. After the wait each
 * read checks that the store still exists and that m_accountGeneration is unchanged, so an answer
 * for a previous account does not enter a cache. cachedKeywordSignals answers from memory alone.
 */
#include "SearchAds/ASAStore.h"

#include "SearchAds/ASAError.h"
#include "Support/Clock.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::SearchAds {

Q_DECLARE_LOGGING_CATEGORY(lcSearchAds)

namespace {

constexpr int reportDays = 30;
constexpr int popularityWeeks = 2;

// The signal holds int counts, so a 64-bit total is capped at the int maximum and a negative one
// becomes 0 instead of wrapping.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// 0…100: how close a term's impressions come to the storefront's 95th percentile, on a log scale.
QHash<QString, Services::AppleAdsKeywordSignal> exposureSignals(const QHash<QString, qint64> &impressions,
                                                                const QHash<QString, std::pair<qint64, qint64>> &tapsAndInstalls)
{
    // Terms without impressions stay out of the percentile; they would pull the reference down and
    // inflate the other scores.
    QList<qint64> positive;
    for (const qint64 value : impressions) {
        if (value > 0)
            positive.append(value);
    }
    std::sort(positive.begin(), positive.end());
    // Starting at 1 keeps log1p(reference) above zero, so the division below works even when no
    // term has impressions.
    qint64 reference = 1;
    if (!positive.isEmpty()) {
        const qsizetype last = positive.size() - 1;
        // With 21 positive values, last is 20 and 20 × 0.95 is 19, so the second highest value
        // becomes the reference and the top term is capped at a share of 1.0.
        const auto index = std::min<qsizetype>(qsizetype(std::round(double(last) * 0.95)), last);
        reference = std::max<qint64>(positive[index], 1);
    }
    QHash<QString, Services::AppleAdsKeywordSignal> signalsByTerm;
    for (auto it = impressions.cbegin(); it != impressions.cend(); ++it) {
        // With impressions 9 and 99 the reference is 99: log(10) / log(100) is 0.5, a score of 50,
        // while 99 itself scores 100.
        const double share = std::min(std::log1p(double(it.value())) / std::log1p(double(reference)), 1.0);
        const auto [taps, installs] = tapsAndInstalls.value(it.key());
        signalsByTerm.insert(it.key(), Services::AppleAdsKeywordSignal{clampToInt(it.value()), clampToInt(taps),
                                                                       clampToInt(installs),
                                                                       int(std::round(100.0 * std::max(share, 0.0)))});
    }
    return signalsByTerm;
}

} // namespace

// The limit is exclusive: an entry exactly maxAgeSeconds old is stale.
bool ASAStore::isFresh(const QDateTime &date, qint64 maxAgeSeconds) const
{
    return date.msecsTo(m_environment.clock->now()) < maxAgeSeconds * 1000;
}

// Expects the key in upper case, as both callers pass it, since it is compared with the campaigns'
// country codes as it stands. Failures leave as exceptions, which the callers log and answer from
// their caches.
QCoro::Task<ASAStore::SearchTermTotals> ASAStore::readSearchTermTotals(QString key)
{
    // Copies: what follows the first wait must not reach into a store that may be gone.
    QPointer<ASAStore> self(this);
    const AppleSearchAds client = m_client;
    const AppleAdsPlatform platform = m_platform;
    const std::shared_ptr<Support::Clock> clock = m_environment.clock;

    const std::optional<qint64> account = co_await resolveAdAccount();
    // A store destroyed during the wait and a missing account end the same way; self has to be
    // tested before credentials() is called through it.
    if (!self || !account)
        throw ASAError::notConfigured();
    const ASACredentials credentials = self->credentials();
    const QList<ASACampaign> campaigns = co_await client.queryCampaigns(credentials, *account);

    SearchTermTotals totals;
    QSet<qint64> serving;
    for (const ASACampaign &campaign : campaigns) {
        // A campaign that lists no countries counts as serving every storefront.
        if (campaign.countriesOrRegions.isEmpty() || campaign.countriesOrRegions.contains(key)) {
            totals.serving.append(campaign);
            serving.insert(campaign.id);
        }
    }
    const QDateTime end = clock->now();
    // Days are subtracted in local time, so a daylight-saving change within the period does not
    // shift the hour.
    const QDateTime start = end.toLocalTime().addDays(-reportDays);
    // One report for the whole account, filtered here, rather than one per campaign.
    const QList<ASASearchTermRow> rows =
        co_await platform.searchTermReport(credentials, *account, std::nullopt, start, end);
    for (const ASASearchTermRow &row : rows) {
        if (!serving.contains(row.campaignId))
            continue;
        // Spellings that differ only in case or outer spaces are summed as one term: "Chess " with
        // 3 taps and "chess" with 2 give 5.
        const QString term = row.searchTerm.toLower().trimmed();
        if (term.isEmpty())
            continue;
        TermTotals &sum = totals.terms[term];
        sum.impressions += row.impressions;
        sum.taps += row.taps;
        sum.installs += row.installs;
        sum.spend += row.spend;
    }
    co_return totals;
}

QCoro::Task<std::optional<SearchAdsPerformance>> ASAStore::performance(QString countryCode, bool force)
{
    if (!gateOpen())
        co_return std::nullopt;
    const QString key = countryCode.toUpper();
    if (const auto entry = m_performanceByCountry.constFind(key);
        !force && entry != m_performanceByCountry.constEnd() && isFresh(entry->date, performanceMaxAge))
        co_return entry->value;

    QPointer<ASAStore> self(this);
    // Noted before the wait; a different number afterwards means the account changed while the
    // report was being read.
    const quint64 generation = m_accountGeneration;
    std::optional<SearchTermTotals> totals;
    try {
        totals = co_await readSearchTermTotals(key);
    } catch (const std::exception &error) {
        qCWarning(lcSearchAds).noquote() << "Apple Ads performance unavailable:" << describeFailure(error);
    }
    if (!self)
        co_return std::nullopt;
    if (!totals || generation != m_accountGeneration) {
        // Looked up again because the map may have changed during the wait. The entry is returned
        // whatever its age, so a failed read still shows the last known figures.
        if (const auto entry = m_performanceByCountry.constFind(key); entry != m_performanceByCountry.constEnd())
            co_return entry->value;
        co_return std::nullopt;
    }

    SearchAdsPerformance performance;
    for (auto it = totals->terms.cbegin(); it != totals->terms.cend(); ++it)
        performance.terms.append({it.key(), it->impressions, it->taps, it->installs, it->spend});
    performance.currency = QStringLiteral("USD");
    // The currency is that of the chosen organisation, else of the first serving campaign, else
    // USD.
    const auto org = std::find_if(m_orgs.cbegin(), m_orgs.cend(), [this](const ASAOrg &o) { return o.orgId == m_orgId; });
    if (org != m_orgs.cend())
        performance.currency = org->currency;
    else if (!totals->serving.isEmpty())
        performance.currency = totals->serving.front().currency;
    performance.campaignCount = totals->serving.size();
    // Dated when the answer is in, so the time spent waiting does not count towards the entry's
    // age.
    m_performanceByCountry.insert(key, PerfCache{m_environment.clock->now(), performance});
    emit cachesChanged();
    co_return performance;
}

QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> ASAStore::keywordSignals(QString countryCode, bool force)
{
    using Signals = QHash<QString, Services::AppleAdsKeywordSignal>;
    if (!gateOpen())
        co_return Signals{};
    const QString key = countryCode.toUpper();
    if (const auto entry = m_keywordSignalsByCountry.constFind(key);
        !force && entry != m_keywordSignalsByCountry.constEnd() && isFresh(entry->date, signalsMaxAge))
        co_return entry->signalsByTerm;

    QPointer<ASAStore> self(this);
    const quint64 generation = m_accountGeneration;
    std::optional<SearchTermTotals> totals;
    try {
        totals = co_await readSearchTermTotals(key);
    } catch (const std::exception &error) {
        qCWarning(lcSearchAds).noquote() << "Apple Ads keyword signals unavailable:" << describeFailure(error);
    }
    if (!self)
        co_return Signals{};
    // value() gives an empty entry for an unknown key, so a first read that fails returns no
    // signals.
    if (!totals || generation != m_accountGeneration)
        co_return m_keywordSignalsByCountry.value(key).signalsByTerm;

    QHash<QString, qint64> impressions;
    QHash<QString, std::pair<qint64, qint64>> tapsAndInstalls;
    for (auto it = totals->terms.cbegin(); it != totals->terms.cend(); ++it) {
        impressions.insert(it.key(), it->impressions);
        tapsAndInstalls.insert(it.key(), {it->taps, it->installs});
    }
    const Signals signalsByTerm = exposureSignals(impressions, tapsAndInstalls);
    m_keywordSignalsByCountry.insert(key, SignalCache{m_environment.clock->now(), signalsByTerm});
    emit cachesChanged();
    co_return signalsByTerm;
}

QCoro::Task<QHash<QString, int>> ASAStore::searchPopularity(QString countryCode)
{
    return searchPopularity(std::move(countryCode), false);
}

QCoro::Task<QHash<QString, int>> ASAStore::searchPopularity(QString countryCode, bool force)
{
    if (!gateOpen())
        co_return QHash<QString, int>{};
    const QString key = countryCode.toUpper();
    // Looks in the map when called, not here. It goes through this, so after the wait it may run
    // only once self has been tested.
    const auto lastGood = [this, &key] { return m_popularityByCountry.value(key).popularity; };
    // force passes over both the cached entry and the pause after a failure.
    if (!force) {
        if (const auto entry = m_popularityByCountry.constFind(key);
            entry != m_popularityByCountry.constEnd() && isFresh(entry->date, popularityMaxAge))
            co_return entry->popularity;
        // Soon after a failure Apple is not asked again.
        if (const auto failed = m_popularityFailedAt.constFind(key);
            failed != m_popularityFailedAt.constEnd() && isFresh(*failed, popularityRetryAfter))
            co_return lastGood();
    }

    QPointer<ASAStore> self(this);
    const quint64 generation = m_accountGeneration;
    const AppleAdsPlatform platform = m_platform;
    const ASACredentials credentials = this->credentials();
    std::optional<QList<ASASearchTermPopularity>> rows;
    bool noAccount = false;
    try {
        // Having no account is kept apart from a failed request: it gives an empty result below
        // and starts no retry pause.
        const std::optional<qint64> account = co_await resolveAccount(true);
        if (account)
            rows = co_await platform.searchTermPopularity(credentials, *account, key, popularityWeeks);
        else
            noAccount = true;
    } catch (const std::exception &error) {
        qCWarning(lcSearchAds).noquote() << "Apple search popularity unavailable:" << describeFailure(error);
    }
    // Unlike performance and keywordSignals, this returns nothing after an account change, not
    // even the cached entry.
    if (!self || generation != m_accountGeneration || noAccount)
        co_return QHash<QString, int>{};
    if (!rows) {
        m_popularityFailedAt.insert(key, m_environment.clock->now());
        co_return lastGood();
    }

    QHash<QString, int> popularity;
    // The highest value wins when a term has several rows: 40 and then 55 give 55, in either
    // order.
    for (const ASASearchTermPopularity &row : std::as_const(*rows))
        popularity[row.searchTerm] = std::max(popularity.value(row.searchTerm, 0), row.popularity1to100);
    m_popularityFailedAt.remove(key);
    m_popularityByCountry.insert(key, PopularityCache{m_environment.clock->now(), popularity});
    emit cachesChanged();
    capture(QStringLiteral("asa_search_popularity_loaded"), {{QStringLiteral("terms"), qint64(popularity.size())}});
    co_return popularity;
}

// Sends no request and ignores the entry's age, so the terms may be older than signalsMaxAge. The
// list is empty until keywordSignals has stored an entry for the country.
QStringList ASAStore::cachedKeywordSignals(const QString &countryCode, int limit) const
{
    if (!gateOpen() || limit < 1)
        return {};
    const auto entry = m_keywordSignalsByCountry.constFind(countryCode.toUpper());
    if (entry == m_keywordSignalsByCountry.constEnd())
        return {};
    QList<std::pair<QString, int>> ranked;
    for (auto it = entry->signalsByTerm.cbegin(); it != entry->signalsByTerm.cend(); ++it)
        ranked.append({it.key(), it->exposureScore});
    // Highest exposure first; equal scores in term order, so the list does not shuffle between calls.
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList terms;
    for (qsizetype i = 0; i < ranked.size() && i < limit; ++i)
        terms.append(ranked[i].first);
    return terms;
}

} // namespace Velmora::SearchAds
