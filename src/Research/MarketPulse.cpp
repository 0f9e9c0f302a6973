/*
 * Combines the first review pages of several apps into one velocity figure and one short request
 * list, and converts the result to and from JSON. marketPulse starts a readPage task per app in a
 * task group, then takes the pages as they finish, so the fold must not rely on the order of the
 * app list. Velocities go into a running total and requests into a shared pool; both are cut to
 * their final form only once the group is drained.
 */
#include "Research/MarketPulse.h"

#include "Research/JsonList.h"

#include "Services/AppStoreClient.h"
#include "Services/MetricRounding.h"
#include "Support/Json.h"
#include "Support/TaskGroup.h"

namespace Velmora::Research {

namespace {

struct ReviewPage
{
    QString appName;
    QList<AppReview> reviews;
};

// Takes its arguments by value so that the coroutine frame owns them: the loop in marketPulse
// passes a reference to a list element, and the name is still needed after the reviews arrive.
QCoro::Task<ReviewPage> readPage(ReviewPageReader readReviews, Model::AppStoreApp app, QString countryCode)
{
    auto reading = readReviews(app.trackId, countryCode);
    QList<AppReview> reviews = co_await reading;
    co_return ReviewPage{app.trackName, std::move(reviews)};
}

} // namespace

QJsonObject MarketPulse::toJson() const
{
    return QJsonObject{
        {QStringLiteral("reviewsPerDay"), reviewsPerDay},
        {QStringLiteral("appsSampled"), appsSampled},
        {QStringLiteral("requests"), encodeList(requests)},
    };
}

MarketPulse MarketPulse::fromJson(const QJsonObject &object)
{
    MarketPulse pulse;
    pulse.reviewsPerDay = Support::requireDouble(object, QStringLiteral("reviewsPerDay"));
    pulse.appsSampled = Support::requireInt(object, QStringLiteral("appsSampled"));
    pulse.requests = Support::inJsonPath(QStringLiteral("requests"), [&] {
        return decodeFeatureRequests(Support::requireArray(object, QStringLiteral("requests")));
    });
    return pulse;
}

ReviewPageReader reviewPageReader(Services::AppStoreClient &client, Support::FetchContext context)
{
    return [&client, context](qint64 trackId, QString countryCode) {
        return client.fetchCustomerReviews(trackId, std::move(countryCode), 1, context);
    };
}

QCoro::Task<std::optional<MarketPulse>> marketPulse(QList<Model::AppStoreApp> apps, QString countryCode,
                                                    ReviewPageReader readReviews)
{
    if (apps.isEmpty())
        co_return std::nullopt;
    Support::TaskGroup<ReviewPage> group;
    for (const Model::AppStoreApp &app : apps)
        group.add(readPage(readReviews, app, countryCode));
    int sampled = 0;
    double total = 0;
    QList<FeatureRequest> pooled;
    while (true) {
        auto next = group.next();
        auto page = co_await next;
        // An empty optional means the group has no more results, unlike a page with an empty
        // review list, which is only skipped.
        if (!page)
            break;
        if (page->reviews.isEmpty())
            continue;
        ++sampled;
        total += MinedReviews::velocityOf(page->reviews);
        pooled += featureRequests(page->reviews, page->appName);
    }
    if (sampled < 1)
        co_return std::nullopt;
    MarketPulse pulse;
    // The sum is rounded, not each app's share, so small velocities still count: three apps at
    // 0.04 make 0.12, then 1.2, then 1, and give 0.1, where rounding each first would give 0.
    pulse.reviewsPerDay = Services::roundHalfAwayFromZero(total * 10) / 10.0;
    pulse.appsSampled = sampled;
    pulse.requests = topRequests(pooled, MarketPulse::maxRequests);
    co_return pulse;
}

} // namespace Velmora::Research
