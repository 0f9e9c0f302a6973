/*
 * Turns the stores' load calls into the steps of a warm-up plan and hands that plan to the
 * workspace's store. Each step is a lambda holding a plain pointer to one store, so nothing loads
 * until the plan's runner calls it. Steps whose store call does not fit the plan directly go
 * through a small coroutine that drops the result or returns at once.
 */
#include "App/WarmupSteps.h"

#include "Listing/ListingStore.h"
#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanStore.h"
#include "Research/ReviewRates.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TrendingStore.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

namespace Velmora::App {

namespace {

// Loads whose results stay in their stores: the warm-up only waits for them.
QCoro::Task<> buildReport(Listing::ListingStore *listing, Model::TrackedApp *app, bool force)
{
    // The awaitable is a named local, so it lives in the coroutine frame until the report is done;
    // whatever it yields is dropped.
    auto building = listing->buildAppRatingReport(app, force, Support::FetchPriority::background);
    co_await building;
}

// Both strings are taken by value, so the coroutine owns them and the caller's copies may go while
// it is suspended.
QCoro::Task<> monetize(Research::MonetizationStore *monetization, QString term, QString countryCode, bool force)
{
    auto loading = monetization->loadMonetization(std::move(term), std::move(countryCode), force,
                                                  Support::FetchPriority::background);
    co_await loading;
}

// The sweep runs in its own queue; starting it is the whole step.
QCoro::Task<> startSweep(Research::RankingScanStore *scans, Model::TrackedApp *app, bool force)
{
    scans->startRankingScan(app, force);
    // Makes the function a coroutine although it awaits nothing: its task completes once the sweep
    // is started, not when it ends.
    co_return;
}

} // namespace

// Six steps pass background priority themselves; the daily, market and ranking steps leave that to
// their stores.
Store::WarmupPlan warmupPlan(Store::Workspace &workspace, Research::ReviewRates &rates)
{
    Store::WarmupPlan plan;
    Research::ReviewRates *ratesOfGenres = &rates;
    // Takes no force flag: the rates decide by their own staleness, so a forced run does not reach
    // them.
    plan.daily = [ratesOfGenres] { return ratesOfGenres->refreshIfStale(); };
    Research::MarketStore *market = &workspace.market;
    // The one step that is given a cancel token, which it passes on to the store.
    plan.market = [market](bool force, Support::CancelToken cancel) { return market->warmMarket(force, cancel); };
    Listing::ListingStore *listing = &workspace.listing;
    plan.listingReport = [listing](Model::TrackedApp &app, bool force) { return buildReport(listing, &app, force); };
    Research::SuggestionStore *suggestions = &workspace.suggestions;
    plan.suggestions = [suggestions](Model::TrackedApp &app, bool force) {
        return suggestions->loadSuggestions(&app, force, Support::FetchPriority::background);
    };
    Research::CompetitorStore *competitors = &workspace.competitors;
    plan.competitors = [competitors](Model::TrackedApp &app, bool force) {
        return competitors->loadCompetitors(&app, force, Support::FetchPriority::background);
    };
    Research::TrendingStore *trending = &workspace.trending;
    plan.trending = [trending](Model::TrackedApp &app, bool force) { return trending->loadTrending(&app, force, Support::FetchPriority::background); };
    Research::MonetizationStore *monetization = &workspace.monetization;
    plan.monetization = [monetization](QString term, QString countryCode, bool force) {
        return monetize(monetization, std::move(term), std::move(countryCode), force);
    };
    Research::SpaceStore *space = &workspace.space;
    plan.space = [space](Model::TrackedApp &app, bool force) { return space->loadSpace(app, force, Support::FetchPriority::background); };
    Research::RankingScanStore *scans = &workspace.rankingScans;
    plan.rankingScan = [scans](Model::TrackedApp &app, bool force) { return startSweep(scans, &app, force); };
    return plan;
}

void installWarmupPlan(Store::Workspace &workspace, Research::ReviewRates &rates)
{
    workspace.store.setWarmupPlan(warmupPlan(workspace, rates));
}

} // namespace Velmora::App
