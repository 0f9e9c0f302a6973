/*
 * Measures what a ranking sweep over one tracked app's candidate terms costs in requests, model
 * calls, clock time and CPU. SweepBench wires the real stores and client to a fake App Store
 * server in the same process, and its sweep method runs a scan to the end and then reads the cost
 * from the server's log and two call counters. The benchmark sweeps twice on one bench: the first
 * run fills the caches and the forced second one shows what they save. The clock jumps over the
 * pacing waits, so elapsed seconds are clock time while CPU is real.
 */
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"

#include "FakeAppStoreServer.h"
#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"
#include "Support/testing/JumpingClock.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace Velmora;
using Support::JumpingClock;

namespace {


// What one sweep cost, read from the invented App Store's request log.
struct SweepCost
{
    int searches = 0;
    int hintRequests = 0;
    int hintAsks = 0; // asked of the client, answered from its memo or by a request
    int lookups = 0;
    int modelCalls = 0;
    double elapsedSeconds = 0;
    // Least time the pacing allows, added up term by term from the order of the log lines.
    double floorSeconds = 0;
    double cpuMilliseconds = 0;
};

// A tracked app (the demo app) with 75 candidate terms: 40 tracked phrases and 35 suggestions the
// model is asked about (it keeps them all), swept against the invented App Store.
class SweepBench
{
public:
    SweepBench()
    {
        QString error;
        // Must listen before the client is built, because the endpoints are made from the server's
        // base URL.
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
        // Counts every question before the client can answer it from its memo. The server log
        // shows only those that became requests, and the difference between the two gives the memo
        // hits.
        env.hints = [this](QString text, qint64 storefrontId) {
            ++asks;
            return client->searchHints(std::move(text), storefrontId, {});
        };
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings,
                                                  std::make_shared<Store::AppleAdsSignals>(), env);
        suggestions = std::make_unique<Research::SuggestionStore>(*store, *client, cache);
        Research::RankingScanEnvironment sweepEnv;
        sweepEnv.gate = &gate;
        // Accepts every term it is given, so the judge removes no candidate from the sweep.
        sweepEnv.judge = [this](QString, QString, QStringList terms) -> QCoro::Task<QSet<QString>> {
            ++modelCalls;
            co_return QSet<QString>(terms.cbegin(), terms.cend());
        };
        scans = std::make_unique<Research::RankingScanStore>(*store, *suggestions, *client, cache, sweepEnv);
        QObject::connect(&server, &Demo::FakeAppStoreServer::answered, [this](const QString &line) { log.append(line); });

        Model::TrackedApp::Data data;
        data.trackId = Demo::FakeAppStoreCatalog::demoAppId;
        data.name = QStringLiteral("Calm Habit Tracker");
        data.genre = QStringLiteral("Health & Fitness");
        data.appDescription = QStringLiteral("Tick off a habit in one tap and keep your streak going.");
        data.dateAdded = clock->now();
        app = container->mainContext()->insert(std::make_unique<Model::TrackedApp>(data));
        QList<Research::KeywordSuggestion> judged;
        int index = 0;
        // 15 first words times 5 second words make 75 terms. The first 40, from "habit tracker" to
        // "music sounds", become tracked keywords; the other 35, from "travel tracker" to "focus
        // sounds", become suggestions.
        for (const char *first : {"habit", "calm", "sleep", "photo", "recipe", "budget", "weather", "music", "travel",
                                  "chess", "piano", "garden", "yoga", "water", "focus"}) {
            for (const char *second : {"tracker", "timer", "journal", "planner", "sounds"}) {
                const QString term = QStringLiteral("%1 %2").arg(QLatin1String(first), QLatin1String(second));
                if (index++ < 40) {
                    auto *keyword = container->mainContext()->insert(std::make_unique<Model::Keyword>(term, QStringLiteral("us"), clock->now()));
                    keyword->setApp(app);
                } else {
                    judged.append({term, 2, false});
                }
            }
        }
        container->mainContext()->save();
        suggestions->storeSuggestions(store->appKey(*app), judged);
        store->derivedCache().setEntry(Services::DerivedCache::Section::subtitles,
                                       Research::subtitleKey(app->trackId(), QStringLiteral("us")), QString());
    }

    // Runs one scan to its end and returns the cost of that scan alone: the log and both counters
    // are cleared first, while the caches of earlier sweeps stay.
    SweepCost sweep(bool force)
    {
        log.clear();
        asks = 0;
        modelCalls = 0;
        const QDateTime start = clock->now();
        QElapsedTimer wall;
        wall.start();
        // std::clock measures the whole process, so the CPU figure includes the fake server's
        // work.
        const std::clock_t cpuStart = std::clock();
        scans->startRankingScan(app, force);
        const QString key = scans->rankingScanKey(*app);
        // The zero timer ends each nested loop after a round of events, so the task is checked
        // again and again. After ten minutes of real time the loop gives up and the cost so far is
        // returned.
        while (scans->hasRankingScanTask(key) && wall.elapsed() < 600000) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::WaitForMoreEvents);
        }
        SweepCost cost;
        cost.cpuMilliseconds = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        cost.elapsedSeconds = start.msecsTo(clock->now()) / 1000.0;
        cost.hintAsks = asks;
        cost.modelCalls = modelCalls;
        // Each search opens a term; the hint requests after it belong to that term.
        int termHints = -1;
        // Books the term that is open, or nothing while termHints is still -1. Two hint requests
        // give max(3.334, 2.4) = 3.334 s and four give max(3.334, 4.8) = 4.8 s, so from three on
        // the hints decide.
        auto closeTerm = [&] {
            if (termHints >= 0)
                cost.floorSeconds += std::max(3.334, termHints * 1.2);
        };
        for (const QString &line : std::as_const(log)) {
            if (line.startsWith(QLatin1String("GET /search?"))) {
                closeTerm();
                termHints = 0;
                ++cost.searches;
            } else if (line.startsWith(QLatin1String("GET /WebObjects/MZSearchHints"))) {
                ++cost.hintRequests;
                // A hint request logged before the first search is counted above but belongs to no
                // term, so it adds nothing to the floor.
                termHints += termHints >= 0 ? 1 : 0;
            } else if (line.startsWith(QLatin1String("GET /lookup"))) {
                ++cost.lookups;
            }
        }
        // No further search follows the last term, so it has to be booked here.
        closeTerm();
        return cost;
    }

    // Candidates of the app's latest scan; meaningful only after a sweep, since value() yields a
    // default scan for an unknown key.
    int terms() const { return scans->rankingScans().value(scans->rankingScanKey(*app)).total; }

private:
    // The order of declaration matters: the cache client's initialiser uses http and clock, and
    // destruction runs backwards, so the scans go before the stores, the client and the gate they
    // were given.
    QTemporaryDir dir;
    Demo::FakeAppStoreServer server;
    std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
    Support::HttpClient http;
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Services::AppStoreClient> client;
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
    Services::ConcurrencyGate gate{1};
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::RankingScanStore> scans;
    // Not owned here: the object was handed to the container's main context, which is why this is
    // a plain pointer.
    Model::TrackedApp *app = nullptr;
    QStringList log;
    int asks = 0;
    int modelCalls = 0;
};

// The prefix keeps the repeat's counters apart from the first sweep's, which would otherwise be
// overwritten under the same names.
void report(benchmark::State &state, const QString &prefix, const SweepCost &cost, int terms)
{
    // With no terms every per-term figure becomes 0 instead of a division by zero.
    const double perTerm = terms > 0 ? 1.0 / terms : 0;
    const std::string p = prefix.toStdString();
    state.counters[p + "terms"] = terms;
    state.counters[p + "searchesPerTerm"] = cost.searches * perTerm;
    state.counters[p + "hintRequestsPerTerm"] = cost.hintRequests * perTerm;
    // For example, 300 asks with 225 requests over 75 terms give (300 - 225) / 75 = 1 memo hit per
    // term.
    state.counters[p + "memoHitsPerTerm"] = (cost.hintAsks - cost.hintRequests) * perTerm;
    state.counters[p + "lookupsPerTerm"] = cost.lookups * perTerm;
    state.counters[p + "modelCallsPerTerm"] = cost.modelCalls * perTerm;
    state.counters[p + "elapsedSeconds"] = cost.elapsedSeconds;
    state.counters[p + "cpuMsPerTerm"] = cost.cpuMilliseconds * perTerm;
}

// A 75-term sweep with the App Store's real spacings on a jumping clock: clock time against the
// pacing floor Σ max(3.334 s, the term's hint requests × 1.2 s) (goal: at most 1.05 times), then
// the same sweep again within the day (pages and hints from the caches), and the CPU per term,
// the pacing costing no real time.
void BM_RankingSweep75Terms(benchmark::State &state)
{
    for (auto _ : state) {
        SweepBench bench;
        const SweepCost first = bench.sweep(false);
        const int terms = bench.terms();
        report(state, QString(), first, terms);
        state.counters["floorSeconds"] = first.floorSeconds;
        state.counters["elapsedOverFloor"] = first.floorSeconds > 0 ? first.elapsedSeconds / first.floorSeconds : 0;
        // Has to follow the first sweep on the same bench, whose caches it is meant to find
        // filled. `force` asks for a new scan although one has just finished.
        report(state, QStringLiteral("repeat."), bench.sweep(true), terms);
    }
}
BENCHMARK(BM_RankingSweep75Terms)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
