/*
 * Reads the toolbar's Apple Ads and listing score state straight from the stores that own it,
 * translating the listing store's rating band into the views' own enum on the way.
 */
#include "Views/Chrome/ToolbarReads.h"

#include "Listing/ListingStore.h"
#include "Model/TrackedApp.h"
#include "SearchAds/ASAStore.h"
#include "Store/Workspace.h"

namespace Velmora::Views {

namespace {

// With no default case, a compiler that checks switches over enums can point out a band added
// later. A value outside the cases leaves the switch and reads as invisible.
RatingBand ratingBandOf(Listing::ARBand band)
{
    switch (band) {
    case Listing::ARBand::leading: return RatingBand::leading;
    case Listing::ARBand::strong: return RatingBand::strong;
    case Listing::ARBand::established: return RatingBand::established;
    case Listing::ARBand::emerging: return RatingBand::emerging;
    case Listing::ARBand::invisible: break;
    }
    return RatingBand::invisible;
}

} // namespace

bool appleAdsReportAvailable(const SearchAds::ASAStore &asa)
{
    return asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected &&
           asa.credentials().isComplete();
}

ListingScore listingScore(const Store::Workspace &workspace, const Model::TrackedApp &app)
{
    const QString key = workspace.listing.appRatingCacheKey(app);
    ListingScore listing;
    listing.building = workspace.listing.isBuildingAppRating(key);
    // Without a cached report the score stays empty, whatever the building flag says.
    if (const std::optional<Listing::AppRatingReport> report = workspace.listing.cachedAppRatingReport(key)) {
        listing.score = AppRatingScore{report->result.score, ratingBandOf(report->result.band)};
    }
    return listing;
}

} // namespace Velmora::Views
