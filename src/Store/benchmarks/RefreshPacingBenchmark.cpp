// How close a keyword refresh comes to its pacing floor: the refresh of 20 or 100 tracked keywords
// by the keyword store alone, against an App Store on loopback, timed on a clock of its own that
// moves only while every request waits (RefreshPacing.h). The application's own stores, warm-up
// included, are timed the same way by App/benchmarks/RefreshPacingBenchmark.cpp.
#include "BenchmarkWorkspace.h"
#include "RefreshPacing.h"

#include "Model/Keyword.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Benchmarks;

namespace {

// A workspace of one app tracking `count` phrases, its store measuring against the loopback App Store.
struct Refresh
{
    Refresh(int count, std::chrono::milliseconds latency)
        : appStore(*clock, latency, trackedTerms(count)), workspace(clock, appStore.url(), 2000000007)
    {
        for (const TrackedTerm &term : trackedTerms(count)) {
            auto *keyword = workspace.context().insert(
                std::make_unique<Model::Keyword>(term.text, QStringLiteral("us"), clock->now()));
            keyword->setApp(workspace.app);
        }
        workspace.context().save();
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    LoopbackAppStore appStore;
    BenchmarkWorkspace workspace;
};

// Arguments: the number of keywords, the App Store's answer time in milliseconds.
void refreshAgainstPacingFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::chrono::milliseconds latency(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto refresh = std::make_unique<Refresh>(count, latency);
        state.ResumeTiming();
        const RefreshRun run = runRefresh(*refresh->workspace.store, *refresh->clock, refresh->appStore);
        reportRefresh(state, count, run);
        state.PauseTiming();
        refresh.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(refreshAgainstPacingFloor)
    ->ArgsProduct({{20, 100}, {0, 250}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraBenchmarks"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
