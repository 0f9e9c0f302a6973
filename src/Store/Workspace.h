#pragma once

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Listing {
class ListingStore;
}
namespace Velmora::Research {
class ChartStore;
class CompetitorStore;
class MarketStore;
class MonetizationStore;
class RankingScanStore;
class SpaceStore;
class SuggestionStore;
class TrendingStore;
}
namespace Velmora::SearchAds {
class ASAStore;
class ASACampaignStore;
}

namespace Velmora::Store {

class AppStore;

// Every store of the workspace and the App Store client, built once by the application, which owns
// them for the life of the process. Views, the assistant's tools and the MCP bridge take this and
// read the stores directly; a feature store that is not built yet is simply not here.
struct Workspace
{
    AppStore &store;
    SearchAds::ASAStore &asa;
    SearchAds::ASACampaignStore &campaigns;
    Research::SuggestionStore &suggestions;
    Research::MonetizationStore &monetization;
    Research::ChartStore &charts;
    Research::RankingScanStore &rankingScans;
    Research::CompetitorStore &competitors;
    Research::TrendingStore &trending;
    Research::MarketStore &market;
    Research::SpaceStore &space;
    Listing::ListingStore &listing;
    Services::AppStoreClient &appStoreClient;
};

} // namespace Velmora::Store
