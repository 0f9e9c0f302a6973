#pragma once

#include "Store/Workspace.h"

#include <memory>

namespace Velmora::Model {
class UserDefaults;
}
namespace Velmora::Services {
class CacheClient;
}

namespace Velmora::Views::Testing {

// Every store of a workspace around a test's own AppStore, as the application builds them, so the
// views under test read the real stores. What a test leaves out is made here: an Apple Ads
// connection that is switched off and never reaches out, and App Store and cache clients on a closed
// local port. Destroy it before the AppStore.
class TestWorkspace final
{
public:
    struct Parts
    {
        Services::AppStoreClient *appStoreClient = nullptr;
        Services::CacheClient *cacheClient = nullptr;
        SearchAds::ASAStore *asa = nullptr;
        SearchAds::ASACampaignStore *campaigns = nullptr;
        // Where a connection made here keeps its settings; none: the standard user defaults.
        std::shared_ptr<Model::UserDefaults> defaults;
    };

    explicit TestWorkspace(Store::AppStore &store);
    TestWorkspace(Store::AppStore &store, Parts parts);
    ~TestWorkspace();
    TestWorkspace(const TestWorkspace &) = delete;
    TestWorkspace &operator=(const TestWorkspace &) = delete;

    Store::Workspace &workspace() { return *m_workspace; }

private:
    std::unique_ptr<Services::AppStoreClient> m_offlineClient;
    std::unique_ptr<Services::CacheClient> m_offlineCache;
    std::unique_ptr<SearchAds::ASAStore> m_asa;
    std::unique_ptr<SearchAds::ASACampaignStore> m_campaigns;
    std::unique_ptr<Research::SuggestionStore> m_suggestions;
    std::unique_ptr<Research::MonetizationStore> m_monetization;
    std::unique_ptr<Research::ChartStore> m_charts;
    std::unique_ptr<Research::RankingScanStore> m_rankingScans;
    std::unique_ptr<Research::CompetitorStore> m_competitors;
    std::unique_ptr<Research::TrendingStore> m_trending;
    std::unique_ptr<Research::MarketStore> m_market;
    std::unique_ptr<Research::SpaceStore> m_space;
    std::unique_ptr<Listing::ListingStore> m_listing;
    std::unique_ptr<Store::Workspace> m_workspace;
};

} // namespace Velmora::Views::Testing
