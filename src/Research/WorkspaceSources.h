#pragma once

#include "Research/IdeaLab.h"
#include "Research/Monetization.h"
#include "Research/TermExploration.h"
#include "Research/WorkspaceReads.h"

#include "Support/FetchContext.h"

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

class MonetizationStore;

// The research reads of the live workspace: the store's selected storefront, its Apple Ads signals
// and cached search pages, the client's memoised hints. The store and the client must outlive the
// operations that use them; a read made after the store is gone gives nothing. Searches and hints
// go at `priority`.
WorkspaceReads workspaceReads(Store::AppStore &store, Services::AppStoreClient &appStore,
                              Support::FetchPriority priority);

// Exploration as the sheets and the assistant run it: the language model's related searches and the
// selected app's tracked phrases left out.
ExplorationSources explorationSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                                      Support::FetchPriority priority);

// The Idea Lab as the sheet and the assistant run it, with the given market reader.
IdeaSources ideaSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                        std::function<QCoro::Task<std::optional<IdeaMarket>>(QString term, QString countryCode)> loadMarket);
// The same, each niche's market being the monetization of its top phrase (held, kept for a week, else
// computed; never forced).
IdeaSources ideaSources(Store::AppStore &store, Services::AppStoreClient &appStore, MonetizationStore &monetization);

// A niche's market as the Idea Lab weighs it: the apps read, those that are not free, the review
// requests; none for a market where no app was read.
std::optional<IdeaMarket> ideaMarketOf(const MonetizationSummary &summary);

} // namespace Velmora::Research
