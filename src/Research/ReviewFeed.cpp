#include "Research/ReviewFeed.h"

#include "Services/AppStoreClient.h"

namespace Velmora::Research {

QCoro::Task<std::optional<MinedReviews>> mineRecentReviews(Services::AppStoreClient &client, Model::AppStoreApp app,
                                                           QString countryCode, Support::FetchContext context)
{
    auto first = client.fetchCustomerReviews(app.trackId, countryCode, 1, context);
    QList<AppReview> reviews = co_await first;
    if (reviews.isEmpty())
        co_return std::nullopt;
    auto second = client.fetchCustomerReviews(app.trackId, countryCode, 2, context);
    reviews += co_await second;
    MinedReviews mined;
    mined.appId = app.trackId;
    mined.velocity = MinedReviews::velocityOf(reviews);
    mined.requests = featureRequests(reviews, app.trackName) + complaints(reviews, app.trackName);
    co_return mined;
}

} // namespace Velmora::Research
