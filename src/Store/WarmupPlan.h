#pragma once

#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Store {

// The research work of the warm-ups, which lives in the feature stores above this library. The
// application installs it on the workspace store once every store is built (AppStore::setWarmupPlan).
// The store decides the order, the force flag, which app each step gets and where a warm-up may be
// cancelled; a step left empty is skipped. Steps handle and report their own failures.
struct WarmupPlan
{
    using Step = std::function<QCoro::Task<>()>;
    // The storefront's market data; the step stops at its own checks of `cancel`.
    using MarketStep = std::function<QCoro::Task<>(bool force, Support::CancelToken cancel)>;
    // One load for one tracked app. The app is valid when the step starts; after its own awaits the
    // step must not assume it still exists.
    using AppStep = std::function<QCoro::Task<>(Model::TrackedApp &app, bool force)>;
    // One load for a tracked phrase in its storefront.
    using KeywordStep = std::function<QCoro::Task<>(QString term, QString countryCode, bool force)>;

    // Once a day, first: the downloads-per-review rates by genre.
    Step daily;
    // Before the tracked apps are walked.
    MarketStep market;
    // For every tracked app, after its stale keywords are measured, in this order.
    AppStep listingReport;
    AppStep suggestions;
    AppStep competitors;
    AppStep trending;
    // For each of the app's keywords, newest first, every storefront.
    KeywordStep monetization;
    AppStep space;
    // The selected app only, after its listing report: its ranking sweep.
    AppStep rankingScan;
};

} // namespace Velmora::Store
