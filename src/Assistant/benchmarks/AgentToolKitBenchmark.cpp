// The assistant's workspace reads on a large workspace (10,000 keywords of 50 history points each),
// and building and encoding the catalogue offered with every request.

#include "Assistant/AgentToolKit.h"

#include "Assistant/tests/AgentWorkspaceStores.h"
#include "MCP/MCPWorkspaceCaches.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Assistant;

namespace {

// Both network clients use this loopback address, so a read that missed the stores would not reach
// a live service.
const QUrl closedPort(QStringLiteral("http://127.0.0.1:9"));

// Gives no cached market, space or suggestions, which leaves the workspace's own data as what the
// reads work on.
class NoCaches final : public MCP::MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &, const QString &) const override { return std::nullopt; }
    std::optional<MCP::MCPSpace> space(const Model::TrackedApp &) const override { return std::nullopt; }
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &) const override { return std::nullopt; }
};

// One app with `keywords` keywords of `points` daily history points each; nothing leaves the process.
struct Bench
{
    // Fills a fresh database first, saves it, and then builds the store, the workspace stores and
    // the tool kit over it. The values are computed from the loop counters, so the pattern is the
    // same on each run and just the dates move with the clock.
    Bench(int keywords, int points)
    {
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
        Model::ModelContext &context = *container->mainContext();
        auto *app = context.insert(std::make_unique<Model::TrackedApp>(1, QStringLiteral("Bench")));
        // Read once, so that all dates below are offsets from one instant.
        const QDateTime now = clock->now();
        for (int i = 0; i < keywords; ++i) {
            Model::Keyword::Data data;
            data.text = QStringLiteral("term %1").arg(i);
            data.countryCode = QStringLiteral("us");
            // Puts the added dates one second apart, in the order of i. Sixty days back is earlier
            // than the oldest of 50 points, which lies 49 days back; with many more points the
            // history would begin before the keyword was added.
            data.dateAdded = now.addDays(-60).addSecs(i);
            // The remainders spread the values over 0 to 100: i = 1 gives 53 and i = 2 gives 106 %
            // 101 = 5.
            data.currentDemand = (i * 53) % 101;
            data.currentDifficulty = (i * 29) % 101;
            data.currentPosition = (i * 13) % 60;
            data.lastUpdated = now;
            auto *keyword = context.insert(std::make_unique<Model::Keyword>(data));
            keyword->setApp(app);
            // Counts down so that points are added from oldest to newest, ending with today at day
            // 0.
            for (int day = points - 1; day >= 0; --day) {
                Model::RankSnapshot::Data point;
                point.date = now.addDays(-day);
                // The history is not tied to the current values above: for i = 3 today's point has
                // position 9, while currentPosition is 39.
                point.position = (i * (day + 3)) % 50;
                point.demand = (i + day) % 100;
                point.difficulty = (i * day) % 100;
                keyword->addSnapshot(point);
            }
        }
        // One save after all inserts, instead of one for each of the 10,000 keywords.
        context.save();

        Store::AppStoreEnvironment environment;
        // The store and both clients share this clock, which also dated the data.
        environment.clock = clock;
        environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        environment.appStoreClient = &appStore;
        environment.cacheClient = &cache;
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(context, *settings, nullptr, environment);
        // None of the benchmark arguments names an app, so one is selected here, before the kit is
        // built.
        store->setSelectedApp(app);
        stores = std::make_unique<Assistant::Testing::AgentWorkspaceStores>(*store, defaults, appStore, cache);
        kit = std::make_unique<AgentToolKit>(*stores->workspace, caches);
    }

    // Waits for the tool's answer and drops its progress messages. The name has to be in the
    // catalogue, since the result of the lookup is dereferenced directly.
    AgentToolOutput run(const char *name, const AgentJSON::Object &arguments)
    {
        return Support::syncWait(kit->run(*AgentToolKit::findTool(QString::fromLatin1(name)), arguments,
                                          [](const QString &) {}, std::nullopt, {}));
    }

    // Declaration order matters twice: the clock and the HTTP client must exist before the clients
    // initialised from them, and on destruction the kit goes first and the directory with the
    // database last.
    QTemporaryDir dir;
    std::shared_ptr<Support::Clock> clock = Support::Clock::system();
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    Support::HttpClient http;
    Services::AppStoreClient appStore{http, clock, Services::AppStoreEndpoints::allAt(closedPort),
                                      std::make_shared<Services::HintsCache>()};
    Services::CacheClient cache{Services::CacheClient::Configuration{closedPort, {}, true}, http, clock};
    NoCaches caches;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Assistant::Testing::AgentWorkspaceStores> stores;
    std::unique_ptr<AgentToolKit> kit;
};

Bench &bench()
{
    // Makes 10,000 × 50 = 500,000 history points on the first call, and later calls reuse them.
    // The benchmarks call this before their timed loop.
    static Bench shared(10'000, 50);
    return shared;
}

void listKeywords(benchmark::State &state)
{
    Bench &b = bench();
    // Asks for 50 of the 10,000 keywords. The arguments are built outside the loop and so are not
    // timed.
    const AgentJSON::Object arguments{{QStringLiteral("limit"), 50}};
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("list_keywords", arguments));
}
BENCHMARK(listKeywords)->Unit(benchmark::kMillisecond);

void getKeyword(benchmark::State &state)
{
    Bench &b = bench();
    // Keywords are numbered from 0, so this is the last one inserted; a workspace of fewer than
    // 10,000 keywords would not contain it.
    const AgentJSON::Object arguments{{QStringLiteral("term"), QStringLiteral("term 9999")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("get_keyword", arguments));
}
BENCHMARK(getKeyword)->Unit(benchmark::kMillisecond);

void getScreen(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("get_screen", {}));
}
BENCHMARK(getScreen)->Unit(benchmark::kMillisecond);

// What a request carries: every tool's name, description and schema as JSON text.
void encodeCatalogue(benchmark::State &state)
{
    // Does not touch bench(), so running this benchmark alone skips the large set-up. The list is
    // rebuilt on each pass, with the same three keys per tool that the Claude request uses, but
    // without its cache mark.
    for (auto _ : state) {
        AgentJSON::Array tools;
        for (const AgentTool &tool : AgentToolKit::tools())
            tools.append(AgentJSON::object({{QStringLiteral("name"), tool.name},
                                            {QStringLiteral("description"), tool.description},
                                            {QStringLiteral("input_schema"), tool.schema}}));
        benchmark::DoNotOptimize(AgentJSON(tools).jsonBytes());
    }
}
// Reported in microseconds, unlike the workspace reads above, which use milliseconds.
BENCHMARK(encodeCatalogue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Created first, so that the benchmarks run with an application object in place.
    QCoreApplication application(argc, argv);
    // The first use builds the catalogue once; this is what that costs.
    const auto start = std::chrono::steady_clock::now();
    // Has to stay the first use of the catalogue in this program; an earlier call would do the
    // building, and the time measured here would shrink to a plain lookup. DoNotOptimize keeps the
    // compiler from removing the call.
    benchmark::DoNotOptimize(AgentToolKit::tools().size());
    const double buildMicroseconds = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // Added before the benchmarks run, because the context is printed ahead of the results.
    benchmark::AddCustomContext("catalogue built once in (us)", QString::number(buildMicroseconds, 'f', 1).toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
