#pragma once

#include "SearchAds/AppleSearchAds.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::SearchAds {

// An ad account the credentials reach.
struct ASAAdAccount
{
    qint64 adAccountId = 0;
    QString name; // "Ad account <id>" when the API gives none
    qint64 orgId = 0;
    QStringList roles;
    QString currency; // "USD" when absent

    qint64 id() const { return adAccountId; }
    bool operator==(const ASAAdAccount &) const = default;
};

// One row of the search-term report.
struct ASASearchTermRow
{
    qint64 campaignId = 0;
    QString searchTerm; // as the API returns it
    qint64 impressions = 0;
    qint64 taps = 0;
    qint64 installs = 0;
    double spend = 0; // in the account's currency

    bool operator==(const ASASearchTermRow &) const = default;
};

// Apple's search popularity of a term in one storefront.
struct ASASearchTermPopularity
{
    QString searchTerm; // lower-cased
    QString genre;
    int popularity1to100 = 0; // clamped to 0…100
    qint64 rankInGenre = 0;

    bool operator==(const ASASearchTermPopularity &) const = default;
};

// Equal rows hash alike (spend -0 and 0 included), so they can key sets and hashes.
size_t qHash(const ASAAdAccount &account, size_t seed = 0) noexcept;
size_t qHash(const ASASearchTermRow &row, size_t seed = 0) noexcept;
size_t qHash(const ASASearchTermPopularity &popularity, size_t seed = 0) noexcept;

// The three read-only calls of the Apple Ads API: the reachable ad accounts, the search-term report
// and the search-term popularity. Each fetches one access token and uses it for all its pages;
// nothing is kept between calls.
class AppleAdsPlatform final
{
public:
    static constexpr int pageSize = 1000;
    static constexpr int maxPages = 8;

    explicit AppleAdsPlatform(AppleSearchAds client) : m_client(std::move(client)) {}

    // GET "/v1/acls". Throws ASAError::decoding when the answer is not the expected shape.
    QCoro::Task<QList<ASAAdAccount>> adAccounts(ASACredentials credentials) const;
    // The report over the dates (UTC calendar days), for one campaign or the whole account, up to
    // 8 pages of 1000 rows.
    QCoro::Task<QList<ASASearchTermRow>> searchTermReport(ASACredentials credentials, qint64 adAccountId,
                                                          std::optional<qint64> campaignId, QDateTime start,
                                                          QDateTime end) const;
    // Popularity in the storefront over the last `weeks` weeks (at least one), by week from Sunday,
    // most popular first, up to 8 pages of 1000 rows.
    QCoro::Task<QList<ASASearchTermPopularity>> searchTermPopularity(ASACredentials credentials, qint64 adAccountId,
                                                                    QString storefront, int weeks) const;

    // The date as the reads write it: yyyy-MM-dd of its UTC calendar day.
    static QString dayText(const QDateTime &date);

private:
    static QCoro::Task<QList<ASAAdAccount>> readAccounts(AppleSearchAds client, ASACredentials credentials);
    static QCoro::Task<QList<ASASearchTermRow>> readReport(AppleSearchAds client, ASACredentials credentials,
                                                           qint64 adAccountId, std::optional<qint64> campaignId,
                                                           QDateTime start, QDateTime end);
    static QCoro::Task<QList<ASASearchTermPopularity>> readPopularity(AppleSearchAds client,
                                                                      ASACredentials credentials, qint64 adAccountId,
                                                                      QString storefront, int weeks);

    AppleSearchAds m_client;
};

} // namespace Velmora::SearchAds
