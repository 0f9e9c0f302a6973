// How close a keyword refresh comes to its pacing floor in the application: every store built by
// the application's own start-up (VelmoraApp::create), its warm-up plan installed and running (the
// launch pass and the selected app's warm-up) while the selected app's 20 or 100 keywords are
// refreshed against an App Store on loopback, on a clock that moves only while every request waits.
// The figures are those of Store/benchmarks/RefreshPacingBenchmark.cpp (the keyword store alone), so
// the two can be read side by side; requests made by the warm-up during the refresh count too. After
// the refresh the warm-up runs on until nothing is due within an hour: its searches then, those of a
// term already searched (whichever store asked it), and all searches per keyword are reported too.
#include "App/VelmoraApp.h"
#include "App/tests/FakeStoreAppEnvironment.h"
#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Store/benchmarks/RefreshPacing.h"
#include "Support/HttpClient.h"
#include "Support/testing/BenchmarkMain.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Benchmarks;

namespace {

// The application in a temporary folder with one tracked test app (selected) of `count` never
// measured keywords, its App Store the loopback one, the cache service off, no tray.
struct AppRefresh
{
    AppRefresh(int count, std::chrono::milliseconds latency)
        : appStore(*clock, latency, trackedTerms(count)),
          client(http, clock, Services::AppStoreEndpoints::allAt(appStore.url()), std::make_shared<Services::HintsCache>())
    {
        Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>());
        QString error;
        app = App::VelmoraApp::create(App::Testing::fakeStoreAppEnvironment(dir, client, cache, clock), &error);
        if (!app)
            return;

        Model::TrackedApp::Data data;
        data.trackId = -1;
        data.isTest = true;
        data.name = QStringLiteral("Calm Habits Tracker");
        data.genre = QStringLiteral("Health & Fitness");
        data.appDescription = QStringLiteral("Build mindful routines with gentle reminders, mindful journaling, "
                                             "daily routines and gentle streaks that keep habits going.");
        data.dateAdded = clock->now();
        Model::ModelContext &context = app->store().modelContext();
        tracked = context.insert(std::make_unique<Model::TrackedApp>(data));
        for (const TrackedTerm &term : trackedTerms(count))
            context.insert(std::make_unique<Model::Keyword>(term.text, QStringLiteral("us"), clock->now()))->setApp(tracked);
        context.save();
        // As at an ordinary launch (the week's forced rebuild done already): the window starts the
        // warm-up pass, and the selection warms its app.
        app->settings().setLastWeeklyRefresh(clock->now());
        app->store().startGlobalWarmup();
        app->store().setSelectedApp(tracked);
    }

    ~AppRefresh()
    {
        app.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Model::Keychain::setStore(nullptr);
    }

    QTemporaryDir dir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    LoopbackAppStore appStore;
    Support::HttpClient http;
    Services::AppStoreClient client;
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
    std::unique_ptr<App::VelmoraApp> app;
    Model::TrackedApp *tracked = nullptr;
};

// Arguments: the number of keywords, the App Store's answer time in milliseconds.
void appRefreshAgainstPacingFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::chrono::milliseconds latency(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto refresh = std::make_unique<AppRefresh>(count, latency);
        state.ResumeTiming();
        if (!refresh->app) {
            state.SkipWithError("the application could not start");
            break;
        }
        const RefreshRun run = runRefresh(refresh->app->store(), *refresh->clock, refresh->appStore);
        reportRefresh(state, count, run);
        // Then the warm-up to its end: what its research still asks once the keywords are measured.
        const RequestCounts measured = refresh->appStore.counts;
        drive(*refresh->clock, refresh->appStore, [] { return false; }, std::chrono::hours(1));
        const RequestCounts after = refresh->appStore.counts - measured;
        state.counters["warmupSearchesAfter"] = after.searches;
        state.counters["repeatedSearchesAfter"] = after.repeatedSearches;
        state.counters["searchesPerKeywordWithWarmup"] = double(refresh->appStore.counts.searches) / count;
        state.PauseTiming();
        refresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(appRefreshAgainstPacingFloor)
    ->ArgsProduct({{20, 100}, {0, 250}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Support::runBenchmarks<QApplication>(argc, argv);
}
