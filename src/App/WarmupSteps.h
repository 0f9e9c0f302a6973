#pragma once

#include "Store/WarmupPlan.h"

namespace Velmora::Research {
class ReviewRates;
}
namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::App {

// The warm-ups' research work, done by the workspace's stores: the review rates once a day, the
// storefront's market, and for each app its listing report, suggestions, competitors, trending
// terms, the monetization of each keyword, its space, and (selected app) its ranking sweep. The
// stores must outlive the workspace store that runs the plan.
Store::WarmupPlan warmupPlan(Store::Workspace &workspace, Research::ReviewRates &rates);

// Installs that plan on the workspace's store.
void installWarmupPlan(Store::Workspace &workspace, Research::ReviewRates &rates);

} // namespace Velmora::App
