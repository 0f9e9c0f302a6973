#pragma once

namespace Velmora::Store {
class AppStore;
}
namespace Velmora::SearchAds {
class ASAStore;
class ASACampaignStore;
}

namespace Velmora::Views {

// The stores the Apple Ads screens read: the workspace, the connection and the campaigns. The
// application owns them; the screens only hold these references.
struct AdsStores
{
    Store::AppStore &store;
    SearchAds::ASAStore &asa;
    SearchAds::ASACampaignStore &campaigns;
};

} // namespace Velmora::Views
