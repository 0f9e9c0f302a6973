#pragma once

#include "Views/Kit/AppRatingScore.h"

#include <QString>

#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::SearchAds {
class ASAStore;
}
namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::Views {

// The search-term report can be opened only with Apple Ads on, connected and fully set up.
bool appleAdsReportAvailable(const SearchAds::ASAStore &asa);

// The listing score the toolbar shows for an app: the score of the report cached under
// the listing store's key for the app while it is recent enough, and whether a report is being built.
struct ListingScore
{
    std::optional<AppRatingScore> score;
    bool building = false;
    bool operator==(const ListingScore &) const = default;
};

// The one place the toolbar reads the listing score, from the listing store's cached reports.
ListingScore listingScore(const Store::Workspace &workspace, const Model::TrackedApp &app);

} // namespace Velmora::Views
