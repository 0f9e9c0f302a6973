#include "Research/MonetizationStore.h"

#include "FakeAppStoreServer.h"
#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"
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
#include <optional>

using namespace Velmora;

namespace {

// What one computation cost, read from the invented App Store's request log.
struct MoneyCost
{
    int apps = 0;
    int searches = 0;
    int productPages = 0;
    int reviewPages = 0;
    double elapsedSeconds = 0;
    double floorSeconds = 0;
    double cpuMilliseconds = 0;
};

// A workspace with an empty derived cache and no cache service, against the invented App Store with
// its real request spacings on a jumping clock: every fact of every app is read from the App Store.
class MoneyBench
{
public:
    MoneyBench()
    {
        QString error;
        server.listen({}, &error);
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        settings = std::make_unique<Model::AppSettings>(Model::UserDefaults::fromFile(dir.filePath("settings.ini")));
        client = std::make_unique<Services::AppStoreClient>(http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                                            std::make_shared<Services::HintsCache>());
        Store::AppStoreEnvironment env;
        env.clock = clock;
        env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        env.appStoreClient = client.get();
        env.cacheClient = &cache;
        env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings,
                                                  std::make_shared<Store::AppleAdsSignals>(), env);
        money = std::make_unique<Research::MonetizationStore>(*store, *client, cache, &gate);
        QObject::connect(&server, &Demo::FakeAppStoreServer::answered, [this](const QString &line) { log.append(line); });
    }

    // The term's search page as a shared page holds it: the first 60 apps of the search. (A page
    // the store keeps from its own search holds 40.)
    void keepSearchPage(const QString &term)
    {
        QList<Model::AppStoreApp> results;
        auto run = [&]() -> QCoro::Task<> {
            auto searching = client->searchApps(term, QStringLiteral("us"), 200, {});
            results = co_await searching;
        };
        auto running = run();
        while (results.isEmpty() && !running.isReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Services::RankedPage page;
        page.total = results.size();
        page.apps = results.mid(0, 60);
        for (const Model::AppStoreApp &app : std::as_const(results))
            page.rankedIDs.append(app.trackId);
        store->derivedCache().setEntry(Services::DerivedCache::Section::ranked, term + QStringLiteral("|us"),
                                       Services::encodeRankedPage(page));
    }

    MoneyCost compute(const QString &term)
    {
        log.clear();
        const QDateTime start = clock->now();
        const std::clock_t cpuStart = std::clock();
        std::optional<Research::MonetizationSummary> summary;
        auto run = [&]() -> QCoro::Task<> {
            auto computing = money->computeMonetization(term, QStringLiteral("us"), Support::FetchPriority::user);
            summary = co_await computing;
        };
        auto running = run();
        QElapsedTimer wall;
        wall.start();
        while (!summary && wall.elapsed() < 600000) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::WaitForMoreEvents);
        }
        MoneyCost cost;
        cost.cpuMilliseconds = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        cost.elapsedSeconds = start.msecsTo(clock->now()) / 1000.0;
        cost.apps = summary ? int(summary->apps.size()) : 0;
        for (const QString &line : std::as_const(log)) {
            if (line.startsWith(QLatin1String("GET /search?")))
                ++cost.searches;
            else if (line.contains(QLatin1String("/app/id")))
                ++cost.productPages;
            else if (line.contains(QLatin1String("customerreviews")))
                ++cost.reviewPages;
        }
        // Each kind of request keeps its own spacing, and the phases follow one another: the
        // search, then the product pages, then the review pages.
        const auto spacing = [](std::chrono::milliseconds gap, int requests) {
            return requests > 1 ? (requests - 1) * gap.count() / 1000.0 : 0.0;
        };
        cost.floorSeconds = spacing(Services::AppStoreClient::productPageSpacing, cost.productPages)
                            + spacing(Services::AppStoreClient::reviewsSpacing, cost.reviewPages);
        return cost;
    }

private:
    QTemporaryDir dir;
    Demo::FakeAppStoreServer server;
    std::shared_ptr<Support::JumpingClock> clock = std::make_shared<Support::JumpingClock>();
    Support::HttpClient http;
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Services::AppStoreClient> client;
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
    Services::ConcurrencyGate gate{3};
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Research::MonetizationStore> money;
    QStringList log;
};

// A cold computation of a term that more than fifty apps rank for (fifty are examined): clock time against the pacing floor
// (product pages 5 s apart, then review pages 1.2 s apart), requests made, and the CPU, the pacing
// costing no real time.
void BM_ColdMonetizationOfFiftyApps(benchmark::State &state)
{
    for (auto _ : state) {
        MoneyBench bench;
        bench.keepSearchPage(QStringLiteral("habit tracker"));
        const MoneyCost cost = bench.compute(QStringLiteral("habit tracker"));
        if (cost.apps != Research::MonetizationStore::maxApps)
            state.SkipWithError("the computation did not take fifty apps");
        state.counters["apps"] = cost.apps;
        state.counters["searches"] = cost.searches;
        state.counters["productPages"] = cost.productPages;
        state.counters["reviewPages"] = cost.reviewPages;
        state.counters["elapsedSeconds"] = cost.elapsedSeconds;
        state.counters["floorSeconds"] = cost.floorSeconds;
        state.counters["elapsedOverFloor"] = cost.floorSeconds > 0 ? cost.elapsedSeconds / cost.floorSeconds : 0;
        state.counters["cpuMs"] = cost.cpuMilliseconds;
    }
}
BENCHMARK(BM_ColdMonetizationOfFiftyApps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
