#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <benchmark/benchmark.h>
#include <functional>

namespace Velmora::Support {

// The body of a benchmark program's main(): the application object its event loop needs, the
// benchmarks the command line chooses, then `teardown` (what the benchmarks kept for the whole run)
// while that object still stands, and the objects handed to deleteLater() freed before exit.
template<class Application>
int runBenchmarks(int argc, char **argv, const std::function<void()> &teardown = {})
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (teardown)
        teardown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace Velmora::Support
