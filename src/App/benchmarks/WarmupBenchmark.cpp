/*
 * Measures what the application's warm-all pass asks of an App Store server run by the benchmark,
 * and the CPU time it takes. WarmupBench fills a temporary workspace with tracked apps and fresh
 * keywords, builds the stores over it and installs the warm-up plan. Its pass() drives the event
 * loop until warming ends, then sorts the server's log lines into a PassCost. The benchmark runs
 * two passes on the same bench, so the second meets the caches the first one filled, and report()
 * publishes both as counters. All the stores share one clock, which makes the paced waits cost no
 * real time.
 */
#include "App/WarmupSteps.h"

#include "FakeAppStoreCatalog.h"
#include "FakeAppStoreServer.h"
#include "Listing/ListingStore.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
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
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"
#include "Store/Workspace.h"
#include "Support/HttpClient.h"
#include "Support/testing/JumpingClock.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace Velmora;

namespace {

// An upper limit: addApps stops earlier if the catalogue holds fewer apps. With all twenty, the
// workspace has 20 × 50 = 1,000 keywords.
constexpr int appCount = 20;
constexpr int keywordsPerApp = 50;

// What one warm-all pass cost: requests the invented App Store answered, by kind, and CPU time.
struct PassCost
{
    // Equals the sum of the seven kinds below, as count() puts each line into exactly one of them.
    int requests = 0;
    int searches = 0;
    int lookups = 0;
    int hints = 0;
    int charts = 0;
    int reviews = 0;
    int productPages = 0;
    // Requests whose path matches none of the known kinds; a rise here suggests a new endpoint
    // that count() should learn.
    int other = 0;
    double cpuMilliseconds = 0;
    double wallMilliseconds = 0;
    // Time the request pacers' waits would have taken (the clock jumps over them).
    double pacedSeconds = 0;
    // False when the pass was still running at the time limit: its figures are then incomplete.
    bool finished = false;

    // Counts one line of the server's log ("GET /search?term=… 200").
    void count(const QString &line)
    {
        // The status at the end of the line is not read, so failed answers count too. From "GET
        // /search?term=calm 200" the second word is "/search?term=calm", and cutting at the
        // question mark leaves "/search". The first match wins, so customer reviews must be tested
        // before the general "/rss/", which their path also contains and which would count them as
        // charts.
        ++requests;
        const QString target = line.section(QLatin1Char(' '), 1, 1);
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        if (path == QLatin1String("/search"))
            ++searches;
        else if (path == QLatin1String("/lookup"))
            ++lookups;
        else if (path.endsWith(QLatin1String("/hints")))
            ++hints;
        else if (path.contains(QLatin1String("/rss/customerreviews")))
            ++reviews;
        else if (path.contains(QLatin1String("/rss/")))
            ++charts;
        else if (path.contains(QLatin1String("/app/")))
            ++productPages;
        else
            ++other;
    }
};

// Twenty tracked apps of the invented App Store with fifty measured keywords each, every store of
// the workspace as the application builds them, and the application's warm-up plan, against the
// invented App Store on a clock that jumps over the request pacers' waits. The cache service is off.
class WarmupBench
{
public:
    // The order follows the dependencies: the server listens before its address goes into the
    // client, and each store comes after those it is given. The workspace gathers them all, so it
    // and the warm-up plan come last.
    WarmupBench()
    {
        QString error;
        server.listen({}, &error);
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
        client = std::make_unique<Services::AppStoreClient>(http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                                            std::make_shared<Services::HintsCache>());
        // The log is the source of all request figures, so it is connected before any store exists
        // that could send a request.
        QObject::connect(&server, &Demo::FakeAppStoreServer::answered, [this](const QString &line) { log.append(line); });
        addApps();

        Store::AppStoreEnvironment env;
        env.clock = clock;
        // In the bench's own temporary folder, so a new bench finds no derived data from an
        // earlier run and its first pass really starts cold.
        env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        env.appStoreClient = client.get();
        env.cacheClient = &cache;
        env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        SearchAds::ASAStoreEnvironment asaEnvironment;
        asaEnvironment.defaults = defaults;
        asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        // Reports every variable as unset, so settings in the environment of the machine cannot
        // change the figures.
        asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        asa = std::make_shared<SearchAds::ASAStore>(std::move(asaEnvironment));
        campaigns = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, asa, env);
        // The source of the table yields nothing, so no review rates are loaded from outside; the
        // stores work with what ReviewRates does without a table.
        rates = std::make_unique<Research::ReviewRates>(
            []() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> { co_return std::nullopt; }, clock);
        suggestions = std::make_unique<Research::SuggestionStore>(*store, *client, cache);
        monetization = std::make_unique<Research::MonetizationStore>(*store, *client, cache);
        charts = std::make_unique<Research::ChartStore>(*store, *client);
        scans = std::make_unique<Research::RankingScanStore>(*store, *suggestions, *client, cache);
        competitors = std::make_unique<Research::CompetitorStore>(*store, *suggestions, *scans, *client);
        trending = std::make_unique<Research::TrendingStore>(*store, *scans, *client);
        market = std::make_unique<Research::MarketStore>(
            *store, *client, Research::CategorySummarySources{charts.get(), client.get(), &cache, rates.get()});
        space = std::make_unique<Research::SpaceStore>(*store, *client);
        listing = std::make_unique<Listing::ListingStore>(
            *store, Listing::ListingSources{client.get(), charts.get(), scans.get(), market.get(), monetization.get(),
                                            &cache, rates.get()});
        workspace = std::make_unique<Store::Workspace>(Store::Workspace{
            *store, *asa, *campaigns, *suggestions, *monetization, *charts, *scans, *competitors, *trending, *market, *space,
            *listing, *client});
        App::installWarmupPlan(*workspace, *rates);
    }

    ~WarmupBench()
    {
        // The stores go before the workspace store they read, its warm-ups stopped first.
        store->stopWarmups();
        // The workspace goes first, as it was built from the stores below, which then go in
        // reverse order of building. `rates` has no reset here: it is destroyed with the remaining
        // members, after the market and listing stores and the plan that were given it.
        workspace.reset();
        listing.reset();
        space.reset();
        market.reset();
        trending.reset();
        competitors.reset();
        scans.reset();
        charts.reset();
        monetization.reset();
        suggestions.reset();
        store.reset();
    }

    // Runs one warm-all pass to its end, or to the limit of 30 minutes of real time, and returns
    // its cost. `force` is handed on to warmAllApps. Lines logged before the call are dropped, so
    // the figures belong to this pass alone.
    PassCost pass(bool force)
    {
        log.clear();
        const QDateTime pacedStart = clock->now();
        QElapsedTimer wall;
        wall.start();
        // std::clock counts the CPU time of the whole process over all its threads, so work
        // outside the stores is part of the figure.
        const std::clock_t cpuStart = std::clock();
        bool done = false;
        // The values are parameters rather than captures: the lambda object is gone at the end of
        // this statement, while a coroutine keeps copies of its parameters in its own frame.
        auto warming = [](Store::AppStore *s, bool f, bool *finished) -> QCoro::Task<> {
            auto running = s->warmAllApps(f);
            co_await running;
            *finished = true;
        }(store.get(), force, &done);
        while (!done && wall.elapsed() < 1800000) {
            // Each turn handles the events that are due, and the zero timer ends the loop so that
            // the condition above is tested again. Without the timer, exec() would not return once
            // the warming is done.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::WaitForMoreEvents);
        }
        PassCost cost;
        cost.finished = done;
        // Read before the log lines are sorted, so that work is not counted. 250,000 ticks at
        // 1,000,000 a second give 250 ms.
        cost.cpuMilliseconds = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        cost.wallMilliseconds = double(wall.elapsed());
        // Taken from the shared clock, not from real time: a clock moved on by 90,500 ms gives
        // 90.5 seconds, however short the wall time was.
        cost.pacedSeconds = double(pacedStart.msecsTo(clock->now())) / 1000.0;
        for (const QString &line : std::as_const(log))
            cost.count(line);
        return cost;
    }

private:
    // Called before the stores are built, so they start over a context that already holds the apps
    // and keywords.
    void addApps()
    {
        Model::ModelContext &context = *container->mainContext();
        const QList<Demo::FakeApp> &pool = catalog.apps();
        // One word per catalogue app, the first of its name in lower case: "Calm Habits" gives
        // "calm".
        QStringList words;
        for (const Demo::FakeApp &app : pool)
            words.append(app.name.section(QLatin1Char(' '), 0, 0).toLower());
        for (int i = 0; i < appCount && i < pool.size(); ++i) {
            const Demo::FakeApp &source = pool[i];
            Model::TrackedApp::Data data;
            data.trackId = source.trackId;
            data.name = source.name;
            data.sellerName = source.seller;
            data.genre = source.genre;
            data.appDescription = source.description;
            data.sortIndex = i;
            data.dateAdded = clock->now();
            auto *app = context.insert(std::make_unique<Model::TrackedApp>(data));
            for (int k = 0; k < keywordsPerApp; ++k) {
                // The two steps differ so that the word pairs vary. For app 1 and keyword 2 the
                // indexes are 3 and 1 × 7 + 2 × 3 + 1 = 14, each wrapped to the length of the
                // list. An empty catalogue never gets here, so the remainder has no zero divisor.
                // The number k added below keeps the terms within an app distinct even when a pair
                // repeats.
                const QString term = words[(i + k) % words.size()] + QLatin1Char(' ') + words[(i * 7 + k * 3 + 1) % words.size()];
                auto *keyword = context.insert(std::make_unique<Model::Keyword>(
                    term + QLatin1Char(' ') + QString::number(k), QStringLiteral("us"), clock->now()));
                // Measured just now: the pass finds nothing stale.
                keyword->setLastUpdated(clock->now());
                keyword->setApp(app);
            }
        }
        context.save();
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // container and settings that have their files in it.
    QTemporaryDir dir;
    Demo::FakeAppStoreCatalog catalog;
    Demo::FakeAppStoreServer server;
    // Handed to the client, the cache client, the store and the rates; with separate clocks, a
    // jump in one would not be seen by the others.
    std::shared_ptr<Support::JumpingClock> clock = std::make_shared<Support::JumpingClock>();
    Support::HttpClient http;
    // Its initializer reads http and clock, so it must stay declared after both.
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Services::AppStoreClient> client;
    std::shared_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<SearchAds::ASACampaignStore> campaigns;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Research::ReviewRates> rates;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::MonetizationStore> monetization;
    std::unique_ptr<Research::ChartStore> charts;
    std::unique_ptr<Research::RankingScanStore> scans;
    std::unique_ptr<Research::CompetitorStore> competitors;
    std::unique_ptr<Research::TrendingStore> trending;
    std::unique_ptr<Research::MarketStore> market;
    std::unique_ptr<Research::SpaceStore> space;
    std::unique_ptr<Listing::ListingStore> listing;
    std::unique_ptr<Store::Workspace> workspace;
    QStringList log;
};

// The prefix keeps the two passes apart: the first gives "cold.searches", the second, with an
// empty prefix, plain "searches".
void report(benchmark::State &state, const std::string &prefix, const PassCost &cost)
{
    state.counters[prefix + "requests"] = cost.requests;
    state.counters[prefix + "searches"] = cost.searches;
    state.counters[prefix + "lookups"] = cost.lookups;
    state.counters[prefix + "hints"] = cost.hints;
    state.counters[prefix + "charts"] = cost.charts;
    state.counters[prefix + "reviewPages"] = cost.reviews;
    state.counters[prefix + "productPages"] = cost.productPages;
    state.counters[prefix + "otherRequests"] = cost.other;
    state.counters[prefix + "cpuMs"] = cost.cpuMilliseconds;
    state.counters[prefix + "wallMs"] = cost.wallMilliseconds;
    state.counters[prefix + "pacedSeconds"] = cost.pacedSeconds;
}

// The unforced warm-all pass of 20 apps × 50 keywords once every cache is warm (a first pass filled
// them): what it still asks of the App Store and the CPU it takes, the waits of the pacers costing
// no real time. The first pass's cost is reported beside it.
void BM_UnforcedWarmAllOnWarmCaches(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        WarmupBench bench;
        // Runs with the timer paused; the second pass is the one to be timed. The counters come
        // from pass() itself and do not depend on the benchmark's timer.
        const PassCost cold = bench.pass(false);
        state.ResumeTiming();
        const PassCost warm = bench.pass(false);
        state.PauseTiming();
        if (!cold.finished)
            state.SkipWithError("the first pass did not finish in time");
        else if (!warm.finished)
            state.SkipWithError("the warm pass did not finish in time");
        report(state, "cold.", cold);
        report(state, "", warm);
        state.ResumeTiming();
    }
}
// One iteration is enough, since each would build a new bench and repeat the costly first pass.
BENCHMARK(BM_UnforcedWarmAllOnWarmCaches)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// pass() runs an event loop, which needs an application object; without widgets the core one will
// do.
int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
