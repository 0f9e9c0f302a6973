#include "Views/Chrome/ToolbarReads.h"

#include "Model/TrackedApp.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

namespace Velmora::Views {

bool appleAdsReportAvailable(const SearchAds::ASAStore &asa)
{
    return asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected &&
           asa.credentials().isComplete();
}

ListingScore listingScore(const Store::Workspace &, const Model::TrackedApp &)
{
    return {};
}

QString appRatingCacheKey(const Store::AppStore &store, const Model::TrackedApp &app)
{
    return QStringLiteral("arating|") + QString::number(app.trackId()) + QLatin1Char('|') + store.country(app).code;
}

} // namespace Velmora::Views
