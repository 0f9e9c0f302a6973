/*
 * Connects the research operations to the live workspace by filling sets of functions they can
 * call without knowing the store or the client. Each read holds a guarded pointer and passes it to
 * a small coroutine, which tests it before asking anything and gives an empty result once the
 * store has gone. The exploration and Idea Lab sources both start from the shared workspace reads,
 * then add the language model and what only they need.
 */
#include "Research/WorkspaceSources.h"

#include "Research/MonetizationStore.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// The guard and the code are parameters by value, so they live in the coroutine's frame. The guard
// is tested once, before the read starts; false asks for the signals without forcing a new report.
QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> keywordSignalsOf(QPointer<Store::AppStore> store,
                                                                              QString code)
{
    if (!store)
        co_return {};
    auto reading = store->asa().keywordSignals(code, false);
    co_return co_await reading;
}

// The App Store client goes with the workspace: hints asked once the store has gone (an exploration
// resumed while the application quits) ask it nothing and are none.
QCoro::Task<std::optional<QStringList>> hintsOf(QPointer<Store::AppStore> store, Services::AppStoreClient *appStore,
                                                QString text, qint64 storefrontId, Support::FetchPriority priority)
{
    if (!store)
        co_return std::nullopt;
    auto asking = appStore->searchHints(std::move(text), storefrontId, {priority, {}, "Workspace.hints"});
    co_return co_await asking;
}

QCoro::Task<Services::RankedPage> rankedAppsOf(QPointer<Store::AppStore> store, QString term, QString code,
                                               Support::FetchPriority priority)
{
    if (!store)
        co_return Services::RankedPage{};
    auto reading = store->rankedApps(term, code, {priority, {}, "Workspace.rankedApps"});
    co_return co_await reading;
}

// Guards the monetization store itself, because its lifetime is separate from that of the
// workspace store.
QCoro::Task<std::optional<IdeaMarket>> monetizedMarket(QPointer<MonetizationStore> monetization, QString term,
                                                       QString code)
{
    if (!monetization)
        co_return std::nullopt;
    auto loading = monetization->loadMonetization(std::move(term), std::move(code), false, Support::FetchPriority::user);
    const MonetizationSummary summary = co_await loading;
    co_return ideaMarketOf(summary);
}

} // namespace

std::optional<IdeaMarket> ideaMarketOf(const MonetizationSummary &summary)
{
    // No apps read means the market is unknown, which must stay distinct from a market with a
    // count of 0.
    if (summary.apps.isEmpty())
        return std::nullopt;
    const int appCount = int(summary.apps.size());
    // With 10 apps read, 4 of them free, the market is 10 apps and 10 − 4 = 6 that are not free.
    return IdeaMarket{appCount, appCount - summary.count(MonetizationModel::free), summary.requests};
}

IdeaSources ideaSources(Store::AppStore &store, Services::AppStoreClient &appStore, MonetizationStore &monetization)
{
    QPointer<MonetizationStore> guarded(&monetization);
    return ideaSources(store, appStore, [guarded](QString term, QString code) {
        return monetizedMarket(guarded, std::move(term), std::move(code));
    });
}

WorkspaceReads workspaceReads(Store::AppStore &store, Services::AppStoreClient &appStore,
                              Support::FetchPriority priority)
{
    QPointer<Store::AppStore> guarded(&store);
    WorkspaceReads reads;
    // The caller needs some country, so the United States storefront stands in once the store is
    // gone.
    reads.storefront = [guarded] { return guarded ? guarded->selectedCountry() : Model::Country::lookup(QStringLiteral("us")); };
    // This lambda and the ones for hints and pages are not coroutines themselves: they hand copies
    // of their captures to one. A coroutine lambda would read its captures from the lambda object,
    // which may be destroyed during a wait.
    reads.keywordSignals = [guarded](QString code) { return keywordSignalsOf(guarded, std::move(code)); };
    reads.hints = [guarded, client = &appStore, priority](QString text, qint64 storefrontId) {
        return hintsOf(guarded, client, std::move(text), storefrontId, priority);
    };
    reads.rankedApps = [guarded, priority](QString term, QString code) {
        return rankedAppsOf(guarded, std::move(term), std::move(code), priority);
    };
    return reads;
}

ExplorationSources explorationSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                                      Support::FetchPriority priority)
{
    ExplorationSources sources;
    // Fills only the inherited reads; the members that belong to exploration are set one by one
    // below.
    static_cast<WorkspaceReads &>(sources) = workspaceReads(store, appStore, priority);
    sources.relatedPhrases = [](QString seed, QStringList categories, QStringList hints) {
        return Services::LLMService::relatedPhrases(std::move(seed), std::move(categories), std::move(hints));
    };
    QPointer<Store::AppStore> guarded(&store);
    // The selected app is looked up at each call, so a change of selection after the sources were
    // made is followed. Only keywords of the given storefront count, and lower-casing folds "Photo
    // Editor" and "photo editor" into one entry. No selected app gives an empty set.
    sources.trackedPhrases = [guarded](QString code) {
        QSet<QString> tracked;
        const Model::TrackedApp *app = guarded ? guarded->selectedApp() : nullptr;
        if (!app)
            return tracked;
        for (const Model::Keyword *keyword : app->keywords()) {
            if (keyword->countryCode() == code)
                tracked.insert(keyword->text().toLower());
        }
        return tracked;
    };
    return sources;
}

IdeaSources ideaSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                        std::function<QCoro::Task<std::optional<IdeaMarket>>(QString term, QString countryCode)> loadMarket)
{
    IdeaSources sources;
    // Idea Lab searches and hints go at user priority; unlike exploration, the caller has no say
    // in it. The overload taking a monetization store ends here too, with its market reader
    // wrapped in a function.
    static_cast<WorkspaceReads &>(sources) = workspaceReads(store, appStore, Support::FetchPriority::user);
    sources.ideaParts = [](QString name, QString description) {
        return Services::LLMService::ideaParts(std::move(name), std::move(description));
    };
    sources.loadMarket = std::move(loadMarket);
    return sources;
}

} // namespace Velmora::Research
