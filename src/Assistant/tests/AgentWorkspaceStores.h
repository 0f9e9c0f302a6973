/*
 * Builds a full set of workspace stores in one constructor call and keeps them alive together.
 * Each store is made after those it takes, so the Apple Ads connection comes first and the
 * workspace that joins the stores comes last. The members own the stores, while the workspace
 * store and the two clients belong to the caller and must outlive this object. withAds then builds
 * further workspaces over the same stores with a different ads pair.
 */
#pragma once

// Every store of the workspace built around one workspace store and its App Store and cache
// clients, in the application's order, for the tool kit's tests and benchmark.

#include "Listing/ListingStore.h"
#include "Model/UserDefaults.h"
#include "Research/ChartStore.h"
#include "Research/CompetitorStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanStore.h"
#include "Research/ReviewRates.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TrendingStore.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

#include <memory>

namespace Velmora::Assistant::Testing {

struct AgentWorkspaceStores
{
    AgentWorkspaceStores(Store::AppStore &store, std::shared_ptr<Model::UserDefaults> defaults,
                         Services::AppStoreClient &appStore, Services::CacheClient &cache)
    {
        SearchAds::ASAStoreEnvironment asaEnvironment;
        asaEnvironment.defaults = std::move(defaults);
        // Drops each event, so no analytics leave through this hook.
        asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        // Answers nullopt for every name, so variables set on the machine running the tests do not
        // come in through this hook.
        asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        asa = std::make_unique<SearchAds::ASAStore>(std::move(asaEnvironment));
        campaigns = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        suggestions = std::make_unique<Research::SuggestionStore>(store, appStore, cache);
        monetization = std::make_unique<Research::MonetizationStore>(store, appStore, cache);
        charts = std::make_unique<Research::ChartStore>(store, appStore, cache);
        // Dereferences suggestions, so that store must exist by now, and competitors below needs
        // both. Moving either line up would dereference an empty unique_ptr.
        rankingScans = std::make_unique<Research::RankingScanStore>(store, *suggestions, appStore, cache);
        competitors = std::make_unique<Research::CompetitorStore>(store, *suggestions, *rankingScans, appStore);
        trending = std::make_unique<Research::TrendingStore>(store, *rankingScans, appStore);
        // No downloads-per-review table: category summaries take the fallback rate.
        rates = std::make_unique<Research::ReviewRates>(
            []() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> { co_return std::nullopt; }, store.clock());
        // The sources take plain pointers that own nothing. charts and rates must already be set
        // here, or null pointers would be passed on.
        market = std::make_unique<Research::MarketStore>(
            store, appStore, Research::CategorySummarySources{charts.get(), &appStore, &cache, rates.get()});
        space = std::make_unique<Research::SpaceStore>(store, appStore);
        // Four of the stores above go in as plain pointers, so this has to follow market and
        // monetization.
        listing = std::make_unique<Listing::ListingStore>(
            store, Listing::ListingSources{&appStore, charts.get(), rankingScans.get(), market.get(), monetization.get(), &cache});
        // Dereferences every store above except rates, which is handed only to market, so it can
        // be built only once they all exist.
        workspace = std::make_unique<Store::Workspace>(Store::Workspace{store, *asa, *campaigns, *suggestions, *monetization,
                                                                        *charts, *rankingScans, *competitors, *trending,
                                                                        *market, *space, *listing, appStore});
    }

    // The same workspace on another Apple Ads connection and campaign store.
    Store::Workspace withAds(SearchAds::ASAStore &otherAsa, SearchAds::ASACampaignStore &otherCampaigns) const
    {
        // Only the two ads stores differ from the built workspace. The caller keeps ownership of
        // both and must keep them, and this object, alive while the result is in use.
        const Store::Workspace &w = *workspace;
        return Store::Workspace{w.store, otherAsa, otherCampaigns, w.suggestions, w.monetization,
                                w.charts, w.rankingScans, w.competitors, w.trending, w.market,
                                w.space, w.listing, w.appStoreClient};
    }

    // Members go in reverse: the workspace first, the Apple Ads connection last.
    std::unique_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<SearchAds::ASACampaignStore> campaigns;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::MonetizationStore> monetization;
    std::unique_ptr<Research::ChartStore> charts;
    std::unique_ptr<Research::RankingScanStore> rankingScans;
    std::unique_ptr<Research::CompetitorStore> competitors;
    std::unique_ptr<Research::TrendingStore> trending;
    // Declared before market, which is given a pointer to it, so that it is destroyed after
    // market.
    std::unique_ptr<Research::ReviewRates> rates;
    std::unique_ptr<Research::MarketStore> market;
    std::unique_ptr<Research::SpaceStore> space;
    std::unique_ptr<Listing::ListingStore> listing;
    std::unique_ptr<Store::Workspace> workspace;
};

} // namespace Velmora::Assistant::Testing
