/*
 * Provides the completeness test, the ratios over a storefront's terms and the hashes of the value
 * types. The hashes chain by passing one result as the seed of the next, and floating-point fields
 * go through qHashNumber. Since == is defaulted and compares every field, a hash may leave a field
 * out but must not depend on anything == ignores.
 */
#include "SearchAds/ASAValues.h"

namespace Velmora::SearchAds {

bool ASACredentials::isComplete() const
{
    return !clientId.isEmpty() && !teamId.isEmpty() && !keyId.isEmpty() && !privateKeyPEM.isEmpty();
}

double SearchAdsPerformance::tapThroughRate() const
{
    // Sums are taken before dividing, so large terms weigh more: 10 taps of 100 impressions and 0
    // of 900 give 0.01, not the mean of 0.05.
    qint64 impressions = 0;
    qint64 taps = 0;
    for (const SearchAdsTermPerf &term : terms) {
        impressions += term.impressions;
        taps += term.taps;
    }
    if (impressions <= 0)
        return 0;
    return double(taps) / double(impressions);
}

std::optional<double> SearchAdsPerformance::costPerInstall() const
{
    qint64 installs = 0;
    double spend = 0;
    // Spend on terms without installs counts too: 20 for 2 installs and 10 for none give 15 per
    // install.
    for (const SearchAdsTermPerf &term : terms) {
        installs += term.installs;
        spend += term.spend;
    }
    if (installs <= 0)
        return std::nullopt;
    return spend / double(installs);
}

size_t qHashNumber(double value, size_t seed) noexcept
{
    // The :: is needed: this namespace's qHash overloads hide Qt's global ones, and a double has
    // no namespace of its own to search.
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

size_t qHashNumber(const std::optional<double> &value, size_t seed) noexcept
{
    // Presence goes into the seed first, so an absent value and a present 0 are hashed
    // differently.
    return value ? qHashNumber(*value, ::qHash(true, seed)) : ::qHash(false, seed);
}

namespace {

size_t hashOptional(const std::optional<qint64> &value, size_t seed) noexcept
{
    return value ? ::qHash(*value, ::qHash(true, seed)) : ::qHash(false, seed);
}

} // namespace

size_t qHash(const ASAOrg &org, size_t seed) noexcept
{
    return qHashMulti(seed, org.orgId, org.orgName, org.currency);
}

size_t qHash(const ASACampaign &campaign, size_t seed) noexcept
{
    seed = qHashMulti(seed, campaign.id, campaign.name, campaign.status, campaign.countriesOrRegions);
    seed = qHashNumber(campaign.dailyBudget, seed);
    seed = ::qHash(campaign.currency, seed);
    return hashOptional(campaign.promotedAppId, seed);
}

size_t qHash(const ASAAdGroup &adGroup, size_t seed) noexcept
{
    seed = qHashMulti(seed, adGroup.id, adGroup.campaignId, adGroup.name, adGroup.status);
    return ::qHash(adGroup.currency, qHashNumber(adGroup.defaultBidAmount, seed));
}

size_t qHash(const ASAKeyword &keyword, size_t seed) noexcept
{
    seed = qHashMulti(seed, keyword.id, keyword.adGroupId, keyword.text, keyword.matchType, keyword.status);
    return ::qHash(keyword.currency, qHashNumber(keyword.bidAmount, seed));
}

size_t qHash(const ASANegativeKeyword &keyword, size_t seed) noexcept
{
    return qHashMulti(seed, keyword.id, keyword.text, keyword.matchType, keyword.status);
}

size_t qHash(const ASASearchTerm &term, size_t seed) noexcept
{
    return qHashNumber(term.spend, qHashMulti(seed, term.searchTerm, term.impressions, term.taps, term.installs));
}

size_t qHash(const SearchAdsTermPerf &term, size_t seed) noexcept
{
    return qHashNumber(term.spend, qHashMulti(seed, term.term, term.impressions, term.taps, term.installs));
}

} // namespace Velmora::SearchAds
