#pragma once

#include "Listing/ListingCheck.h"
#include "Listing/ListingContext.h"

#include "Model/AppStoreApp.h"

#include <QDateTime>
#include <QList>

namespace Velmora::Listing {

// The fixed figures the checks measure against.
struct ListingLimits
{
    static constexpr int fieldLimit = 30;          // name and subtitle characters
    static constexpr int screenshotSlots = 10;
    static constexpr int screenshotsInSearch = 3;
    static constexpr int searchOpening = 170;      // description characters shown before "more"
    static constexpr int ratingFloor = 10;
    static constexpr int newAppWindowDays = 90;
    static constexpr int descriptionLimit = 4000;
};

// The findings about the app's product page, in their fixed order: 15 to 18 checks (the new-app,
// secondary-genre and description-length checks only when they apply). Numbers marked grouped, and
// the decimals of the star average and a slow rating pace, are written in the user's locale.
// `now` dates the days since the last update and since the launch.
QList<ListingCheck> makeListingChecks(const Model::AppStoreApp &app, const ListingContext &context,
                                      const QDateTime &now);

} // namespace Velmora::Listing
