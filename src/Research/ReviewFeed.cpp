/*
 * Reads up to two pages of an app's customer reviews, one after the other, and mines them
 * together. The throwing reader does the work; the other wraps it and turns an App Store error
 * into an empty result.
 */
#include "Research/ReviewFeed.h"

#include "Services/AppStoreClient.h"
#include "Services/iTunesError.h"

#include <QDebug>

namespace Velmora::Research {

QCoro::Task<std::optional<MinedReviews>> readRecentReviews(Services::AppStoreClient &client, Model::AppStoreApp app,
                                                           QString countryCode, Support::FetchContext context)
{
    auto first = client.requestCustomerReviews(app.trackId, countryCode, 1, context);
    QList<AppReview> reviews = co_await first;
    if (reviews.isEmpty())
        co_return std::nullopt;
    // An error here leaves the coroutine and drops the first page as well, so a result never rests
    // on half a reading.
    auto second = client.requestCustomerReviews(app.trackId, countryCode, 2, context);
    reviews += co_await second;
    MinedReviews mined;
    mined.appId = app.trackId;
    mined.velocity = MinedReviews::velocityOf(reviews);
    // A sentence can appear in both lists: "no way to cancel" in a review of 3 stars or fewer
    // matches a request phrase and a complaint phrase.
    mined.requests = featureRequests(reviews, app.trackName) + complaints(reviews, app.trackName);
    co_return mined;
}

QCoro::Task<std::optional<MinedReviews>> mineRecentReviews(Services::AppStoreClient &client, Model::AppStoreApp app,
                                                           QString countryCode, Support::FetchContext context)
{
    try {
        auto reading = readRecentReviews(client, std::move(app), std::move(countryCode), context);
        co_return co_await reading;
    } catch (const Services::iTunesError &error) {
        qInfo() << "Reviews unavailable:" << error.description();
        co_return std::nullopt;
    }
}

} // namespace Velmora::Research
