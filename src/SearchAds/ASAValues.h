#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::SearchAds {

// What signing in to the Apple Ads API takes for one user. Held as given: the connection store
// trims the four texts when it builds the value its requests use.
struct ASACredentials
{
    QString clientId;
    QString teamId;
    QString keyId;
    QString privateKeyPEM;
    qint64 orgId = 0; // 0: none chosen

    // Client id, team id, key id and private key all non-empty (as held; spaces count). The gate of
    // every Apple Ads feature; the organisation is not consulted.
    bool isComplete() const;

    bool operator==(const ASACredentials &) const = default;
};

// One organisation the credentials reach.
struct ASAOrg
{
    qint64 orgId = 0;
    QString orgName;
    QString currency;

    qint64 id() const { return orgId; }
    bool operator==(const ASAOrg &) const = default;
};

struct ASACampaign
{
    qint64 id = 0;
    QString name;
    QString status; // "ENABLED", "PAUSED", …; empty when not given
    QStringList countriesOrRegions;
    std::optional<double> dailyBudget;
    QString currency;
    std::optional<qint64> promotedAppId;

    bool operator==(const ASACampaign &) const = default;
};

struct ASAAdGroup
{
    qint64 id = 0;
    qint64 campaignId = 0;
    QString name;
    QString status;
    double defaultBidAmount = 0;
    QString currency;

    bool operator==(const ASAAdGroup &) const = default;
};

struct ASAKeyword
{
    qint64 id = 0;
    qint64 adGroupId = 0;
    QString text;
    QString matchType; // "EXACT", "BROAD"
    QString status;
    double bidAmount = 0;
    QString currency;

    bool operator==(const ASAKeyword &) const = default;
};

struct ASANegativeKeyword
{
    qint64 id = 0;
    QString text;
    QString matchType;
    QString status;

    bool operator==(const ASANegativeKeyword &) const = default;
};

// The totals of one term of a search-term report.
struct ASASearchTerm
{
    QString searchTerm;
    qint64 impressions = 0;
    qint64 taps = 0;
    qint64 installs = 0;
    double spend = 0;

    QString id() const { return searchTerm; }
    bool operator==(const ASASearchTerm &) const = default;
};

// The totals of one term over the period a SearchAdsPerformance covers.
struct SearchAdsTermPerf
{
    QString term;
    qint64 impressions = 0;
    qint64 taps = 0;
    qint64 installs = 0;
    double spend = 0;

    QString id() const { return term; }
    bool operator==(const SearchAdsTermPerf &) const = default;
};

// The account's Apple Ads performance in one storefront.
struct SearchAdsPerformance
{
    QList<SearchAdsTermPerf> terms;
    QString currency; // of every spend in `terms`
    qint64 campaignCount = 0;

    // Taps over impressions of all terms; 0 without impressions.
    double tapThroughRate() const;
    // Spend over installs of all terms; none without installs.
    std::optional<double> costPerInstall() const;
};

// Hashing that agrees with ==: 0 and -0 hash alike (a NaN equals nothing, so its hash is free).
size_t qHashNumber(double value, size_t seed = 0) noexcept;
size_t qHashNumber(const std::optional<double> &value, size_t seed = 0) noexcept;

size_t qHash(const ASAOrg &org, size_t seed = 0) noexcept;
size_t qHash(const ASACampaign &campaign, size_t seed = 0) noexcept;
size_t qHash(const ASAAdGroup &adGroup, size_t seed = 0) noexcept;
size_t qHash(const ASAKeyword &keyword, size_t seed = 0) noexcept;
size_t qHash(const ASANegativeKeyword &keyword, size_t seed = 0) noexcept;
size_t qHash(const ASASearchTerm &term, size_t seed = 0) noexcept;
size_t qHash(const SearchAdsTermPerf &term, size_t seed = 0) noexcept;

} // namespace Velmora::SearchAds
